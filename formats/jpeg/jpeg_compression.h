#pragma once
// Compressing a bitmap into a baseline JFIF stream.
#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;

// The bitmap must hold 24 bits per pixel. Quality is on libjpeg's 1..100
// scale. An empty bitmap gives no bytes at all. Codec failures raise EJPEG.
std::vector<uint8_t> CompressJPEG(const TBitmap& bitmap, int quality);

// The same compression fed one row at a time, top to bottom: blue, green,
// red, Width pixels each, Height rows in all, then Finish for the bytes.
class TJPEGRowCompressor {
public:
    TJPEGRowCompressor(int width, int height, int quality);
    ~TJPEGRowCompressor();
    TJPEGRowCompressor(const TJPEGRowCompressor&) = delete;
    TJPEGRowCompressor& operator=(const TJPEGRowCompressor&) = delete;

    void WriteRow(const uint8_t* bgr);
    std::vector<uint8_t> Finish();

private:
    class TCompressor;
    std::unique_ptr<TCompressor> FCompressor;
    std::vector<uint8_t> FOutput;
    std::vector<uint8_t> FRow;
};
