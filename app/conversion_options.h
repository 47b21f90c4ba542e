#pragma once
// The options of a batch run, as the window's controls (or the command line)
// give them, and the fixed tables behind them.
#include <array>
#include <string>

#include "app/output_folder_map.h"
#include "platform/exceptions.h"

// In the order of the target format list: the index is the list's item index.
enum class TTargetFormat { Bitmap, Gif, Jpeg, Png, WebP, Avif };

struct TTargetFormatInfo {
    const char* ItemText;   // as the target format list shows it
    const char* Extension;  // of the output file, dot included
    const char* ShortName;  // as the command line names it
    const char* Name;       // as messages name it
};
inline constexpr std::array<TTargetFormatInfo, 6> TargetFormats = {{
    {"Windows Bitmap (*.bmp)", ".bmp", "bmp", "BMP"},
    {"CompuServe GIF (*.gif)", ".gif", "gif", "GIF"},
    {"Imagem JPEG (*.jpg)", ".jpg", "jpg", "JPEG"},
    {"Portable Network Graphic (*.png)", ".png", "png", "PNG"},
    {"WebP image (*.webp)", ".webp", "webp", "WebP"},
    {"AVIF image (*.avif)", ".avif", "avif", "AVIF"},
}};
inline const TTargetFormatInfo& TargetFormatInfo(TTargetFormat format)
{
    return TargetFormats[static_cast<size_t>(format)];
}

// Heights of the resolution presets, by item index. "8 MegaPixel" has no
// height of its own in the original table; it takes 2448, the 4:3 height of
// 8 megapixels.
inline constexpr std::array<int, 11> TargetHeights = {480, 600, 768, 960, 1200, 1680, 1920, 2008, 2304, 2448, 2448};
inline constexpr std::array<const char*, 11> PresetItems = {
    "640x480 pixels", "800x600 pixels", "1024x760 pixels", "1 MegaPixel", "2 MegaPixel", "3 MegaPixel",
    "4 MegaPixel",    "5 MegaPixel",    "6 MegaPixel",     "7 MegaPixel", "8 MegaPixel",
};

inline constexpr int MaxReducePercent = 80;

inline constexpr int MinQuality = 1;
inline constexpr int MaxQuality = 100;
inline constexpr int MaxAvifSpeed = 9;

// How the target format is encoded. The defaults are the window's outputs.
struct TEncoderSettings {
    // 1 to 100; 0 takes the format's own default (JPEG and WebP 90, AVIF 60).
    int Quality = 0;
    bool Lossless = false;  // WebP
    // AVIF's encoder effort, 0 (slowest, smallest) to 9; -1 takes its default.
    int Speed = -1;
    // GIF: the fixed colour cube, or a palette chosen for each picture.
    bool AdaptiveGifPalette = false;
};

// Sizes that bound the picture rather than set its height; pictures are only
// ever made smaller.
enum class TSizeBound {
    None,
    Width,    // at most Width pixels wide
    Box,      // inside Width x Height
    LongEdge  // its longer side at most Width pixels
};

struct TConversionOptions {
    TTargetFormat Format = TTargetFormat::Jpeg;
    bool DeleteOriginals = false;
    bool DeletePermanently = false;  // otherwise originals go to the trash
    bool Overwrite = true;
    bool ChangeResolution = false;
    bool UseCustomOptions = false;
    bool Reduce = true;      // "Reduce" by ReducePercent
    bool FixHeight = false;  // "Fix height in" FixedHeight pixels
    int ReducePercent = 50;
    int FixedHeight = 0;
    int PresetIndex = -1;  // no preset chosen
    TOutputFolderMap OutputFolders = {};
    // Writes none of the source's metadata (EXIF, XMP, IPTC) into the output,
    // as for publishing; otherwise JPEG and PNG outputs carry it.
    bool StripMetadata = false;
    // The output takes the source's modification time.
    bool KeepDates = false;

    TEncoderSettings Encoder = {};
    // Transparency goes into outputs that can hold it (PNG, GIF) instead of
    // being laid over white; WebP and AVIF outputs always keep it.
    bool KeepTransparency = false;
    // With ChangeResolution, takes the place of the height rules.
    TSizeBound Bound = TSizeBound::None;
    int BoundWidth = 0;
    int BoundHeight = 0;
    // Appended to every output's base name ("photo_web.jpg").
    std::string Suffix = {};
    // A file whose output exists and is newer than it is left alone.
    bool SkipExisting = false;
    // Threads that may decode and reduce a picture beside the one converting
    // it: the batch engine lends the jobs that a list shorter than their
    // number leaves idle. The output is the same whatever their number.
    unsigned HelperThreads = 0;
};

// Whether the outputs keep the sources' transparency.
bool KeepsTransparency(const TConversionOptions& options);

// A setting that cannot convert any file, or a file the job cannot convert
// for a reason of its own (no free output name).
class EConversionError : public Exception {
public:
    using Exception::Exception;
};

// Raises EConversionError when the options cannot convert any file, so that a
// run stops before it touches the first one.
void CheckOptions(const TConversionOptions& options);
