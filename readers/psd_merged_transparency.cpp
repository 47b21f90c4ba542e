/*
 * Finds the signed layer count by trying the places where it can stand, in order. A layer info of
 * two bytes or more gives it directly; otherwise the rest of that info and the global mask are
 * passed and the tagged blocks behind them searched. Where the count itself does not fit, the
 * answer is empty, which differs from a stored count of zero.
 */
#include "readers/psd_merged_transparency.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/streams.h"

namespace {

std::optional<uint32_t> ReadBig32(TStream& stream)
{
    std::array<uint8_t, 4> bytes{};
    if (stream.Read(bytes.data(), bytes.size()) != bytes.size())
        return std::nullopt;
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

std::optional<int16_t> ReadLayerCount(TStream& stream)
{
    std::array<uint8_t, 2> count{};
    if (stream.Read(count.data(), count.size()) != count.size())
        return std::nullopt;
    // The cast turns the top bit into the sign: the bytes FF FE give -2.
    return static_cast<int16_t>((count[0] << 8) | count[1]);
}

// Walks the tagged blocks from the stream's position up to End for a
// block of layers.
std::optional<int16_t> LayerBlockCount(TStream& stream, int64_t end)
{
    constexpr size_t BlockHeaderSize = 12;  // signature, key, length
    while (stream.Position() + int64_t(BlockHeaderSize) <= end) {
        std::array<char, 8> signatureAndKey{};
        if (stream.Read(signatureAndKey.data(), signatureAndKey.size()) != signatureAndKey.size())
            return std::nullopt;
        const std::optional<uint32_t> length = ReadBig32(stream);
        const bool knownSignature = std::memcmp(signatureAndKey.data(), "8BIM", 4) == 0 ||
                                    std::memcmp(signatureAndKey.data(), "8B64", 4) == 0;
        // Without a known signature the length cannot be relied on to lead to another block, so
        // the walk stops.
        if (!length || !knownSignature)
            return std::nullopt;
        const char* key = signatureAndKey.data() + 4;
        if (std::memcmp(key, "Lr16", 4) == 0 || std::memcmp(key, "Lr32", 4) == 0 || std::memcmp(key, "Layr", 4) == 0)
            return *length >= 2 && stream.Position() + 2 <= end ? ReadLayerCount(stream) : std::nullopt;
        // Block lengths are rounded up to an even count.
        stream.SetPosition(stream.Position() + int64_t(*length) + (*length & 1));
    }
    return std::nullopt;
}

}  // namespace

std::optional<int16_t> PSDMergedTransparency::StoredLayerCount(TStream& stream, uint32_t sectionLength)
{
    // The sum is made in 64 bits, so a length near 4 GiB does not wrap before the stream's size
    // caps it.
    const int64_t end = std::min(stream.Position() + int64_t{sectionLength}, stream.Size());
    const std::optional<uint32_t> layerInfoLength = sectionLength >= 4 ? ReadBig32(stream) : std::nullopt;
    if (!layerInfoLength)
        return std::nullopt;
    if (*layerInfoLength >= 2)
        return stream.Position() + 2 <= end ? ReadLayerCount(stream) : std::nullopt;
    // Only a length of 0 or 1 gets here, too short to hold a count.
    stream.SetPosition(stream.Position() + int64_t{*layerInfoLength});
    if (stream.Position() + 4 > end)
        return std::nullopt;
    const std::optional<uint32_t> globalMaskLength = ReadBig32(stream);
    if (!globalMaskLength)
        return std::nullopt;
    stream.SetPosition(stream.Position() + int64_t{*globalMaskLength});
    return LayerBlockCount(stream, end);
}

