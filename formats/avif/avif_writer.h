#pragma once
// Writing a bitmap as an AVIF file with libheif and its AV1 encoder.
class TBitmap;
class TStream;

struct TAvifSettings {
    int Quality = 60;  // 1..100, libheif's scale
    // The AV1 encoder's speed, 0 (slowest, smallest) to 9 (fastest). 6 is
    // libheif's own choice, so heif-enc's too; on a 1440 x 1080 photo speed
    // 5 took 6 times as long for 1.5% less size.
    int Speed = 6;
};

// The bitmap holds 24 bits per pixel, or 32 with straight alpha, which the
// file keeps as an alpha image. The colours are marked as sRGB. Raises
// Exception with the encoder's reason in words, and the stream's own
// exception when writing fails.
void WriteAvif(const TBitmap& bitmap, const TAvifSettings& settings, TStream& stream);
