/*
 * Walks the resource blocks one by one until the colour profile turns up and copies its bytes out.
 * Each header read leaves the stream at the block's data, from where the walk either copies or
 * jumps on to the next block. The stream finishes at the section's end whichever way the walk
 * stopped.
 */
#include "readers/psd_image_resources.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "imaging/bounded_read.h"
#include "platform/streams.h"

namespace {

constexpr uint16_t ColourProfileId = 1039;

struct TBlockHeader {
    uint16_t Id = 0;
    uint32_t DataLength = 0;
};

uint32_t Big32(const uint8_t* bytes)
{
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

// Reads signature, id, name and length up to End; none where they do not fit
// or the signature is not Photoshop's.
std::optional<TBlockHeader> ReadBlockHeader(TStream& stream, int64_t end)
{
    std::array<uint8_t, 7> start{};  // signature, id, name length
    if (stream.Position() + int64_t(start.size()) > end || stream.Read(start.data(), start.size()) != start.size() ||
        std::memcmp(start.data(), "8BIM", 4) != 0)
        return std::nullopt;
    // The name is a Pascal string padded to an even length, length byte included.
    const int64_t nameRest = start[6] + ((start[6] + 1) & 1);
    // An empty name still has one padding byte to skip; a name of 3 characters has none, as the
    // length byte makes it 4.
    stream.SetPosition(stream.Position() + nameRest);
    std::array<uint8_t, 4> length{};
    if (stream.Position() + 4 > end || stream.Read(length.data(), length.size()) != length.size())
        return std::nullopt;
    return TBlockHeader{static_cast<uint16_t>((start[4] << 8) | start[5]), Big32(length.data())};
}

}  // namespace

std::vector<uint8_t> PSDImageResources::ReadColourProfile(TStream& stream)
{
    std::array<uint8_t, 4> lengthBytes{};
    stream.ReadBuffer(lengthBytes.data(), lengthBytes.size());
    const int64_t end = stream.Position() + Big32(lengthBytes.data());
    const int64_t reachable = std::min(end, stream.Size());
    std::vector<uint8_t> profile;
    while (const std::optional<TBlockHeader> block = ReadBlockHeader(stream, reachable)) {
        const int64_t dataStart = stream.Position();
        if (block->Id == ColourProfileId) {
            // The stored length is cut to what is reachable before memory is taken; the second
            // resize trims the buffer to the bytes obtained.
            profile.resize(std::min<int64_t>(block->DataLength, std::max<int64_t>(reachable - dataStart, 0)));
            profile.resize(ReadAtMost(stream, dataStart, profile.data(), profile.size()));
            break;
        }
        // Data of odd length carries a padding byte: after 5 bytes the next block starts 6 on.
        stream.SetPosition(dataStart + int64_t{block->DataLength} + (block->DataLength & 1));
    }
    stream.SetPosition(end);
    return profile;
}
