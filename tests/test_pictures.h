#pragma once
// Reading pictures back in tests.
#include <cstdint>
#include <string>
#include <vector>

class TBitmap;

// Red, green and blue bytes of every pixel, row by row from the top.
std::vector<uint8_t> PixelsAsRGB(const TBitmap& bitmap);
// The same for a bitmap file.
std::vector<uint8_t> BitmapFileAsRGB(const std::string& path);

// A small picture of distinct colours, written as a bitmap file or, for a
// name ending in ".ppm", as a binary portable pixel map.
void WriteTestPicture(const std::string& path, int width, int height);

// The portable map fixtures, each with a ".rgb" file beside it holding its
// pixels as ImageMagick reads them.
std::vector<std::string> PortableMapFixtures();
std::string ExpectedRGBFileOf(const std::string& fixture);
