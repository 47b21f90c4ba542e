/*
 * Runs the load sequence shared by the format readers and supplies helpers for their decoders.
 * LoadFromStream fixes the order, and derived readers fill in ReadHeader or CheckHeader and
 * LoadPixels. The header step leaves its findings in Props, which the progress area and the
 * decoder then rely on, and StreamOrigin lets the stream return to the picture's start between the
 * two steps. The other functions undo byte order and horizontal differences, enlarge chroma planes
 * in place, peek at streams and report progress or errors.
 */
#include "imaging/reader_base.h"

#include "imaging/srgb_conversion.h"

#include <algorithm>
#include <cmath>

#include "platform/messages.h"
#include "platform/streams.h"

ZV_DEFINE_GRAPHIC_CLASS(DOzeriduZoDezazov, TBitmap, &DOzeriduZoDezazov::ProbeStream)

DOzeriduZoDezazov::DOzeriduZoDezazov() : FColorMgr(std::make_unique<TColorManager>()) {}

DOzeriduZoDezazov::~DOzeriduZoDezazov() = default;

// The test is called through the class record, so no reader object is created; a class without a
// test answers false.
bool DOzeriduZoDezazov::ProbeFile(TGraphicClass readerClass, const std::string& fileName)
{
    TFileStream stream(fileName, TFileStream::fmOpenRead);
    return readerClass->ProbeStream != nullptr && readerClass->ProbeStream(stream);
}

bool DOzeriduZoDezazov::ProbeStream(TStream&)
{
    return false;
}

// Since this answers false, a reader that overrides neither this nor CheckHeader raises
// SInvalidImageFormat on every load.
bool DOzeriduZoDezazov::ReadHeader(TStream&, uint32_t)
{
    Props.Clear();
    Props.GammaValue = 1.0f;
    return false;
}

void DOzeriduZoDezazov::LoadFromStream(TStream& stream)
{
    // This must come before the header check, since it records the StreamOrigin that the stream is
    // put back to below.
    BeginLoad(stream);
    ReadingPart("header", [&] { CheckHeader(stream); });
    stream.SetPosition(StreamOrigin);
    // Asked for only after the header check, because the default area takes its width from Props.
    ProgressArea = FirstProgressArea();
    NotifyStarting(FirstStage());
    // The destructor announces the end on a normal return and also when decoding or the profile
    // conversion raises. It is set up after the starting notice, so a rejected header sends
    // neither.
    struct TEnding {
        DOzeriduZoDezazov& Self;
        ~TEnding() { Self.NotifyEnding(); }
    } ending{*this};
    ReadingPart("image data", [&] { LoadPixels(stream); });
    // Gray levels, palettes and pixels that reached the bitmap in another
    // model than the file's go through the profile now.
    ConvertBitmapToSRGB(*this, ColorMgr().UnusedSourceProfile());
}

void DOzeriduZoDezazov::CheckHeader(TStream& stream)
{
    if (!ReadHeader(stream, 0))
        RaiseLoadError(SInvalidImageFormat, {LoadErrorName()});
}

void DOzeriduZoDezazov::LoadPixels(TStream&) {}

void DOzeriduZoDezazov::Assign(const TGraphic& source)
{
    // Only another reader has Props to give; from a plain bitmap just the picture is taken and the
    // present Props stay.
    if (InheritsFrom(source.ClassType(), DOzeriduZoDezazov::StaticClass()))
        Props = static_cast<const DOzeriduZoDezazov&>(source).Props;
    TBitmap::Assign(source);
}

void DOzeriduZoDezazov::RaiseLoadError(const std::string& message)
{
    throw EInvalidGraphic(message);
}

void DOzeriduZoDezazov::RaiseLoadError(const char* format, std::initializer_list<std::string_view> args)
{
    throw EInvalidGraphic(FormatMessage(format, args));
}

void DOzeriduZoDezazov::SwapBytes16Array(uint16_t* values, size_t count)
{
    // The shifted value is wider than 16 bits and the cast drops the excess: 0x1234 gives
    // 0x123412, then 0x3412.
    for (size_t i = 0; i < count; ++i)
        values[i] = static_cast<uint16_t>((values[i] >> 8) | (values[i] << 8));
}

void DOzeriduZoDezazov::SwapBytes32Array(uint32_t* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        values[i] = SwapBytes32(values[i]);
}

uint32_t DOzeriduZoDezazov::SwapBytes32(uint32_t value)
{
    // Each byte is moved to its mirrored place and masked: 0x11223344 becomes 0x44332211.
    return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

template <int Samples>
void DOzeriduZoDezazov::UndoHorizontalDifference8(uint8_t* row, uint32_t count)
{
    // A running sum per sample kept in a register: each byte then waits on
    // its own channel's sum, not on the byte just stored.
    uint8_t sums[Samples];
    // The first pixel is stored as it is and starts the sums. The row must hold count + 1 pixels:
    // with one sample, count 2 and bytes 10, 5, 250, the result is 10, 15, 9, as 265 wraps to 9.
    std::copy_n(row, Samples, sums);
    for (size_t i = Samples; i <= static_cast<size_t>(count) * Samples; i += Samples)
        for (size_t s = 0; s < Samples; ++s)
            row[i + s] = sums[s] = static_cast<uint8_t>(sums[s] + row[i + s]);
}

template void DOzeriduZoDezazov::UndoHorizontalDifference8<1>(uint8_t*, uint32_t);
template void DOzeriduZoDezazov::UndoHorizontalDifference8<3>(uint8_t*, uint32_t);
template void DOzeriduZoDezazov::UndoHorizontalDifference8<4>(uint8_t*, uint32_t);

namespace {

// Both averages round halves up: 10 and 15 give 13.
inline uint8_t Average2(int a, int b) { return static_cast<uint8_t>((a + b + 1) / 2); }
inline uint8_t Average4(int a, int b, int c, int d) { return static_cast<uint8_t>((a + b + c + d + 2) / 4); }

// Source row r becomes row 2r with the columns doubled, right to left so that
// nothing is overwritten before it is read.
void UpsampleRowsHorizontally(int width, int height, int stride, uint8_t* plane)
{
    // Bottom row first, because row r lands on row 2r, which may still hold a source row until
    // that one has been moved. Row 0 is widened onto itself, which works because each step writes
    // at or to the right of what remains to be read.
    for (int r = height - 1; r >= 0; --r) {
        const uint8_t* source = plane + static_cast<ptrdiff_t>(r) * stride;
        uint8_t* target = plane + static_cast<ptrdiff_t>(2 * r) * stride;
        // The last column has no right neighbour and is simply repeated: 10, 20 becomes 10, 15,
        // 20, 20.
        const uint8_t last = source[width - 1];
        target[2 * width - 1] = last;
        target[2 * width - 2] = last;
        for (int i = width - 2; i >= 0; --i) {
            const uint8_t left = source[i];
            const uint8_t right = source[i + 1];
            target[2 * i + 1] = Average2(left, right);
            target[2 * i] = left;
        }
    }
}

// Odd rows between the doubled even rows; the last row repeats the one above.
void FillOddRows(int width, int height, int stride, uint8_t* plane)
{
    for (int k = 0; k + 1 < height; ++k) {
        const uint8_t* a = plane + static_cast<ptrdiff_t>(2 * k) * stride;
        const uint8_t* b = a + 2 * static_cast<ptrdiff_t>(stride);
        uint8_t* odd = plane + static_cast<ptrdiff_t>(2 * k + 1) * stride;
        for (int i = 0; i + 1 < width; ++i) {
            odd[2 * i] = Average2(a[2 * i], b[2 * i]);
            // Averages the four original samples around the point instead of neighbours that were
            // already rounded. With 10 and 20 above and 30 and 40 below, the pair written is 20,
            // 25.
            odd[2 * i + 1] = Average4(a[2 * i], a[2 * i + 2], b[2 * i], b[2 * i + 2]);
        }
        odd[2 * width - 2] = Average2(a[2 * width - 2], b[2 * width - 2]);
        odd[2 * width - 1] = Average2(a[2 * width - 1], b[2 * width - 1]);
    }
    // With a height of 1 the loop above does not run, and this copies row 0 to row 1.
    const uint8_t* secondLast = plane + static_cast<ptrdiff_t>(2 * height - 2) * stride;
    std::copy(secondLast, secondLast + 2 * width, plane + static_cast<ptrdiff_t>(2 * height - 1) * stride);
}

}  // namespace

// The samples start in the top left corner of the plane, which must already have room for the
// result: 2 * height rows, and a stride of at least 2 * width.
void DOzeriduZoDezazov::UpsampleChroma2x(int width, int height, int stride, uint8_t* plane)
{
    if (width <= 0 || height <= 0)
        return;
    UpsampleRowsHorizontally(width, height, stride, plane);
    FillOddRows(width, height, stride, plane);
}

bool DOzeriduZoDezazov::PeekBytes(TStream& stream, int64_t moreThan, uint8_t* bytes, size_t count)
{
    // The position is put back whether or not enough bytes were there, so several tests can read
    // the same start one after another.
    const int64_t start = stream.Position();
    const bool enough = stream.Remaining() > moreThan && stream.Read(bytes, count) == count;
    stream.SetPosition(start);
    return enough;
}

void DOzeriduZoDezazov::BeginLoad(TStream& stream)
{
    ReleaseImage();
    StreamOrigin = static_cast<uint32_t>(stream.Position());
    // A plain pointer to the caller's stream, usable only as long as that stream exists.
    SourceStream = &stream;
}

void DOzeriduZoDezazov::NotifyStarting(const char* message)
{
    Progress(psStarting, 0, false, ProgressArea, message);
}

void DOzeriduZoDezazov::NotifyRowDone(int row, int height)
{
    // The area moves after the notice, so the notice carries the row just finished. The percentage
    // is rounded: row 2 of 3 reports 67.
    Progress(psRunning, static_cast<uint8_t>(MulDivRound(row, 100, height)), true, ProgressArea, "");
    ++ProgressArea.Top;
    ++ProgressArea.Bottom;
}

void DOzeriduZoDezazov::NotifyEnding()
{
    Progress(psEnding, 0, false, ProgressArea, "");
}

void DOzeriduZoDezazov::CheckImageFits(uint64_t availableBytes, uint64_t minimumBytes, int64_t width,
                                       int64_t height, const char* formatName)
{
    // Exactly the minimum is enough; only fewer bytes raise.
    if (availableBytes < minimumBytes)
        RaiseLoadError(SImageTooLarge, {std::to_string(width), std::to_string(height), formatName});
}

int MulDivRound(int64_t a, int64_t b, int64_t c)
{
    // A zero divisor gives -1 instead of dividing.
    if (c == 0)
        return -1;
    // Halves round away from zero: 1 * 100 / 8 is 12.5 and gives 13.
    return static_cast<int>(std::llround(static_cast<double>(a) * static_cast<double>(b) / static_cast<double>(c)));
}
