#pragma once
// Writing a bitmap as a WebP file with libwebp.
class TBitmap;
class TStream;

struct TWebPSettings {
    int Quality = 90;  // 1..100, libwebp's scale; lossless files ignore it
    bool Lossless = false;
};

// The bitmap holds 24 bits per pixel, or 32 with straight alpha, which the
// file then keeps. Raises Exception with the encoder's reason in words, and
// the stream's own exception when writing fails.
void WriteWebP(const TBitmap& bitmap, const TWebPSettings& settings, TStream& stream);
