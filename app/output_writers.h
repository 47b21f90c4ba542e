#pragma once
// Writing the job's bitmap (24 bits, or 32 with alpha) in the chosen target
// format with its encoder settings.
#include <memory>
#include <string>
#include <vector>

#include "app/conversion_options.h"
#include "app/output_rows.h"

class TBitmap;
class TGIFImage;
class TPendingFile;
struct TPictureMetadata;

// The GIF image a bitmap is written as: its colours reduced as the settings
// choose.
std::unique_ptr<TGIFImage> GIFFrameOf(const TBitmap& bitmap, const TEncoderSettings& settings);

// Replaces the file at Path only after a complete save (see SaveFileReplacing).
void WriteOutput(TBitmap& bitmap, TTargetFormat format, const std::string& path,
                 const TEncoderSettings& settings = {});
// Into a file that gets its name later.
void WriteOutput(TBitmap& bitmap, TTargetFormat format, TPendingFile& file, const TEncoderSettings& settings = {});
// The same with the source's metadata, where the format holds it. Metadata
// that cannot be written is warned about and left out: the picture still is.
void WriteOutput(TBitmap& bitmap, TTargetFormat format, const TPictureMetadata& metadata, TPendingFile& file,
                 const TEncoderSettings& settings = {});

// The bytes WriteOutput writes, without metadata.
std::vector<uint8_t> EncodeOutput(TBitmap& bitmap, TTargetFormat format, const TEncoderSettings& settings = {});

// The writer that takes the picture row by row at its own size, with the
// bytes WriteOutput writes for the bitmap of those rows: BMP, JPEG, PNG, and
// GIF with the fixed palette. Null for the others, which are written from
// the whole bitmap.
std::unique_ptr<TRowEncoder> RowEncoderFor(TTargetFormat format, const TEncoderSettings& settings, TImageSize size);
// Bytes encoded row by row, with the source's metadata where the format
// holds it, as WriteOutput writes them.
void WriteEncodedOutput(std::vector<uint8_t> bytes, TTargetFormat format, const TPictureMetadata& metadata,
                        TPendingFile& file, TImageSize size);
