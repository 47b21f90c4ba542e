/*
 * Reduces libjpeg failures to their message number: a fatal error jumps to the setjmp in
 * RunLibraryStep, which passes the number to RaiseJPEGLibraryError.
 */
#include "codecs/jpeg_library_errors.h"

#include <string>

#include "codecs/decoder_messages.h"
#include "platform/exceptions.h"

namespace {

void JumpToRunningStep(j_common_ptr library)
{
    std::longjmp(reinterpret_cast<TJPEGLibraryErrors*>(library->err)->Jump, 1);
}

void DropMessage(j_common_ptr, int) {}

void DropOutput(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* InstallLibraryErrors(TJPEGLibraryErrors& errors)
{
    // Sets all callbacks to their defaults, so it must run before the three assignments below.
    jpeg_std_error(&errors.Pub);
    errors.Pub.error_exit = JumpToRunningStep;
    errors.Pub.emit_message = DropMessage;
    errors.Pub.output_message = DropOutput;
    return &errors.Pub;
}

void RaiseJPEGLibraryError(int messageCode)
{
    throw EInvalidGraphic(FormatMessage(SJPEGLibraryError, {std::to_string(messageCode)}));
}
