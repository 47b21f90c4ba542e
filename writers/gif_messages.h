/*
 * Holds plain string constants, with no code or state. Being inline, they can be included in
 * several source files without clashing definitions. None has a placeholder, so a text can't name
 * the offending size, colour or version.
 */
#pragma once
// Message texts of the GIF object, shown to the user as they stand.

inline constexpr const char* SGIFColorTableOverflow = "Color table overflow";
inline constexpr const char* SGIFUnsupportedVersion = "Unsupported GIF version";
inline constexpr const char* SGIFColorNotInTable = "Color not in color table";
inline constexpr const char* SGIFInvalidStreamOperation = "Invalid stream operation";
inline constexpr const char* SGIFWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* SGIFHeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* SGIFExceedsScreen = "Image exceeds Logical Screen size";
// GIF stores width and height as unsigned 16-bit numbers, so 65535 fits and 65536 does not.
inline constexpr const char* SGIFImageTooLarge = "GIF images cannot be larger than 65535 x 65535 pixels";
inline constexpr const char* SGIFReductionNotAvailable = "This palette reduction is not available in this version";
inline constexpr const char* SGIFDiffusionNotAvailable = "This error diffusion is not available in this version";
inline constexpr const char* SGIFEncodingNotAvailable = "This frame encoding is not available in this version";
inline constexpr const char* SGIFNotReadable = "GIF files cannot be read by this version";
