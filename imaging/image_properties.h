#pragma once
// The description of one image as a file header gives it, filled by the
// readers and read by the colour manager.
#include <cstdint>
#include <vector>

#include "platform/flag_set.h"

enum TColorModel : uint8_t {
    clrUnknown,
    clrIndexed,
    clrGray,
    clrGrayAlpha,
    clrRGB,
    clrRGBA,
    clrBGR,   // the byte order of a 24-bit bitmap
    clrBGRA,  // the byte order of a 32-bit bitmap
    clrCMY,
    clrCMYK,
    clrCIELab,
    clrYCbCr,
    clrPhotoYCC,
};

enum TCompressionKind : uint8_t {
    ckUnknown,
    ckNone,
    ckRLE,
    ckPackBits,
    ckLZW,
    ckFaxGroup3,
    ckFaxHuffman,
    ckFaxGroup4,
    ckFaxHuffmanWord,
    ckDeflate,
    ckJPEG,
    ckOldJPEG,
    ckThunderscan,
    ckNeXT,
    ckIT8CTPAD,
    ckIT8LW,
    ckIT8MP,
    ckIT8BL,
    ckPixarFilm,
    ckPixarLog,
    ckKodakDCS,
    ckJBIG,
    ckPhotoCDHuffman,
};

enum TImageFlag : uint8_t {
    flTiled,
    flBigEndian,
    flMinIsWhite,
    flReversed,
    flUseGamma,
};

using TImageFlags = TFlagSet<TImageFlag>;

// Copying copies the three arrays along; Clear releases them and zeroes the rest.
struct TImageProperties {
    uint32_t FormatVersion = 0;
    TImageFlags Flags;
    int32_t PixelWidth = 0;
    int32_t PixelHeight = 0;
    TColorModel ColorModel = clrUnknown;
    uint8_t SampleBits = 0;
    uint8_t SampleCount = 0;
    uint8_t PixelBits = 0;  // stored by the readers, not derived
    TCompressionKind CompressionKind = ckUnknown;
    float GammaValue = 0;
    float XDensity = 0;  // dots per inch
    float YDensity = 0;
    bool IsInterlaced = false;
    bool HasAlphaChannel = false;
    uint32_t FirstDirOffset = 0;
    uint32_t PlaneLayout = 0;
    uint32_t RowCursor = 0;
    uint32_t TileCols = 0;
    uint32_t TileRows = 0;
    uint32_t LineBytes = 0;
    std::vector<uint32_t> StripRowCounts;
    std::vector<uint8_t> ChromaSubsampling;
    std::vector<uint8_t> JpegTableData;
    uint32_t JpegColourMode = 0;
    uint32_t JpegTableMode = 0;
    uint32_t StripCursor = 0;
    uint32_t StripTotal = 0;
    uint32_t PredictorKind = 0;
    bool IsOverview = false;
    uint8_t RotationFlag = 0;
    uint16_t FrameCount = 0;
    bool HasLocalPalette = false;
    bool RowsBottomUp = false;
    uint8_t ChannelCount = 0;
    uint8_t PngFilterMode = 0;

    void Clear() { *this = TImageProperties(); }
};
