#pragma once
// Decoding a file the way the job does: by content first, then by extension.
#include <memory>
#include <string>

class TPicture;

// Raises the loader's exception when the file cannot be decoded.
std::unique_ptr<TPicture> LoadPicture(const std::string& fileName);
