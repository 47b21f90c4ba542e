#include "app/output_writers.h"

#include <array>

#include "app/metadata_embedding.h"
#include "app/picture_metadata.h"
#include "app/safe_save.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "formats/gif/gif_image.h"
#include "formats/jpeg/jpeg_image.h"
#include "formats/png/png_object.h"

namespace {

constexpr const char* SMetadataNotWritten = "The metadata cannot be written into the %s output, which goes without it: %s";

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

void WriteOutput(TBitmap& bitmap, TTargetFormat format, const TPictureMetadata& metadata, TPendingFile& file)
{
    if (metadata.Empty() || !HoldsMetadata(format)) {
        WriteOutput(bitmap, format, file);
        return;
    }
    TMemoryStream plain;
    Writers[static_cast<size_t>(format)](bitmap, plain);
    std::vector<uint8_t> bytes = plain.TakeData();
    try {
        bytes = EmbedMetadata(bytes, format, metadata, bitmap.Width(), bitmap.Height());
    } catch (const std::exception& error) {
        ShowWarning(FormatMessage(SMetadataNotWritten, {TargetFormatInfo(format).Name, error.what()}));
    }
    file.Write([&bytes](TStream& stream) { stream.WriteBuffer(bytes.data(), bytes.size()); });
}
