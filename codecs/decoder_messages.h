/*
 * Fixed texts for decoder failures and warnings, defined inline so that every source file
 * including them shares one definition.
 */
#pragma once
// Message texts of the decoders, shown to the user as they stand.

inline constexpr const char* SLZ77DecompressionError = "LZ77 decompression error.";
// The one text with a placeholder. Both functions that raise it give FormatMessage the number
// already turned into a string, so message 42 reads "JPEG error #42".
inline constexpr const char* SJPEGLibraryError = "JPEG error #%d";
inline constexpr const char* SBogusJPEGTables = "Bogus JPEG tables field.";
inline constexpr const char* SJPEGUnexpectedEnd = "JPEG decompression error. Unexpected end of input.";
inline constexpr const char* SImproperJPEGStripSize = "Improper JPEG strip/tile size.";
inline constexpr const char* SImproperJPEGComponentCount = "Improper JPEG component count.";
inline constexpr const char* SImproperJPEGPrecision = "Improper JPEG data precision.";
inline constexpr const char* SImproperJPEGSampling = "Improper JPEG sampling factors.";
inline constexpr const char* SFractionalJPEGScanline = "Fractional JPEG scanline unsupported.";
inline constexpr const char* SFaxUncompressedMode = "Fax data in uncompressed mode is not supported.";
