#pragma once
// A 24-bit picture written as a Windows bitmap file as its rows come, top to
// bottom: the very bytes WriteBitmapFile writes for the same bitmap. The
// file stores its rows bottom-up, so the whole file is held, and each row
// goes to its place from the end as it comes.
#include <cstddef>
#include <cstdint>
#include <vector>

class TBitmapRowWriter {
public:
    // Raises what a bitmap of the size raises when it does not fit.
    TBitmapRowWriter(int width, int height);

    // Width pixels of blue, green, red.
    void WriteRow(const uint8_t* bgr);
    // The whole file, once every row came.
    std::vector<uint8_t> Finish();

private:
    std::vector<uint8_t> FFile;
    size_t FPixelBytes;
    size_t FRowSize;
    size_t FHeadersSize = 0;
    // Rows still to come; the next one is stored after that many.
    size_t FRowsLeft;
};
