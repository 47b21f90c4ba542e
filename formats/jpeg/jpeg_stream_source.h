#pragma once
// Hands the JPEG codec a stream in pieces, so that a file decoded row by row
// is never held whole. At the end of the data the codec gets the warning and
// the end-of-image marker it gets from a file held in memory, so a cut file
// decodes the same either way.
#include <array>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

class TStream;

struct TJPEGStreamSource {
    jpeg_source_mgr Pub;  // first, so the codec's source pointer reaches the rest
    TStream* Stream = nullptr;
    std::array<JOCTET, 65536> Buffer;
};

// Source and Stream outlive the codec's reading.
void InstallStreamSource(jpeg_decompress_struct& library, TJPEGStreamSource& source, TStream& stream);
