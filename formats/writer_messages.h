#pragma once
// Message texts of the PNG writer, shown to the user as they stand.

inline constexpr const char* SPNGCompressionError = "PNG compression failed (zlib error %d)";
inline constexpr const char* SPNGChunkSizeInvalid = "The IDAT chunk size %d is outside 1 to 2147483647 bytes";
inline constexpr const char* SPNGNotReadable = "The file is not a PNG image that this program can read";
