#pragma once
// The output of an encoding library that hands its bytes to a callback: they
// go to a stream, and since no exception may pass through the library's C
// code, the stream's failure is kept and raised again once the library has
// returned.
#include <cstddef>
#include <exception>

class TStream;

class TEncoderOutput {
public:
    explicit TEncoderOutput(TStream& stream) : FStream(stream) {}

    // False once a write failed; later bytes are then refused too.
    bool Write(const void* data, size_t size) noexcept;
    // Raises the stream's exception again, when a write failed.
    void RaiseWriteFailure() const;

private:
    TStream& FStream;
    std::exception_ptr FFailure;
};
