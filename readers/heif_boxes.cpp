/*
 * Looks up one box by type among the direct children of a span, and chains such lookups down to
 * the property container; a step that finds nothing ends the chain with nullopt.
 */
#include "readers/heif_boxes.h"

std::optional<TBoxSpan> ChildBox(const TEndianBytes& bytes, TBoxSpan within, uint32_t wanted, size_t skipped)
{
    std::optional<TBoxSpan> found;
    FindBox(bytes, within, [&](uint32_t type, TBoxSpan contents) {
        // A match shorter than the skipped bytes is passed over, so Begin never lands beyond End.
        if (type != wanted || contents.End - contents.Begin < skipped)
            return false;
        found = TBoxSpan{contents.Begin + skipped, contents.End};
        return true;
    });
    return found;
}

std::optional<TBoxSpan> MetaBox(const TEndianBytes& bytes)
{
    return ChildBox(bytes, {0, bytes.Size()}, FourCC("meta"), VersionAndFlags);
}

std::optional<TBoxSpan> PropertyContainer(const TEndianBytes& bytes)
{
    const auto meta = MetaBox(bytes);
    const auto properties = meta ? ChildBox(bytes, *meta, FourCC("iprp")) : std::nullopt;
    return properties ? ChildBox(bytes, *properties, FourCC("ipco")) : std::nullopt;
}
