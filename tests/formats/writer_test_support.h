#pragma once
// Pictures to write, and ways to look into what the writers produced.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/streams.h"
#include "tests/test_pictures.h"

class TBitmap;
class TGraphic;

// A 24-bit bitmap from red, green, blue bytes given row by row from the top.
std::unique_ptr<TBitmap> BitmapFromRGB(int width, int height, const std::vector<uint8_t>& rgb);
std::unique_ptr<TBitmap> FilledBitmap(int width, int height, uint8_t red, uint8_t green, uint8_t blue);
// Gradients under deterministic noise of the given strength (0..255).
std::unique_ptr<TBitmap> NoisyBitmap(int width, int height, int noise, uint32_t seed = 1);
inline std::vector<uint8_t> BitmapAsRGB(const TBitmap& bitmap)
{
    return PixelsAsRGB(bitmap);
}

std::vector<uint8_t> SaveToBytes(TGraphic& graphic);

// A memory stream that refuses every byte after the first Capacity ones.
class TShortStream : public TMemoryStream {
public:
    explicit TShortStream(size_t capacity) : FCapacity(capacity) {}
    size_t Write(const void* buffer, size_t count) override;

private:
    size_t FCapacity;
};

struct TPNGChunkRecord {
    std::string Type;
    std::vector<uint8_t> Data;
    bool CrcMatches;
};
// The chunks after the signature; stops at the end of the bytes.
std::vector<TPNGChunkRecord> ParsePNGChunks(const std::vector<uint8_t>& file);
std::vector<uint8_t> ConcatenatedIDAT(const std::vector<TPNGChunkRecord>& chunks);
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& zlibStream);

// Independent decoders, called by name from the search path.
bool ToolAvailable(const std::string& name);
struct TToolResult {
    int Status;
    std::vector<uint8_t> Output;  // standard output
};
// Runs a shell command; standard error is dropped.
TToolResult RunTool(const std::string& command);
std::string Quoted(const std::string& path);

// A binary portable gray map or pixel map, as djpeg writes them.
struct TPortableMap {
    int Width = 0;
    int Height = 0;
    int Channels = 0;  // 1 for P5, 3 for P6
    std::vector<uint8_t> Pixels;
};
TPortableMap ParsePortableMap(const std::vector<uint8_t>& file);
// As red, green, blue, a gray map repeating each value.
std::vector<uint8_t> PortableMapAsRGB(const TPortableMap& map);

// The largest difference between two byte sequences of the same length, and
// the mean absolute difference.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
