#pragma once
// Writing the job's 24-bit bitmap in the chosen target format.
#include <string>

#include "app/conversion_options.h"

class TBitmap;
class TPendingFile;

// Replaces the file at Path only after a complete save (see SaveFileReplacing).
void WriteOutput(TBitmap& bitmap, TTargetFormat format, const std::string& path);
// Into a file that gets its name later.
void WriteOutput(TBitmap& bitmap, TTargetFormat format, TPendingFile& file);
