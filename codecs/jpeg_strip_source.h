#pragma once
// Hands the library one strip (or the TIFF JPEG tables) from memory. When the
// data ends before the image does, the user is warned and the library gets
// an end-of-image marker, so a truncated strip still gives the rows before
// the cut.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

struct TJPEGStripSource {
    jpeg_source_mgr Pub;  // first, so the library's source pointer reaches the rest
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    bool Ended = false;  // the data ran out before the image did
};

// The library reads Data from its start at every header it reads.
void InstallStripSource(jpeg_decompress_struct& library, TJPEGStripSource& source);
