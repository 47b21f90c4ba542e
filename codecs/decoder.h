#pragma once
// The one interface of every decoder, so that a reader holds the decoder of
// its image in one variable and drives it the same way whatever the scheme.
// Decoders never own the caller's buffers: the reader reads the packed bytes
// into memory and allocates the output.
#include <cstdint>
#include <string>

#include "platform/exceptions.h"

class EGraphicCompression : public Exception {
public:
    using Exception::Exception;
};

// The one place decoders raise their failures from.
[[noreturn]] void RaiseCompressionError(const std::string& message);

class TDecoder {
public:
    TDecoder() = default;
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;
    virtual ~TDecoder() = default;

    // Unpacks from source (packedSize bytes available) into dest (room for
    // unpackedSize units, bytes unless the decoder says otherwise). Each
    // decoder states which pointers it moves on; the others are left alone.
    virtual void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) = 0;
    // Brackets around a series of DecodeBlock calls. EndDecode runs also when
    // loading fails, so it must release whatever BeginDecode acquired.
    virtual void EndDecode() {}
    virtual void BeginDecode() {}
    // Packs count units from source into dest and reports the bytes written.
    virtual void EncodeBlock(const uint8_t* source, uint8_t* dest, uint32_t count, uint32_t& bytesStored) = 0;
    virtual void BeginEncode() {}
    virtual void EndEncode() {}
};
