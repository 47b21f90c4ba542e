#pragma once
// The image data of a PNG file: one zlib stream spread over consecutive IDAT
// chunks, inflated on demand. A corrupt stream, or one that ends before the
// image, is a fault; image data that stops early (a file cut off within or
// after its IDAT chunks) is answered, so the caller decides what it means.
#include <cstddef>
#include <cstdint>

#include <zlib.h>

#include "formats/png/png_chunk_parsing.h"

class TPngImageData {
public:
    // The current chunk of Chunks is the first IDAT chunk.
    explicit TPngImageData(TPngChunkReader& chunks);
    ~TPngImageData();
    TPngImageData(const TPngImageData&) = delete;
    TPngImageData& operator=(const TPngImageData&) = delete;

    // Fills Count bytes; false when the image data stops first.
    bool Read(uint8_t* buffer, size_t count);
    // Reads past the IDAT chunks the image did not need (their CRCs checked);
    // answers whether a chunk header follows them, which is then current.
    bool SkipRest();

private:
    bool ReadSlice(uint8_t* buffer, size_t count);
    bool TakeNextChunk();

    TPngChunkReader& FChunks;
    z_stream FStream{};
    bool FHasChunk = true;
    bool FStreamEnded = false;
};
