/*
 * Gives the GIF tests expected colours and a view of the compressed data, both worked out apart
 * from the image class. ReadCodeStream first joins the sub-blocks into one run of bytes, then
 * TBitReader cuts that run into codes whose width follows the growth of a decoder's table. Data
 * that breaks off ends in an exception, not in a partial result.
 */
#include "tests/formats/gif/gif_test_support.h"

#include <stdexcept>

#include "platform/bitmap.h"
#include "tests/formats/writer_test_support.h"

uint8_t CubeValue(uint8_t channel)
{
    // The level is the number of band starts the channel has reached: 100 has passed 48 and 99, so
    // it becomes 2 * 51 = 102.
    constexpr int bandStarts[] = {48, 99, 150, 201, 252};
    int level = 0;
    for (int start : bandStarts)
        level += channel >= start;
    return static_cast<uint8_t>(level * 51);
}

std::vector<uint8_t> CubeColours(const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> cube;
    for (uint8_t channel : rgb)
        cube.push_back(CubeValue(channel));
    return cube;
}

std::unique_ptr<TBitmap> BandEdgesBitmap()
{
    const uint8_t edges[] = {0, 47, 48, 98, 99, 149, 150, 200, 201, 251, 252, 255};
    std::vector<uint8_t> rgb;
    for (uint8_t red : edges)
        for (uint8_t green : edges)
            for (uint8_t blue : edges)
                rgb.insert(rgb.end(), {red, green, blue});
    return BitmapFromRGB(48, 36, rgb);
}

namespace {

// The data bytes of the sub-blocks, least significant bit first.
class TBitReader {
public:
    explicit TBitReader(const std::vector<uint8_t>& data) : FData(data) {}
    int Read(int width)
    {
        if (FPosition + static_cast<size_t>(width) > FData.size() * 8)
            throw std::runtime_error("the code data ends inside a code");
        int code = 0;
        for (int bit = 0; bit < width; ++bit, ++FPosition)
            code |= ((FData[FPosition / 8] >> (FPosition % 8)) & 1) << bit;
        return code;
    }

private:
    // Only a reference is held, so the vector must outlive the reader.
    const std::vector<uint8_t>& FData;
    size_t FPosition = 0;
};

}  // namespace

TCodeStream ReadCodeStream(const std::vector<uint8_t>& file, size_t offset)
{
    TCodeStream stream;
    stream.CodeSize = file.at(offset++);
    std::vector<uint8_t> data;
    for (size_t length = file.at(offset++); length != 0; length = file.at(offset++)) {
        if (offset + length > file.size())
            throw std::runtime_error("a sub-block runs past the end");
        stream.BlockSizes.push_back(length);
        data.insert(data.end(), file.begin() + static_cast<ptrdiff_t>(offset),
                    file.begin() + static_cast<ptrdiff_t>(offset + length));
        offset += length;
    }
    stream.End = offset;

    const int clear = 1 << stream.CodeSize;
    TBitReader bits(data);
    int width = stream.CodeSize + 1;
    // Table entries start behind the clear and end codes. With code size 2, three codes after a
    // clear are read at 3 bits: the second and third raise nextCode from 6 to 8, so the next is
    // read at 4. At 4096 the counting stops and the width stays 12.
    int nextCode = clear + 2;
    bool firstAfterClear = true;
    for (;;) {
        const int code = bits.Read(width);
        stream.Codes.push_back(code);
        stream.Widths.push_back(width);
        if (code == clear + 1)
            return stream;
        if (code == clear) {
            width = stream.CodeSize + 1;
            nextCode = clear + 2;
            firstAfterClear = true;
            continue;
        }
        // Every code after the first adds one table entry.
        if (!firstAfterClear && nextCode < 4096 && ++nextCode == (1 << width) && width < 12)
            ++width;
        firstAfterClear = false;
    }
}
