#include "app/output_writers.h"

#include <array>

#include "app/safe_save.h"
#include "platform/bitmap.h"
#include "platform/streams.h"
#include "formats/gif/gif_image.h"
#include "formats/jpeg/jpeg_image.h"
#include "formats/png/png_object.h"

namespace {

using TWriteFunction = void (*)(TBitmap& bitmap, TStream& stream);

void WriteBitmap(TBitmap& bitmap, TStream& stream)
{
    bitmap.SaveToStream(stream);
}

// Writes through a picture class that takes the bitmap by Assign.
template <class TWriter>
void WriteWith(TBitmap& bitmap, TStream& stream)
{
    TWriter writer;
    writer.Assign(bitmap);
    writer.SaveToStream(stream);
}

// By target format.
constexpr std::array<TWriteFunction, TargetFormats.size()> Writers = {WriteBitmap, WriteWith<TGIFImage>,
                                                                       WriteWith<TJPEGImage>, WriteWith<TPNGObject>};

}  // namespace

void WriteOutput(TBitmap& bitmap, TTargetFormat format, const std::string& path)
{
    const TWriteFunction write = Writers[static_cast<size_t>(format)];
    SaveFileReplacing(path, [&bitmap, write](TStream& stream) { write(bitmap, stream); });
}

void WriteOutput(TBitmap& bitmap, TTargetFormat format, TPendingFile& file)
{
    const TWriteFunction write = Writers[static_cast<size_t>(format)];
    file.Write([&bitmap, write](TStream& stream) { write(bitmap, stream); });
}
