#pragma once
// Writing an output file so that a failure never costs the user a file.
#include <functional>
#include <string>

class TStream;

// Writes a new file at Path through Write. The bytes go to a temporary file in
// the same folder that replaces Path only once Write has finished, so a file
// already at Path survives any failure, and a failed save leaves nothing
// behind. Raises "Cannot create file ..." when the folder cannot take the
// file and "Cannot write file ..." when the disk refuses the bytes.
void SaveFileReplacing(const std::string& path, const std::function<void(TStream&)>& write);
