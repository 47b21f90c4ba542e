/*
 * Extracts the colour profile from iCCP data: InflatePngProfile checks the name and the method
 * byte, then Inflate unpacks the rest within a size limit. Failures surface as
 * EColourProfileError, which the PNG reader turns into a warning.
 */
#include "formats/png/png_embedded_profile.h"

#include <zlib.h>

#include <algorithm>

#include "imaging/icc_transform.h"

namespace {

// Profiles with large tables take a few megabytes; nothing real comes near.
constexpr size_t MaxProfileBytes = size_t{32} << 20;
constexpr size_t MaxNameBytes = 79;

constexpr const char* SNoName = "its iCCP chunk has no profile name";
constexpr const char* SUnknownMethod = "its iCCP chunk uses an unknown compression method";
constexpr const char* SCannotInflate = "its colour profile cannot be inflated";
constexpr const char* STooLarge = "its colour profile inflates to more than 32 MB";

std::vector<uint8_t> Inflate(std::span<const uint8_t> deflated)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw EColourProfileError(SCannotInflate);
    stream.next_in = const_cast<Bytef*>(deflated.data());
    stream.avail_in = static_cast<uInt>(deflated.size());
    std::vector<uint8_t> profile;
    int status = Z_OK;
    while (status == Z_OK) {
        const size_t done = profile.size();
        if (done >= MaxProfileBytes) {
            inflateEnd(&stream);
            throw EColourProfileError(STooLarge);
        }
        // The buffer starts at 4096 bytes and doubles up to the limit. The output pointer is set
        // anew in each round because resizing may move the data.
        profile.resize(std::min(MaxProfileBytes, std::max<size_t>(done * 2, 4096)));
        stream.next_out = profile.data() + done;
        stream.avail_out = static_cast<uInt>(profile.size() - done);
        status = inflate(&stream, Z_NO_FLUSH);
        // Cuts the unused tail, so that the size is again the count of inflated bytes on which the
        // next round builds.
        profile.resize(profile.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    // Input that ends early makes inflate report a lack of progress, which ends the loop without
    // Z_STREAM_END.
    if (status != Z_STREAM_END)
        throw EColourProfileError(SCannotInflate);
    return profile;
}

}  // namespace

std::vector<uint8_t> InflatePngProfile(std::span<const uint8_t> chunkData)
{
    // One byte more than the longest name, to find the zero after a name of 79 bytes.
    const size_t searched = std::min(chunkData.size(), MaxNameBytes + 1);
    const auto nameEnd = std::find(chunkData.begin(), chunkData.begin() + searched, 0);
    if (nameEnd == chunkData.begin() + searched || nameEnd == chunkData.begin())
        throw EColourProfileError(SNoName);
    // With a four-letter name the zero is at 4, the method at 5 and the deflated data starts at 6.
    const size_t methodAt = static_cast<size_t>(nameEnd - chunkData.begin()) + 1;
    if (methodAt >= chunkData.size() || chunkData[methodAt] != 0)
        throw EColourProfileError(SUnknownMethod);
    return Inflate(chunkData.subspan(methodAt + 1));
}
