#pragma once
// libjpeg reports a fatal error by calling back and never returning. Each
// library call therefore runs as a step that the error jumps back to, where
// it becomes EInvalidGraphic "JPEG error #%d" with the library's message
// number. A step may only call the library: nothing with a destructor may
// live in the frames the jump leaves.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

struct TJPEGLibraryErrors {
    jpeg_error_mgr Pub;  // first, so the library's error pointer reaches the rest
    std::jmp_buf Jump;
};

// Fatal errors jump back to the running step; warnings and traces are dropped.
jpeg_error_mgr* InstallLibraryErrors(TJPEGLibraryErrors& errors);

[[noreturn]] void RaiseJPEGLibraryError(int messageCode);

template <class TStep>
auto RunLibraryStep(TJPEGLibraryErrors& errors, TStep step)
{
    if (setjmp(errors.Jump) != 0)
        RaiseJPEGLibraryError(errors.Pub.msg_code);
    return step();
}
