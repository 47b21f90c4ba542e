#pragma once
// The base of every format reader. A reader is a bitmap: once loaded, its
// pixels live in the bitmap it is. The base holds the header description, the
// colour manager, the progress notifications of the loading skeleton and the
// helpers several readers share.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "imaging/color_manager.h"
#include "imaging/image_properties.h"
#include "platform/bitmap.h"

// Texts of the readers' load errors.
inline constexpr const char* SInvalidImageFormat = "Cannot load image. Invalid or unexpected %s image format.";
inline constexpr const char* SInvalidColorFormat = "Invalid color format in %s file.";
inline constexpr const char* SStreamReadErrorIn = "Stream read error in %s file.";
inline constexpr const char* SUnsupportedFeature = "Cannot load image. %s not supported for %s files.";
inline constexpr const char* SCompressionScheme = "The compression scheme is";
inline constexpr const char* SCRCError = "Cannot load image. CRC error found in %s file.";
inline constexpr const char* SCompressionError = "Cannot load image. Compression error found in %s file.";
inline constexpr const char* SExtraCompressedData = "Cannot load image. Extra compressed data found in %s file.";
inline constexpr const char* SInvalidPalette = "Cannot load image. Palette in %s file is invalid.";
inline constexpr const char* SUnknownCriticalChunk = "Cannot load PNG image. Unexpected but critical chunk detected.";
inline constexpr const char* SImageTooLarge = "Cannot load image. Its size of %s x %s pixels does not fit the %s file.";

// Progress messages of the loading skeleton.
inline constexpr const char* SPreparing = "Preparing...";
inline constexpr const char* SLoadingData = "Loading data...";
inline constexpr const char* SUpsampling = "Upsampling...";
inline constexpr const char* STransfering = "Transfering...";

class DOzeriduZoDezazov : public TBitmap {
    ZV_GRAPHIC_CLASS();

public:
    DOzeriduZoDezazov();
    ~DOzeriduZoDezazov() override;

    // Class-level content test of ReaderClass on a file: opens it read-only,
    // other programs may read but not write meanwhile.
    static bool ProbeFile(TGraphicClass readerClass, const std::string& fileName);
    // Whether the stream, from its position, holds the format; the base says
    // no. Every test puts the stream back where it found it.
    static bool ProbeStream(TStream& stream);
    // What a content test reads: Count bytes from the stream's position, which
    // is put back. False when no more than MoreThan bytes remain or the Count
    // bytes are not there.
    static bool PeekBytes(TStream& stream, int64_t moreThan, uint8_t* bytes, size_t count);

    // Reads the header of image ImageIndex into Props and answers whether it
    // belongs to the format. The base clears Props (gamma 1.0) and says no.
    virtual bool ReadHeader(TStream& stream, uint32_t imageIndex);

    // The load sequence every reader follows: forget the old picture and note
    // where this one starts, check the header (CheckHeader), announce the
    // first stage with the stream back at the picture's start, decode
    // (LoadPixels), and announce the end however decoding ends.
    void LoadFromStream(TStream& stream) override;

    // A reader source brings its header description along with the pixels.
    void Assign(const TGraphic& source) override;

    [[noreturn]] static void RaiseLoadError(const std::string& message);
    [[noreturn]] static void RaiseLoadError(const char* format, std::initializer_list<std::string_view> args);

    static void SwapBytes16Array(uint16_t* values, size_t count);
    static void SwapBytes32Array(uint32_t* values, size_t count);
    static uint32_t SwapBytes32(uint32_t value);
    // Adds to every byte the byte one pixel to its left, modulo 256, for the
    // Count pixels after the first; Samples is 1, 3 or 4 bytes per pixel.
    template <int Samples>
    static void UndoHorizontalDifference8(uint8_t* row, uint32_t count);
    // Doubles a Width x Height plane with rows Stride bytes apart in place.
    static void UpsampleChroma2x(int width, int height, int stride, uint8_t* plane);

    TColorManager& ColorMgr() { return *FColorMgr; }
    TImageProperties Props;
    uint32_t StreamOrigin = 0;
    TStream* SourceStream = nullptr;
    TRect ProgressArea;

protected:
    // The reader's steps of the load sequence. CheckHeader reads the header
    // into Props and raises when the file holds nothing this reader loads;
    // the base raises when ReadHeader says no. LoadPixels decodes the picture
    // into the bitmap; the base loads nothing.
    virtual void CheckHeader(TStream& stream);
    virtual void LoadPixels(TStream& stream);
    // The progress message of the first stage and the area it comes with: a
    // row at the top as wide as the header says; readers that ask the
    // emptied picture itself tell a width of 0.
    virtual const char* FirstStage() const { return SPreparing; }
    virtual TRect FirstProgressArea() const { return {0, 0, Props.PixelWidth, 1}; }
    // The format's name in the base's load errors.
    virtual const char* LoadErrorName() const { return "image"; }

    // Forget the old picture and remember where this one starts.
    void BeginLoad(TStream& stream);
    void NotifyStarting(const char* message);
    // After row Row of Height: percent done, redraw, and the area moves down.
    void NotifyRowDone(int row, int height);
    // SGI files end their stages at 100 percent with a redraw.
    virtual void NotifyEnding();
    // Raises SImageTooLarge when fewer than MinimumBytes are available: a
    // header cannot make the reader allocate more than the file could fill.
    static void CheckImageFits(uint64_t availableBytes, uint64_t minimumBytes, int64_t width, int64_t height,
                               const char* formatName);

private:
    std::unique_ptr<TColorManager> FColorMgr;
};

// Multiplies and divides with rounding to the nearest, as progress
// percentages are computed.
int MulDivRound(int64_t a, int64_t b, int64_t c);
