/*
 * Turns libjpeg's error callbacks into EJPEG exceptions. InstallErrorManager fills the callback
 * table; from then on a fatal error formats its text into the manager and jumps to the setjmp in
 * RunCodecStep, which calls RaiseJPEGError. Warnings arrive separately, and the handler picked at
 * installation makes them fatal, records them or drops them. The jump target exists only while a
 * step runs, so codec calls that can fail belong inside one.
 */
#include "codecs/jpeg_errors.h"

#include <string>

#include <jerror.h>

#include "codecs/decoder_messages.h"

namespace {

bool MeansLostImageData(int messageCode)
{
    switch (messageCode) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        return true;
    default:
        return false;
    }
}

void JumpToRunningStep(j_common_ptr codec)
{
    auto* errors = reinterpret_cast<TJPEGErrorManager*>(codec->err);
    // Formatted here, where the codec object is at hand: the step that
    // catches the jump only has the manager.
    codec->err->format_message(codec, errors->LibraryMessage);
    std::longjmp(errors->Jump, 1);
}

void FilterMessage(j_common_ptr codec, int level)
{
    // libjpeg passes -1 for a warning and 0 or more for a trace message.
    const bool warning = level < 0;
    if (warning && MeansLostImageData(codec->err->msg_code))
        codec->err->error_exit(codec);
}

void NoteMessage(j_common_ptr codec, int level)
{
    auto* errors = reinterpret_cast<TJPEGErrorManager*>(codec->err);
    if (level >= 0 || errors->LostData || !MeansLostImageData(codec->err->msg_code))
        return;
    errors->LostData = true;
    // Formatted at once, because the next message overwrites the code and parameters it is built
    // from.
    codec->err->format_message(codec, errors->LostDataMessage);
}

void DropMessage(j_common_ptr, int) {}

void DiscardMessage(j_common_ptr) {}

}  // namespace

void RaiseJPEGError(const TJPEGErrorManager& errors)
{
    // Data that ran out first is what went wrong, not what the codec then
    // made of the missing bytes.
    if (errors.Text == TJPEGErrorText::LibraryMessage)
        throw EJPEG(errors.LostData ? errors.LostDataMessage : errors.LibraryMessage);
    throw EJPEG(FormatMessage(SJPEGLibraryError, {std::to_string(errors.Pub.msg_code)}));
}

jpeg_error_mgr* InstallErrorManager(TJPEGErrorManager& errors, TLostDataWarnings lostData, TJPEGErrorText text)
{
    // Fills in every callback and the message tables, so the replacements below have to come after
    // it.
    jpeg_std_error(&errors.Pub);
    errors.Text = text;
    errors.LibraryMessage[0] = '\0';
    errors.LostData = false;
    errors.LostDataMessage[0] = '\0';
    errors.Pub.error_exit = JumpToRunningStep;
    errors.Pub.emit_message = lostData == TLostDataWarnings::Fatal  ? FilterMessage
                              : lostData == TLostDataWarnings::Noted ? NoteMessage
                                                                     : DropMessage;
    // The library's default would print to stderr.
    errors.Pub.output_message = DiscardMessage;
    return &errors.Pub;
}
