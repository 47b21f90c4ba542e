#include "formats/bitmap/bitmap_colour_space.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "imaging/srgb_conversion.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace {

// The four characters of the type, stored as a little-endian number.
constexpr uint32_t ProfileLinked = 0x4C494E4B;    // "LINK"
constexpr uint32_t ProfileEmbedded = 0x4D424544;  // "MBED"
// Larger files are not profiles a bitmap would link to.
constexpr off_t LargestLinkedProfile = 4 << 20;

constexpr const char* SProfileOutsideFile = "its colour profile lies beyond the end of the file";
constexpr const char* SLinkedProfileMissing =
    "the colour profile it links to, \"%s\", cannot be found as a file of at most 4 MB";

// The profile's bytes as the header places them, when the file holds them.
std::optional<std::vector<uint8_t>> StoredProfile(TStream& stream, int64_t headerStart, int64_t fileEnd,
                                                  const TBitmapColourSpace& space)
{
    const int64_t start = headerStart + space.ProfileOffset;
    if (start > fileEnd || space.ProfileSize > fileEnd - start)
        return std::nullopt;
    std::vector<uint8_t> bytes(space.ProfileSize);
    stream.SetPosition(start);
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// The linked path, up to its terminating zero.
std::string PathIn(const std::vector<uint8_t>& bytes)
{
    return {bytes.begin(), std::ranges::find(bytes, uint8_t{0})};
}

// The path as messages show it: control characters become "?".
std::string Printable(std::string text)
{
    std::ranges::replace_if(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
    return text;
}

bool IsSmallRegularFile(const struct stat& status)
{
    return S_ISREG(status.st_mode) && status.st_size <= LargestLinkedProfile;
}

// The file's contents when it is a regular file no larger than a profile
// would be. Devices and pipes are never opened, and what was opened is
// checked again, since the path may have changed in between.
std::optional<std::vector<uint8_t>> ReadSmallRegularFile(const std::string& path)
{
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0 || !IsSmallRegularFile(status))
        return std::nullopt;
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> contents;
    if (fstat(file, &status) == 0 && IsSmallRegularFile(status)) {
        std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = read(file, bytes.data() + done, bytes.size() - done);
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        bytes.resize(done);
        contents = std::move(bytes);
    }
    close(file);
    return contents;
}

}  // namespace

std::vector<uint8_t> ReadBitmapProfile(TStream& stream, int64_t headerStart, int64_t fileEnd,
                                       const TBitmapColourSpace& space)
{
    if ((space.Type != ProfileEmbedded && space.Type != ProfileLinked) || space.ProfileSize == 0)
        return {};
    std::optional<std::vector<uint8_t>> stored = StoredProfile(stream, headerStart, fileEnd, space);
    if (!stored) {
        WarnProfileIgnored(EColourProfileError(SProfileOutsideFile));
        return {};
    }
    if (space.Type == ProfileEmbedded)
        return std::move(*stored);
    const std::string path = PathIn(*stored);
    std::optional<std::vector<uint8_t>> linked = ReadSmallRegularFile(path);
    if (!linked)
        WarnProfileIgnored(EColourProfileError(FormatMessage(SLinkedProfileMissing, {Printable(path)})));
    return linked.value_or(std::vector<uint8_t>{});
}
