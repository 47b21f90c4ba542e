#pragma once
// Writing an output file so that a failure never costs the user a file.
#include <functional>
#include <string>

class TStream;

// Writes a new file at Path through Write. The bytes go to a temporary file in
// the same folder that replaces Path only once Write has finished, so a file
// already at Path survives any failure, and a failed save leaves nothing
// behind. Where the file system allows, the temporary file has no name until
// it is complete, so a killed process leaves nothing either.
// A symbolic link at Path is followed: the file it points to is replaced and
// the link stays. An existing file that the user may not write is refused
// and left as it is. Raises "Cannot create file ..." when the folder cannot
// take the file or the target is protected, and "Cannot write file ..." when
// the disk refuses the bytes.
void SaveFileReplacing(const std::string& path, const std::function<void(TStream&)>& write);
