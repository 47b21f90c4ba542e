/*
 * Keeps the message texts in one place, where code that raises exceptions or sends warnings picks
 * them by name; as inline constants they can be included in several source files without clashing
 * definitions.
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
// 65535 is the largest value a 16-bit size field holds; setting a frame's size refuses a width or
// height above the image limit with this text.
inline constexpr const char* SGIFImageTooLarge = "GIF images cannot be larger than 65535 x 65535 pixels";
// Raised for a reduction other than the adaptive palette and the web cube.
inline constexpr const char* SGIFReductionNotAvailable = "This palette reduction is not available in this version";
inline constexpr const char* SGIFDiffusionNotAvailable = "This error diffusion is not available in this version";
inline constexpr const char* SGIFEncodingNotAvailable = "This frame encoding is not available in this version";

// Reading GIF files.
inline constexpr const char* SGIFPrematureEnd = "Premature end of data";
inline constexpr const char* SGIFInvalidSignature = "Invalid GIF signature";
inline constexpr const char* SGIFUnknownExtension = "Unknown extension type";
inline constexpr const char* SGIFInvalidIntroducer = "Invalid extension introducer";
inline constexpr const char* SGIFExtensionMismatch = "Internal error: Extension Instance does not match Extension Label";
inline constexpr const char* SGIFUnsupportedAppBlockSize = "Unsupported Application Extension block size";
inline constexpr const char* SGIFInvalidData = "Invalid GIF data";
// Raised in two cases: a table entry that names itself as its prefix, and a chain that fills the
// decoder's stack of 8192 values.
inline constexpr const char* SGIFCircularTable = "Circular decoder table entry";
inline constexpr const char* SGIFUnknownBlock = "Unknown GIF block type";
// Sent as a warning, not raised: the decoder goes on to return a negative value in place of a
// pixel.
inline constexpr const char* SGIFBitBufferUnderrun = "Decoder bit buffer under-run";
inline constexpr const char* SGIFInvalidTrailer = "Invalid Image trailer";
inline constexpr const char* SGIFNoColorTable = "No global or local color table defined";
// The 11 repeats the decoder's own limit, so the two have to change together.
inline constexpr const char* SGIFCodeSizeTooLarge = "Invalid GIF data: code size above 11";
inline constexpr const char* SGIFFrameCutShort = "The GIF image data ends before the picture is complete";
inline constexpr const char* SGIFNoPicture = "The GIF file holds no picture";
