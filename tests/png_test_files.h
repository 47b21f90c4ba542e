#pragma once
// Small PNG files built in a test, for what the fixture tools do not write:
// each chunk with its right CRC unless a test breaks it on purpose.
#include <cstdint>
#include <string_view>
#include <vector>

using TPngBytes = std::vector<uint8_t>;

TPngBytes BigEndian32(uint32_t value);
TPngBytes Chunk(std::string_view type, const TPngBytes& data);
TPngBytes Ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace = 0);
// A zlib stream of the bytes.
TPngBytes Deflate(const TPngBytes& raw);
// One IDAT chunk of the filtered rows, deflated.
TPngBytes Idat(const TPngBytes& scanlines);
TPngBytes Iend();
// The signature followed by the chunks.
TPngBytes Png(const std::vector<TPngBytes>& chunks);
