/*
 * Answers two questions from the file's boxes alone, without decoding a picture. Both start at the
 * item property container: one search stops at the first rotation or mirroring box, the other
 * walks the whole container to gather sizes and then compares them. Without a container the first
 * answers false and the second true.
 */
#include "readers/heif_file_checks.h"

#include "readers/heif_boxes.h"
#include "readers/heif_derived_images.h"
#include "readers/heif_parameter_sets.h"

namespace {

// Coded pictures are whole coding blocks of up to 64 x 64 samples.
constexpr uint32_t CodingPadding = 64;

}  // namespace

bool HasTransformProperties(const uint8_t* file, size_t size)
{
    const TEndianBytes bytes(file, size, true);
    const auto container = PropertyContainer(bytes);
    return container && FindBox(bytes, *container, [](uint32_t type, TBoxSpan) {
               return type == FourCC("irot") || type == FourCC("imir");
           });
}

bool PicturesFitDeclaredSizes(const uint8_t* file, size_t size)
{
    const TEndianBytes bytes(file, size, true);
    const auto meta = MetaBox(bytes);
    const auto container = PropertyContainer(bytes);
    if (!meta || !container)
        return true;  // the library refuses such a file itself
    TPictureSize declared, coded;
    FindBox(bytes, *container, [&](uint32_t type, TBoxSpan contents) {
        const TEndianBytes fields = BoxFields(bytes, contents);
        // A size field cut off by the box's end counts as 0, so it cannot raise the limit.
        if (type == FourCC("ispe"))
            declared.Grow({fields.Read32(contents.Begin + VersionAndFlags).value_or(0),
                           fields.Read32(contents.Begin + VersionAndFlags + 4).value_or(0)});
        else if (type == FourCC("hvcC"))
            coded.Grow(LargestCodedPicture(bytes, contents));
        // Answering false keeps the walk going past the first match.
        return false;
    });
    const TPictureSize derived = LargestDerivedPicture(bytes, *meta);
    // The sums are 64-bit because a declared size near the 32-bit maximum would otherwise wrap. A
    // declared width of 100 admits a coded width up to 164, but a derived one only up to 100.
    return uint64_t{coded.Width} <= uint64_t{declared.Width} + CodingPadding &&
           uint64_t{coded.Height} <= uint64_t{declared.Height} + CodingPadding && derived.Width <= declared.Width &&
           derived.Height <= declared.Height;
}
