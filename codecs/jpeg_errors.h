#pragma once
// libjpeg's error handling, shared by JPEG files and JPEG strips in TIFF
// files. libjpeg reports a fatal error by calling back and never returning, so each
// codec call runs as a step that the error jumps back to, where it becomes
// an exception. A step may only call the codec: nothing with a destructor
// may live in the frames the jump leaves.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "platform/exceptions.h"

class EJPEG : public EInvalidGraphic {
public:
    using EInvalidGraphic::EInvalidGraphic;
};

// Noted: decoding goes on, and the manager remembers the first such warning.
enum class TLostDataWarnings { Fatal, Ignored, Noted };

// What a failure says: the codec's own sentence, such as "Premature end of
// JPEG file", or "JPEG error #%d" with the codec's message number.
enum class TJPEGErrorText { LibraryMessage, MessageNumber };

struct TJPEGErrorManager {
    jpeg_error_mgr Pub;  // first, so the codec's error pointer reaches the rest
    std::jmp_buf Jump;
    TJPEGErrorText Text;
    char LibraryMessage[JMSG_LENGTH_MAX];  // of the last error, formatted before the jump
    bool LostData;                         // with Noted: image data was lost
    char LostDataMessage[JMSG_LENGTH_MAX];  // the first warning that said so
};

// The last error, in the words the manager was installed with.
[[noreturn]] void RaiseJPEGError(const TJPEGErrorManager& errors);

// Fatal errors jump back to the running step. Warnings that mean lost image
// data (a truncated file, corrupt entropy-coded data) do the same when
// Fatal; other warnings and traces pass silently.
jpeg_error_mgr* InstallErrorManager(TJPEGErrorManager& errors, TLostDataWarnings lostData,
                                    TJPEGErrorText text = TJPEGErrorText::MessageNumber);

template <class TStep>
auto RunCodecStep(TJPEGErrorManager& errors, TStep step)
{
    if (setjmp(errors.Jump) != 0)
        RaiseJPEGError(errors);
    return step();
}
