/*
 * Turns a stream's exception into a false result and stores it; unless RaiseWriteFailure is called
 * afterwards, the failure's cause stays hidden.
 */
#include "formats/encoder_output.h"

#include "platform/streams.h"

bool TEncoderOutput::Write(const void* data, size_t size) noexcept
{
    if (FFailure)
        return false;
    try {
        FStream.WriteBuffer(data, size);
        return true;
    } catch (...) {
        FFailure = std::current_exception();
        return false;
    }
}

void TEncoderOutput::RaiseWriteFailure() const
{
    if (FFailure)
        std::rethrow_exception(FFailure);
}
