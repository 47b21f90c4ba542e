/*
 * Fixed texts, some of them patterns for FormatMessage, which fills their placeholders strictly in
 * order. Whoever edits a pattern must keep the number and order of its placeholders in line with
 * the arguments passed: a surplus argument is dropped and a missing one leaves a gap, without an
 * error.
 */
#pragma once
// Message texts of the platform layer, shown to the user as they stand.

inline constexpr const char* SFOpenError = "Cannot open file \"%s\". %s";
inline constexpr const char* SFCreateError = "Cannot create file \"%s\". %s";
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SFileEndsWithin = "Stream read error: the file ends early, within its %s";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SSeekError = "Stream seek error";
// The dot is part of the text, so an extension from ExtractFileExt, which has its own, would show
// two.
inline constexpr const char* SUnknownExtension = "Unknown picture file extension (.%s)";
// The source's class comes first, then the receiving one, as RaiseAssignError passes them.
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s";
inline constexpr const char* SInvalidBitmap = "Bitmap image is not valid";
inline constexpr const char* SInvalidIcon = "Icon image is not valid";
inline constexpr const char* SInvalidPixelFormat = "Invalid pixel format";
inline constexpr const char* SScanLineOutOfRange = "Scan line index out of range";
inline constexpr const char* SBitmapTooLarge = "Not enough memory for a picture of %d x %d pixels";
inline constexpr const char* SInvalidMetafile = "Metafile is not valid";
inline constexpr const char* SDamagedMetafile =
    "The metafile is damaged or cut short: what comes after the damage is not drawn.";
inline constexpr const char* SIsADirectory = "It is a folder, not a file.";
inline constexpr const char* SFileLocked = "Another program is writing to the file.";
inline constexpr const char* SFWriteError = "Cannot write file \"%s\". %s";
