#pragma once
// Writing the job's 24-bit bitmap in the chosen target format.
#include <string>

#include "app/conversion_options.h"

class TBitmap;
class TPendingFile;
struct TPictureMetadata;

// Replaces the file at Path only after a complete save (see SaveFileReplacing).
void WriteOutput(TBitmap& bitmap, TTargetFormat format, const std::string& path);
// Into a file that gets its name later.
void WriteOutput(TBitmap& bitmap, TTargetFormat format, TPendingFile& file);
// The same with the source's metadata, where the format holds it. Metadata
// that cannot be written is warned about and left out: the picture still is.
void WriteOutput(TBitmap& bitmap, TTargetFormat format, const TPictureMetadata& metadata, TPendingFile& file);
