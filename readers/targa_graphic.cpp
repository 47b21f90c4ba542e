/*
 * Recognises Targa images and loads them, raw or run-length packed. LoadPixels goes through the
 * file in order: header, identification field, colour map, pixels; each step starts where the one
 * before left the stream. Raw rows are read singly and can be handed over top to bottom, while
 * packed data is decoded whole before its rows are placed. Both ways end in PlaceRow, which undoes
 * mirroring and lays alpha over white. PrepareBitmap takes the pixel layout from Props, so
 * ReadHeader must have run first.
 */
#include "readers/targa_graphic.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <cstring>
#include <vector>

#include "codecs/targa_rle_decoder.h"
#include "platform/conversion_notes.h"
#include "platform/alpha_blend.h"
#include "platform/streams.h"
#include "readers/alpha_over_white.h"
#include "readers/targa_colour_map.h"
#include "readers/targa_header.h"
#include "imaging/damaged_areas.h"
#include "imaging/row_outlet.h"
#include "imaging/rows_from_the_end.h"

ZV_DEFINE_GRAPHIC_CLASS(TTargaGraphic, DOzeriduZoDezazov, &TTargaGraphic::ProbeStream)

namespace {

constexpr const char* ShortName = "TGA";
constexpr const char* SDamagedTarga =
    "The TGA file is damaged or cut short: the parts of the image it does not hold are left white.";
// The longest run-length packet, in pixels.
constexpr uint64_t MaxPacketPixels = 128;
constexpr const char* STooManyPackedPixels =
    "Cannot load image. Run-length TGA images of %s x %s pixels (more than 2147483647) are not supported.";
constexpr uint16_t AlphaBit16 = 0x8000;
constexpr uint16_t White15 = 0x7FFF;

std::array<uint8_t, TTargaHeader::Size> ReadHeaderBytes(TStream& stream)
{
    std::array<uint8_t, TTargaHeader::Size> bytes{};
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// What a pixel depth means to the colour manager; a SampleCount of 0 stands for a depth that is
// not known here.
struct TPixelLayout {
    TColorModel Model;
    uint8_t SampleBits;
    uint8_t SampleCount;
};

TPixelLayout LayoutOf(const TTargaHeader& header)
{
    switch (header.PixelDepth) {
    case 8:
        return {header.IsGray() ? clrGray : clrIndexed, 8, 1};
    case 15:
        // The sixteenth bit is not counted as a sample, so 15-bit and 16-bit colour both end up
        // with 3 * 5 = 15 PixelBits.
        return {clrRGB, 5, 3};
    case 16:
        // Gray with alpha is stored in two bytes but shown as one: PlaceRow blends the alpha away,
        // so the bitmap needs a single 8-bit sample.
        return header.GrayWithAlpha() ? TPixelLayout{clrGray, 8, 1} : TPixelLayout{clrRGB, 5, 3};
    case 24:
        return {clrRGB, 8, 3};
    case 32:
        return {clrRGBA, 8, 4};
    default:
        return {clrUnknown, 8, 0};
    }
}

// Swaps whole pixels from both ends inwards, so the bytes within a pixel keep their order. The
// middle pixel of an odd count stays, and counts of 0 and 1 change nothing.
void ReversePixels(uint8_t* pixels, int count, size_t pixelBytes)
{
    for (int left = 0, right = count - 1; left < right; ++left, --right)
        std::swap_ranges(pixels + left * pixelBytes, pixels + (left + 1) * pixelBytes, pixels + right * pixelBytes);
}

// Gray and alpha byte pairs to gray over white.
void LayGrayAlphaOverWhite(const uint8_t* pairs, int count, uint8_t* gray)
{
    uint8_t lowest = 255;
    for (int i = 0; i < count; ++i) {
        lowest = std::min(lowest, pairs[2 * i + 1]);
        gray[i] = Blend(pairs[2 * i], 255, pairs[2 * i + 1]);
    }
    NoteCoverage(lowest);
}

// 16-bit pixels whose alpha bit is clear are white.
void WhitenClearPixels16(uint8_t* pixels, int count)
{
    for (int i = 0; i < count; ++i) {
        uint8_t* pixel = pixels + 2 * i;
        // The low byte comes first. White is written back as FF 7F, with the alpha bit still
        // clear.
        const uint16_t value = static_cast<uint16_t>(pixel[0] | pixel[1] << 8);
        if ((value & AlphaBit16) == 0) {
            pixel[0] = White15 & 0xFF;
            pixel[1] = White15 >> 8;
        }
    }
}

}  // namespace

bool TTargaGraphic::ProbeStream(TStream& stream)
{
    std::array<uint8_t, TTargaHeader::Size> bytes{};
    return PeekBytes(stream, static_cast<int64_t>(bytes.size()), bytes.data(), bytes.size()) &&
           TTargaHeader::Parse(bytes).Plausible();
}

bool TTargaGraphic::ReadHeader(TStream& stream, uint32_t imageIndex)
{
    DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    std::array<uint8_t, TTargaHeader::Size> bytes{};
    stream.Read(bytes.data(), bytes.size());
    const TTargaHeader header = TTargaHeader::Parse(bytes);
    const TPixelLayout layout = LayoutOf(header);
    Props.ColorModel = layout.Model;
    Props.SampleBits = layout.SampleBits;
    Props.SampleCount = layout.SampleCount;
    Props.PixelBits = static_cast<uint8_t>(layout.SampleBits * layout.SampleCount);
    Props.PixelWidth = header.Width;
    Props.PixelHeight = header.Height;
    Props.CompressionKind = header.IsRunLength() ? ckRLE : ckNone;
    return true;
}

void TTargaGraphic::PrepareBitmap(TStream& stream, const TTargaHeader& header)
{
    // The target keeps the stored sample size and count, with blue first as Targa stores it; this
    // is what lets PlaceRow copy colour rows byte for byte.
    TColorManager& colours = ColorMgr();
    colours.SetSourceSampleCount(Props.SampleCount);
    colours.SetTargetSampleCount(Props.SampleCount);
    colours.SetSourceModel(Props.ColorModel);
    colours.SourceFlags = {};
    colours.SetTargetModel(clrBGR);
    colours.SetSourceSampleBits(Props.SampleBits);
    colours.SetTargetSampleBits(Props.SampleBits);
    SetPixelFormat(colours.PixelFormatFor(1));

    // A gray image that carries a colour map all the same is shown gray.
    if (header.HasColorMap()) {
        // The map is read for gray images as well, though its colours go unused: the pixels begin
        // only behind it.
        const TPalette palette = ReadTargaColourMap(stream, header, colours);
        if (!header.IsGray() && !palette.empty())
            SetPalette(palette);
    }
    if (header.IsGray())
        SetPalette(colours.MakeGrayPalette(false));
    // Checked last, when the stream stands at the pixels and Remaining no longer counts the colour
    // map.
    CheckDataFits(stream, header);
}

// A header cannot make the reader allocate more than the file could fill:
// packed rows need one packet per 128 pixels, all others (also those of
// image types without pixel data) every pixel.
void TTargaGraphic::CheckDataFits(TStream& stream, const TTargaHeader& header)
{
    // Taken in 64 bits, as 65535 x 65535 does not fit in 32.
    const uint64_t pixels = uint64_t{header.Width} * header.Height;
    // The packed data is decoded as one, and the decoder counts in 32 bits.
    if (header.IsRunLength() && pixels > uint64_t{INT32_MAX})
        RaiseLoadError(STooManyPackedPixels, {std::to_string(header.Width), std::to_string(header.Height)});
    // The packet count is rounded up: 1000 x 1000 pixels of 3 bytes need 7813 packets of 4 bytes,
    // 31252 bytes in all, against 3000000 when raw.
    const uint64_t minimum = header.IsRunLength()
                                 ? (pixels + MaxPacketPixels - 1) / MaxPacketPixels * (1 + header.PixelBytes())
                                 : pixels * header.PixelBytes();
    CheckImageFits(static_cast<uint64_t>(stream.Remaining()), minimum, header.Width, header.Height, ShortName);
}

// In a bottom-up file of height 10, stored row 0 goes to bitmap row 9; in a top-down file it stays
// row 0.
int TTargaGraphic::TargetRow(int storedRow, const TTargaHeader& header) const
{
    return header.TopDown() ? storedRow : header.Height - 1 - storedRow;
}

// A stored row into its row of the bitmap: mirrored when stored right to
// left, and with what its alpha leaves uncovered white.
void TTargaGraphic::PlaceRow(int storedRow, const TTargaHeader& header, uint8_t* stored, uint8_t* target)
{
    // Mirroring works inside Stored, so the caller must pass a buffer that may be changed.
    const size_t pixelBytes = header.PixelBytes();
    if (header.RightToLeft())
        ReversePixels(stored, header.Width, pixelBytes);
    // Two stored bytes become one here; a plain copy would write twice the width into an 8-bit
    // row.
    if (header.GrayWithAlpha())
        LayGrayAlphaOverWhite(stored, header.Width, target);
    else
        std::memcpy(target, stored, header.Width * pixelBytes);
    // The alpha steps work on Target and so have to follow the copy.
    if (header.PixelDepth == 32)
        LayBGRAOverWhite(target, header.Width);
    if (header.HasAlphaBit())
        WhitenClearPixels16(target, header.Width);
    NotifyRowDone(storedRow, header.Height);
}

// In the order stored: top-down files hand each row over as it comes.
void TTargaGraphic::ReadRawRows(TStream& stream, const TTargaHeader& header, TRowOutlet& outlet)
{
    // A bottom-up file holds the top row last, so handing over from the top needs the other
    // reading order. When the bitmap is kept whole, the order does not matter, as TargetRow finds
    // the place of each row.
    if (outlet.HandsRowsOver() && !header.TopDown())
        return ReadRawRowsFromTheEnd(stream, header, outlet);
    std::vector<uint8_t> row(header.Width * header.PixelBytes());
    for (int r = 0; r < header.Height; ++r) {
        stream.ReadBuffer(row.data(), row.size());
        PlaceRow(r, header, row.data(), outlet.Row(TargetRow(r, header)));
        outlet.RowDone();
    }
}

// Bottom-up rows handed over top to bottom, read from the end.
void TTargaGraphic::ReadRawRowsFromTheEnd(TStream& stream, const TTargaHeader& header, TRowOutlet& outlet)
{
    // The callback receives stored row numbers from the last one down, which TargetRow turns into
    // 0, 1, 2 and so on.
    ReadStoredRowsFromTheEnd(stream, header.Width * header.PixelBytes(), header.Height, [&](int row, uint8_t* bytes) {
        PlaceRow(row, header, bytes, outlet.Row(TargetRow(row, header)));
        outlet.RowDone();
    });
}

// A packet may run on into the next row, as writers store them and other
// readers take them, so the packed data is decoded as one; a file cut short
// leaves the pixels it does not reach.
void TTargaGraphic::ReadRunLengthRows(TStream& stream, const TTargaHeader& header, TDamagedAreas& damage)
{
    const size_t pixelBytes = header.PixelBytes();
    const size_t rowBytes = header.Width * pixelBytes;
    // The length of the packed data is not taken from the header, so everything up to the end of
    // the stream is read; the pixel count given to the decoder sets the limit.
    std::vector<uint8_t> packed(static_cast<size_t>(stream.Remaining()));
    packed.resize(stream.Read(packed.data(), packed.size()));
    std::vector<uint8_t> stored(rowBytes * header.Height);
    const uint8_t* source = packed.data();
    uint8_t* dest = stored.data();
    // CheckDataFits has already kept the number of pixels within INT32_MAX, so this product fits
    // in an int.
    TTargaRLEDecoder(header.PixelDepth)
        .DecodeBlock(source, dest, static_cast<int32_t>(packed.size()), header.Width * header.Height);
    // The decoder advances dest as it writes, so the distance is what it produced; a partly
    // written pixel is not counted.
    const size_t decodedPixels = static_cast<size_t>(dest - stored.data()) / pixelBytes;
    for (int r = 0; r < header.Height; ++r) {
        const size_t rowStart = size_t(r) * header.Width;
        // The clamp gives each row its share. With a width of 100 and 250 decoded pixels, rows 0
        // and 1 have 100, row 2 has 50 and row 3 has none.
        const int pixels = static_cast<int>(std::clamp(decodedPixels, rowStart, rowStart + header.Width) - rowStart);
        PlaceRow(r, header, stored.data() + r * rowBytes, ScanLine(TargetRow(r, header)));
        const int row = TargetRow(r, header);
        // PlaceRow has mirrored a right-to-left row, so its gap is on the left: with 50 of 100
        // pixels decoded, columns 0 to 49 are missing.
        damage.Add(header.RightToLeft() ? TRect{0, row, header.Width - pixels, row + 1}
                                        : TRect{pixels, row, header.Width, row + 1});
    }
}

void TTargaGraphic::LoadPixels(TStream& stream)
{
    TTargaHeader header;
    ReadingPart("header", [&] { header = TTargaHeader::Parse(ReadHeaderBytes(stream)); });
    stream.Seek(header.IDLength, soCurrent);
    ReadingPart("colour map", [&] { PrepareBitmap(stream, header); });
    // Packed images are written through ScanLine into the whole bitmap, so their outlet gets no
    // sink to hand rows to.
    TRowOutlet outlet(*this, header.IsRaw() ? RowSink : nullptr);
    outlet.SetSize(header.Width, header.Height);
    NotifyEnding();
    NotifyStarting(STransfering);

    TDamagedAreas damage(SDamagedTarga);
    if (header.IsRaw())
        ReadRawRows(stream, header, outlet);
    else if (header.IsRunLength())
        ReadRunLengthRows(stream, header, damage);
    // Areas are added only by ReadRunLengthRows; for raw images the list is still empty here.
    damage.Report(*this);
}
