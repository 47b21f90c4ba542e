/*
 * Recognises Photo-CD files by their marks, reports size and rotation, and loads the 768 x 512
 * image. CheckHeader fills Props through ReadHeader, and the rotation it finds there steers the
 * later steps. LoadPixels then reads the planes, brings both chroma planes to full resolution and
 * converts row by row to BGR, straight into the bitmap or by way of a row buffer when the picture
 * is turned. A file that ends early still gives the rows it holds, followed by a warning.
 */
#include "readers/pcd_graphic.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/endian_bytes.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "readers/pcd_base_planes.h"
#include "readers/pcd_photo_ycc.h"

ZV_DEFINE_GRAPHIC_CLASS(TPCDGraphic, DOzeriduZoDezazov, &TPCDGraphic::ProbeStream)

namespace {

constexpr const char* FormatName = "PCD";
constexpr const char* SDamagedPCD =
    "The Photo-CD file is damaged or cut short: the parts of the image it does not hold are left white.";
constexpr const char* SOverviewNotRead =
    "Cannot load image. This is a Photo-CD overview file, which holds only thumbnails of other images; "
    "load the image's own PCD file instead.";

constexpr size_t SectorSize = 2048;
constexpr size_t HeaderSize = 3 * SectorSize;
// Just enough to reach the end of the second mark: "PCD" at offset 2048 ends at byte 2051.
constexpr size_t ProbeSize = SectorSize + 3;
constexpr size_t RotationOffset = 3586;
constexpr size_t FrameCountOffset = 10;
constexpr int64_t BaseImageOffset = 96 * SectorSize;
constexpr uint32_t BaseResolution = 2;
constexpr uint32_t LargestResolution = 5;
constexpr int SmallestWidth = 192;
constexpr int SmallestHeight = 128;
constexpr int BaseWidth = TPCDBasePlanes::Width;
constexpr int BaseHeight = TPCDBasePlanes::Height;

enum TRotation : uint8_t { rtNone = 0, rtQuarterLeft = 1, rtHalf = 2, rtQuarterRight = 3 };

// The length test comes first, so a buffer shorter than offset plus mark gives false instead of a
// read past its end.
bool HasMarkAt(const uint8_t* bytes, size_t size, size_t offset, const char* mark)
{
    const size_t length = std::strlen(mark);
    return offset + length <= size && std::memcmp(bytes + offset, mark, length) == 0;
}

bool IsOverview(const uint8_t* bytes, size_t size)
{
    return HasMarkAt(bytes, size, 0, "PCD_OPA");
}

bool HasPhotoCDMark(const uint8_t* bytes, size_t size)
{
    return IsOverview(bytes, size) || HasMarkAt(bytes, size, SectorSize, "PCD");
}

bool IsQuarterTurn(uint8_t rotation)
{
    return rotation == rtQuarterLeft || rotation == rtQuarterRight;
}

struct TTurnedPixel {
    int Column;
    int Row;
};

// Where pixel J of stored row I lands in the turned bitmap.
TTurnedPixel TurnedPixel(uint8_t rotation, int i, int j)
{
    // Turning left, pixel 767 of row 0 lands at column 0, row 0, and pixel 0 at column 0, row 767.
    // Turning right, pixel 0 of row 0 lands at column 511, row 0. The constants are the stored
    // sides, so the result fits the bitmap size TransferRows sets.
    switch (rotation) {
    case rtQuarterLeft:
        return {i, BaseWidth - 1 - j};
    case rtQuarterRight:
        return {BaseHeight - 1 - i, j};
    case rtHalf:
        return {BaseWidth - 1 - j, BaseHeight - 1 - i};
    default:
        return {j, i};
    }
}

}  // namespace

TPCDGraphic::TPCDGraphic() = default;
TPCDGraphic::~TPCDGraphic() = default;

bool TPCDGraphic::ProbeStream(TStream& stream)
{
    uint8_t bytes[ProbeSize] = {};
    return PeekBytes(stream, static_cast<int64_t>(HeaderSize), bytes, sizeof bytes) &&
           HasPhotoCDMark(bytes, sizeof bytes);
}

bool TPCDGraphic::ReadHeader(TStream& stream, uint32_t imageIndex)
{
    DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    std::vector<uint8_t> bytes(HeaderSize);
    // Shrinking to the bytes really read lets the mark tests and field reads below see where a
    // short file ends.
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    if (!HasPhotoCDMark(bytes.data(), bytes.size()))
        return false;
    const TEndianBytes fields(bytes.data(), bytes.size(), true);
    Props.IsOverview = IsOverview(bytes.data(), bytes.size());
    // The mask keeps the value within TRotation's 0 to 3; a file too short to hold the field
    // counts as not turned.
    Props.RotationFlag = fields.Read8(RotationOffset).value_or(0) & 3;
    Props.FrameCount = fields.Read16(FrameCountOffset).value_or(0);
    // Capping the index bounds the shifts below: index 3 gives 1536 x 1024, and 5 or more gives
    // 6144 x 4096.
    const uint32_t resolution = Props.IsOverview ? 0 : std::min(imageIndex, LargestResolution);
    Props.PixelWidth = SmallestWidth << resolution;
    Props.PixelHeight = SmallestHeight << resolution;
    if (IsQuarterTurn(Props.RotationFlag))
        std::swap(Props.PixelWidth, Props.PixelHeight);
    Props.ColorModel = clrPhotoYCC;
    Props.SampleBits = 8;
    Props.SampleCount = 3;
    Props.PixelBits = 24;
    Props.CompressionKind = resolution <= BaseResolution ? ckNone : ckPhotoCDHuffman;
    return true;
}

void TPCDGraphic::ReportRowPairRead(int row)
{
    // Row counts stored rows out of 512, so the pair starting at row 256 reports 50 percent.
    Progress(psRunning, static_cast<uint8_t>(MulDivRound(row, 100, BaseHeight)), false, ProgressArea, "");
}

void TPCDGraphic::UpsampleChroma(TPCDBasePlanes& planes)
{
    Progress(psRunning, 80, false, ProgressArea, "");
    planes.UpsampleChroma(1);
    Progress(psRunning, 100, false, ProgressArea, "");
    planes.UpsampleChroma(2);
}

void TPCDGraphic::StoreTurnedRow(int i, const uint8_t* row)
{
    // In a quarter turn a stored row becomes a bitmap column, so the target scan line has to be
    // looked up for each pixel.
    for (int j = 0; j < BaseWidth; ++j) {
        const TTurnedPixel to = TurnedPixel(Props.RotationFlag, i, j);
        std::memcpy(ScanLine(to.Row) + 3 * static_cast<size_t>(to.Column), row + 3 * static_cast<size_t>(j), 3);
    }
}

// Rows the file does not hold stay as the new bitmap has them: white.
void TPCDGraphic::TransferRows(const TPCDBasePlanes& planes)
{
    const bool turned = Props.RotationFlag != rtNone;
    // A quarter turn makes the bitmap 512 wide and 768 high, and the progress area has to follow
    // the new width.
    if (IsQuarterTurn(Props.RotationFlag)) {
        SetSize(BaseHeight, BaseWidth);
        ProgressArea.Right = BaseHeight;
    } else {
        SetSize(BaseWidth, BaseHeight);
    }
    // Without a turn the buffer stays empty and rows are converted in place in the bitmap.
    std::vector<uint8_t> turnedRow(turned ? 3 * static_cast<size_t>(BaseWidth) : 0);
    for (int i = 0; i < planes.RowsHeld(); ++i) {
        uint8_t* target = turned ? turnedRow.data() : ScanLine(i);
        const TPCDRow row = planes.Row(i);
        PhotoYCC::ToBGR(row.Luma, row.Chroma1, row.Chroma2, target, BaseWidth);
        if (turned)
            StoreTurnedRow(i, target);
        NotifyRowDone(i, BaseHeight);
    }
}

void TPCDGraphic::CheckHeader(TStream& stream)
{
    if (!ReadHeader(stream, BaseResolution))
        RaiseLoadError(SInvalidImageFormat, {FormatName});
    // Overview files hold thumbnails in a layout of their own; reading them
    // as a Base image would show garbage.
    if (Props.IsOverview)
        RaiseLoadError(SOverviewNotRead);
}

void TPCDGraphic::LoadPixels(TStream& stream)
{
    // ReadHeader has swapped these for a quarter turn; the planes are read as stored, and
    // TransferRows chooses the turned size itself.
    Props.PixelWidth = BaseWidth;
    Props.PixelHeight = BaseHeight;
    // The offset counts from where the image starts in the stream, which need not be position 0.
    stream.SetPosition(StreamOrigin + BaseImageOffset);
    // Must be set before any row is written, as the rows are stored with three bytes per pixel.
    SetPixelFormat(pf24bit);
    NotifyEnding();
    NotifyStarting(SLoadingData);
    TPCDBasePlanes planes(stream, [this](int row) { ReportRowPairRead(row); });
    NotifyEnding();
    NotifyStarting(SUpsampling);
    UpsampleChroma(planes);
    NotifyEnding();
    NotifyStarting(STransfering);
    TransferRows(planes);
    if (planes.RowsHeld() < BaseHeight)
        ShowWarning(SDamagedPCD);
}
