/*
 * Builds test bitmaps from plain red, green, blue bytes, catches what a graphic saves, and takes
 * the result apart for comparison. The filled and noisy pictures are first laid out as a byte list
 * and then turned into a bitmap by BitmapFromRGB. PNG bytes go through ParsePNGChunks,
 * ConcatenatedIDAT and Inflate in that order, which yields the decompressed image data. Output of
 * an outside decoder comes from RunTool and goes through ParsePortableMap and PortableMapAsRGB, so
 * that the difference functions can set it against the source bytes.
 */
#include "tests/formats/writer_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>
#include <zlib.h>

#include "platform/bitmap.h"
#include "platform/streams.h"

std::unique_ptr<TBitmap> BitmapFromRGB(int width, int height, const std::vector<uint8_t>& rgb)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
    // The list must hold at least 3 * width * height bytes, as its size is not looked at here.
    const uint8_t* source = rgb.data();
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap->ScanLine(y);
        for (int x = 0; x < width; ++x, source += 3, row += 3) {
            // The bitmap keeps blue first, so the outer two bytes trade places.
            row[0] = source[2];
            row[1] = source[1];
            row[2] = source[0];
        }
    }
    return bitmap;
}

std::unique_ptr<TBitmap> FilledBitmap(int width, int height, uint8_t red, uint8_t green, uint8_t blue)
{
    std::vector<uint8_t> rgb;
    for (int i = 0; i < width * height; ++i)
        rgb.insert(rgb.end(), {red, green, blue});
    return BitmapFromRGB(width, height, rgb);
}

std::unique_ptr<TBitmap> NoisyBitmap(int width, int height, int noise, uint32_t seed)
{
    std::vector<uint8_t> rgb;
    uint32_t state = seed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                // The state wraps modulo 2^32 and runs on through channels and pixels, so equal
                // arguments give equal pictures.
                state = state * 1664525u + 1013904223u;
                const int gradient = channel == 0 ? x * 255 / std::max(width, 1)
                                     : channel == 1 ? y * 255 / std::max(height, 1)
                                                    : (x + y) * 127 / std::max(width + height, 1) + 64;
                // The top byte is used because the low bits of such a generator repeat quickly.
                // Noise 30 gives 0..30 less 15, so -15..15.
                const int jitter = noise == 0 ? 0 : static_cast<int>(state >> 24) % (noise + 1) - noise / 2;
                // Without the clamp a sum of -5 would wrap to 251.
                rgb.push_back(static_cast<uint8_t>(std::clamp(gradient + jitter, 0, 255)));
            }
    return BitmapFromRGB(width, height, rgb);
}

std::vector<uint8_t> SaveToBytes(TGraphic& graphic)
{
    TMemoryStream stream;
    graphic.SaveToStream(stream);
    return stream.Data();
}

size_t TShortStream::Write(const void* buffer, size_t count)
{
    const size_t used = static_cast<size_t>(Size());
    // With capacity 10 and 8 bytes held, a write of 5 passes on 2. The comparison keeps the
    // unsigned subtraction from wrapping.
    const size_t room = FCapacity > used ? FCapacity - used : 0;
    return TMemoryStream::Write(buffer, std::min(count, room));
}

namespace {

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

std::vector<TPNGChunkRecord> ParsePNGChunks(const std::vector<uint8_t>& file)
{
    std::vector<TPNGChunkRecord> chunks;
    size_t at = 8;
    // Length, type and checksum take 4 bytes each, so even an empty chunk needs 12.
    while (at + 12 <= file.size()) {
        const uint32_t length = BigEndian32(&file[at]);
        // The loop condition keeps this subtraction from wrapping; a chunk that claims more than
        // is left ends the list unrecorded.
        if (length > file.size() - at - 12)
            break;
        const uint8_t* type = &file[at + 4];
        const uint8_t* data = type + 4;
        // The checksum covers type and data but not the length.
        const uLong crc = crc32(0, type, 4 + length);
        chunks.push_back({std::string(type, type + 4), std::vector<uint8_t>(data, data + length),
                          crc == BigEndian32(data + length)});
        at += 12 + length;
    }
    return chunks;
}

// A zlib stream may be split between chunks at any byte, so it can be inflated only once joined.
std::vector<uint8_t> ConcatenatedIDAT(const std::vector<TPNGChunkRecord>& chunks)
{
    std::vector<uint8_t> stream;
    for (const TPNGChunkRecord& chunk : chunks)
        if (chunk.Type == "IDAT")
            stream.insert(stream.end(), chunk.Data.begin(), chunk.Data.end());
    return stream;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& zlibStream)
{
    z_stream zlib{};
    if (inflateInit(&zlib) != Z_OK)
        throw std::runtime_error("inflateInit failed");
    std::vector<uint8_t> output;
    uint8_t buffer[16384];
    zlib.next_in = const_cast<Bytef*>(zlibStream.data());
    zlib.avail_in = static_cast<uInt>(zlibStream.size());
    int result = Z_OK;
    // A full buffer still returns Z_OK and goes round again; input that runs out early ends in an
    // error code instead.
    while (result == Z_OK) {
        zlib.next_out = buffer;
        zlib.avail_out = sizeof buffer;
        result = inflate(&zlib, Z_NO_FLUSH);
        output.insert(output.end(), buffer, buffer + (sizeof buffer - zlib.avail_out));
    }
    inflateEnd(&zlib);
    if (result != Z_STREAM_END)
        throw std::runtime_error("the zlib stream is not complete");
    return output;
}

bool ToolAvailable(const std::string& name)
{
    return RunTool("command -v " + name).Status == 0;
}

TToolResult RunTool(const std::string& command)
{
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return {-1, {}};
    TToolResult result{0, {}};
    uint8_t buffer[16384];
    size_t count;
    // Read to the end before closing, or the command could be cut off while still writing.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.Output.insert(result.Output.end(), buffer, buffer + count);
    const int status = ::pclose(pipe);
    // A command ended by a signal has no exit code and gives -1.
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Quoted(const std::string& path)
{
    // The path must not contain a single quote, which would end the quoting.
    return "'" + path + "'";
}

TPortableMap ParsePortableMap(const std::vector<uint8_t>& file)
{
    std::istringstream header(std::string(file.begin(), file.begin() + std::min<size_t>(file.size(), 64)));
    std::string magic;
    int maxValue = 0;
    TPortableMap map;
    header >> magic >> map.Width >> map.Height >> maxValue;
    if ((magic != "P5" && magic != "P6") || maxValue != 255 || !header)
        throw std::runtime_error("not a binary 8-bit portable map");
    map.Channels = magic == "P5" ? 1 : 3;
    const size_t start = static_cast<size_t>(header.tellg()) + 1;  // one whitespace byte ends the header
    // A header of P6, 20 10 and 255 on three lines puts the pixels at byte 13, with 600 to follow.
    const size_t size = static_cast<size_t>(map.Width) * map.Height * map.Channels;
    if (file.size() < start + size)
        throw std::runtime_error("the portable map is cut short");
    map.Pixels.assign(file.begin() + static_cast<ptrdiff_t>(start),
                      file.begin() + static_cast<ptrdiff_t>(start + size));
    return map;
}

std::vector<uint8_t> PortableMapAsRGB(const TPortableMap& map)
{
    if (map.Channels == 3)
        return map.Pixels;
    std::vector<uint8_t> rgb;
    for (uint8_t gray : map.Pixels)
        rgb.insert(rgb.end(), {gray, gray, gray});
    return rgb;
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // Only the common length is compared, so callers must check the sizes themselves.
    int largest = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        sum += std::abs(a[i] - b[i]);
    // {10, 20} against {13, 20} gives 1.5; an empty first list would otherwise divide by zero.
    return a.empty() ? 0 : sum / static_cast<double>(a.size());
}
