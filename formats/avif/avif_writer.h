#pragma once
// Writing a bitmap as an AVIF file with libheif and its AV1 encoder.
class TBitmap;
class TStream;

struct TAvifSettings {
    int Quality = 60;  // 1..100, libheif's scale
    // The AV1 encoder's speed, 0 (slowest, smallest) to 9 (fastest). 6 is
    // libheif's own choice, so heif-enc's too. Over the photos of
    // benchmarks/web_formats_quality.sh, 5 took 5 times as long for 0.8%
    // less size; 8 a sixth of the time for 0.2% more and 0.1 dB less, but
    // those synthetic photos leave the encoder's search little to find.
    int Speed = 6;
};

// The bitmap holds 24 bits per pixel, or 32 with straight alpha, which the
// file keeps as an alpha image. The colours are marked as sRGB. Raises
// Exception with the encoder's reason in words, and the stream's own
// exception when writing fails.
void WriteAvif(const TBitmap& bitmap, const TAvifSettings& settings, TStream& stream);
