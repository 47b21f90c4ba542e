/*
 * Keeps a picture in one bottom-up buffer, whose size, format and row length change together in
 * Reallocate. Resizing keeps pixels there, while a format change unpacks the old rows to blue,
 * green, red, alpha and packs them again. ScanLine turns a top-down row number into an address and
 * is the range check that the row methods lean on. Drawing hands the rows to a canvas through
 * TBitmapPixels, which also applies the transparent colour.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "formats/bitmap/bitmap_file.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/memory_budget.h"
#include "platform/messages.h"

ZV_DEFINE_GRAPHIC_CLASS(TBitmap, TGraphic, nullptr)

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

namespace {

// Fills pixels Left to Right of a row with white (the palette entry nearest
// to white for the indexed formats).
void FillWhite(TPixelFormat format, const TPalette& palette, uint8_t* row, int left, int right)
{
    const int bits = BitsPerPixel(format);
    if (!IsIndexed(format)) {
        const size_t bytesPerPixel = static_cast<size_t>(bits) / 8;
        std::memset(row + left * bytesPerPixel, 0xFF, static_cast<size_t>(right - left) * bytesPerPixel);
        // White in 15 bits is 0x7FFF, stored as FF 7F, so the high byte of each pixel loses its
        // top bit.
        if (format == pf15bit)
            for (int x = left; x < right; ++x)
                row[2 * x + 1] = 0x7F;
        return;
    }
    // The search is limited to the entries that an index of this depth can name: 2, 16 or 256.
    FillPackedIndex(row, left, right, bits, NearestPaletteIndex(palette, 255, 255, 255, size_t{1} << bits));
}

// A new row: white pixels and zero filler bytes at the end.
void FillNewRow(TPixelFormat format, const TPalette& palette, uint8_t* row, int width, size_t rowSize)
{
    // Rounded up to whole bytes: 5 pixels of 24 bits take 15 bytes, leaving 1 filler byte in a row
    // of 16.
    const size_t pixelBytes = (static_cast<size_t>(width) * BitsPerPixel(format) + 7) / 8;
    std::memset(row + pixelBytes, 0, rowSize - pixelBytes);
    FillWhite(format, palette, row, 0, width);
}

// Copies the first Count pixels of a stored row.
void CopyPixels(TPixelFormat format, const uint8_t* from, uint8_t* to, int count)
{
    const int bits = BitsPerPixel(format);
    // Whole bytes are copied at once and the rest pixel by pixel, so that the white pixels sharing
    // the last byte survive. For 10 pixels of 1 bit, one byte is copied and the loop sets pixels 8
    // and 9.
    const size_t wholeBytes = static_cast<size_t>(count) * bits / 8;
    std::memcpy(to, from, wholeBytes);
    for (int x = static_cast<int>(wholeBytes * 8 / bits); x < count; ++x)
        SetPackedIndex(to, x, bits, GetPackedIndex(from, x, bits));
}

}  // namespace

void TBitmap::CheckSizeFits(int width, int height, TPixelFormat format)
{
    if (width < 0 || height < 0)
        throw EInvalidGraphic(SInvalidBitmap);
    // Dividing the limit avoids a product that could overflow. For 30000 x 25000 at 24 bits a row
    // takes 90000 bytes, more than the 85899 that the limit allows each row, so the size is
    // refused.
    if (width > 0 && height > 0 && RowSizeFor(format, width) > MaxBitmapBytes / static_cast<size_t>(height))
        throw EOutOfMemory(FormatMessage(SBitmapTooLarge, {std::to_string(width), std::to_string(height)}));
    // The picture must also fit in what this process may still use: past that
    // the out-of-memory killer ends the whole run instead of one file failing.
    CheckMemoryFor(uint64_t{RowSizeFor(format, width)} * static_cast<uint64_t>(height));
}

void TBitmap::Reallocate(int width, int height, TPixelFormat format)
{
    CheckSizeFits(width, height, format);
    const size_t rowSize = RowSizeFor(format, width);
    // A size with one side zero is still recorded below, so a width set first is there when the
    // height follows.
    if (width == 0 || height == 0) {
        FBits = {};
    } else {
        TPixelBuffer bits;
        try {
            bits = TPixelBuffer(rowSize * static_cast<size_t>(height));
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory(FormatMessage(SBitmapTooLarge, {std::to_string(width), std::to_string(height)}));
        }
        // The fields still describe the old picture until the new buffer is full, which lets
        // ScanLine read the rows to keep. A failed allocation likewise leaves the bitmap as it
        // was.
        const int keptRows = std::min(height, FHeight);
        const int keptColumns = std::min(width, FWidth);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = bits.data() + static_cast<size_t>(height - 1 - y) * rowSize;
            FillNewRow(format, FPalette, row, width, rowSize);
            if (y < keptRows && keptColumns > 0 && format == FPixelFormat)
                CopyPixels(format, ScanLine(y), row, keptColumns);
        }
        FBits = std::move(bits);
    }
    FWidth = width;
    FHeight = height;
    FPixelFormat = format;
    FRowSize = rowSize;
}

void TBitmap::SetSize(int width, int height)
{
    if (width != FWidth || height != FHeight)
        Reallocate(width, height, FPixelFormat);
}

void TBitmap::ReleaseImage()
{
    FBits = {};
    FWidth = FHeight = 0;
    FRowSize = 0;
    FPalette.clear();
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format == pfCustom)
        throw EInvalidGraphic(SInvalidPixelFormat);
    if (format == FPixelFormat)
        return;
    // Any change of format resets this, even one to 32 bits, so SetAlphaFormat has to come after
    // SetPixelFormat.
    FAlphaFormat = afIgnored;
    // An indexed format needs its palette before Reallocate, which looks up white in it.
    if (IsIndexed(format) && FPalette.empty())
        FPalette = DefaultPalette(format);
    if (Empty()) {
        Reallocate(FWidth, FHeight, format);
        return;
    }
    // Convert through blue-green-red rows.
    std::vector<TBGRA> pixels(static_cast<size_t>(FWidth));
    const TPixelBuffer old = std::move(FBits);
    const TPixelFormat oldFormat = FPixelFormat;
    const size_t oldRowSize = FRowSize;
    const TPalette oldPalette = FPalette;
    // The pixels have moved to the local buffer, so the size is zeroed to stop Reallocate from
    // copying rows out of the emptied one. Width and height are then recovered from the local
    // buffers.
    FHeight = FWidth = 0;
    const int width = static_cast<int>(pixels.size());
    const int height = static_cast<int>(old.size() / oldRowSize);
    Reallocate(width, height, format);
    // One packer serves all rows, so its set-up is done once per conversion.
    TRowPacker packer(format, FPalette);
    for (int y = 0; y < height; ++y) {
        UnpackRow(oldFormat, oldPalette, old.data() + static_cast<size_t>(height - 1 - y) * oldRowSize, width,
                  pixels.data());
        packer.Pack(pixels.data(), width, ScanLine(y));
    }
}

uint8_t* TBitmap::ScanLine(int y)
{
    return const_cast<uint8_t*>(static_cast<const TBitmap*>(this)->ScanLine(y));
}

const uint8_t* TBitmap::ScanLine(int y) const
{
    if (y < 0 || y >= FHeight || FWidth == 0)
        throw EInvalidGraphic(SScanLineOutOfRange);
    // With 3 rows of 304 bytes, row 0 starts at offset 608 and row 2 at offset 0.
    return FBits.data() + static_cast<size_t>(FHeight - 1 - y) * FRowSize;
}

// Pixel indexes are not adjusted, so the pixels of an indexed bitmap take on the new colours.
void TBitmap::SetPalette(const TPalette& palette)
{
    FPalette.assign(palette.begin(), palette.begin() + static_cast<ptrdiff_t>(std::min(palette.size(), MaxPaletteEntries)));
}

TColor TBitmap::TransparentColor() const
{
    // An empty bitmap has no bottom-left pixel to read, so the stored colour answers for it.
    if (FTransparentMode == tmFixed || Empty())
        return FTransparentColor;
    return PixelColor(0, FHeight - 1);
}

void TBitmap::SetTransparentColor(TColor color)
{
    // Only the three colour bytes are kept, since the key is compared with colours built from
    // pixels.
    FTransparentColor = color & 0xFFFFFF;
    FTransparentMode = tmFixed;
}

void TBitmap::WhitenPixels(int y, int left)
{
    // Left is clamped, so a value past the width paints nothing, but a row out of range still
    // raises.
    FillWhite(FPixelFormat, FPalette, ScanLine(y), std::clamp(left, 0, FWidth), FWidth);
}

TColor TBitmap::PixelColor(int x, int y) const
{
    // A whole row is unpacked for one pixel, so loops over many pixels do better with ReadRowBGRA.
    // An x outside the row raises std::out_of_range.
    std::vector<TBGRA> row(static_cast<size_t>(FWidth));
    ReadRowBGRA(y, row.data());
    const TBGRA& p = row.at(static_cast<size_t>(x));
    return RGBColor(p.R, p.G, p.B);
}

void TBitmap::SetAlphaFormat(TAlphaFormat format)
{
    if (format == afDefined && FPixelFormat != pf32bit)
        throw EInvalidGraphic(SInvalidPixelFormat);
    FAlphaFormat = format;
}

void TBitmap::ClearToTransparent()
{
    if (!HasAlpha())
        throw EInvalidGraphic(SInvalidPixelFormat);
    for (int y = 0; y < FHeight; ++y)
        std::memset(ScanLine(y), 0, static_cast<size_t>(FWidth) * 4);
}

void TBitmap::ReadRowBGRA(int y, TBGRA* out) const
{
    if (HasAlpha())
        std::memcpy(out, ScanLine(y), static_cast<size_t>(FWidth) * sizeof(TBGRA));
    else
        UnpackRow(FPixelFormat, FPalette, ScanLine(y), FWidth, out);
}

void TBitmap::WriteRowBGRA(int y, const TBGRA* in)
{
    TRowPacker(FPixelFormat, FPalette).Pack(in, FWidth, ScanLine(y));
}

TCanvas& TBitmap::Canvas()
{
    // Made on first use and kept, so what ShowedThrough reports adds up over all drawing on this
    // bitmap.
    if (!FCanvas)
        FCanvas = std::make_unique<TCanvas>(*this);
    return *FCanvas;
}

void TBitmap::LoadFromStream(TStream& stream)
{
    ReadBitmapFile(stream, *this, BitmapFileRowSink);
}

void TBitmap::SaveToStream(TStream& stream)
{
    WriteBitmapFile(stream, *this);
}

void TBitmap::CopyBitmap(const TBitmap& source)
{
    // Writers copy the picture they are given: a second picture's worth.
    CheckMemoryFor(source.FBits.size());
    FBits = source.FBits.Clone();
    FWidth = source.FWidth;
    FHeight = source.FHeight;
    FPixelFormat = source.FPixelFormat;
    FRowSize = source.FRowSize;
    FPalette = source.FPalette;
    FTransparentMode = source.FTransparentMode;
    FTransparentColor = source.FTransparentColor;
    FAlphaFormat = source.FAlphaFormat;
    SetTransparent(source.Transparent());
}

void TBitmap::Assign(const TGraphic& source)
{
    // Without this, the copy would work on its own source.
    if (&source == this)
        return;
    if (InheritsFrom(source.ClassType(), TBitmap::StaticClass())) {
        CopyBitmap(static_cast<const TBitmap&>(source));
        return;
    }
    // Any other picture is drawn onto a white bitmap of its size.
    ReleaseImage();
    // The format is set while the bitmap is empty, so nothing is converted; SetSize then supplies
    // the white rows to draw on.
    SetPixelFormat(pf24bit);
    SetSize(source.Width(), source.Height());
    if (!Empty())
        Canvas().Draw(0, 0, source);
}

namespace {

// Presents a bitmap as canvas pixels. The key colour is fetched once at the start, and when the
// bitmap is transparent each pixel of exactly that colour gets alpha 0. It refers to the bitmap
// without owning it, so it must not outlive it.
class TBitmapPixels : public TPixelSource {
public:
    explicit TBitmapPixels(const TBitmap& bitmap)
        : FBitmap(bitmap), FMasked(bitmap.Transparent()), FKey(bitmap.TransparentColor())
    {
    }
    int Width() const override { return FBitmap.Width(); }
    int Height() const override { return FBitmap.Height(); }
    void ReadRow(int y, TBGRA* row) const override
    {
        FBitmap.ReadRowBGRA(y, row);
        if (!FMasked)
            return;
        for (int x = 0; x < FBitmap.Width(); ++x)
            if (RGBColor(row[x].R, row[x].G, row[x].B) == FKey)
                row[x].A = 0;
    }

private:
    const TBitmap& FBitmap;
    bool FMasked;
    TColor FKey;
};

}  // namespace

// Moves the pixel buffer instead of copying it, leaving this bitmap empty. On false both bitmaps
// are unchanged and the caller has to transfer the pixels another way.
bool TBitmap::GiveOpaquePixels(TBitmap& target)
{
    if (FPixelFormat != pf24bit || Transparent() || Empty() || &target == this)
        return false;
    target.ReleaseImage();
    target.FBits = std::move(FBits);
    target.FWidth = std::exchange(FWidth, 0);
    target.FHeight = std::exchange(FHeight, 0);
    target.FRowSize = std::exchange(FRowSize, 0);
    target.FPixelFormat = pf24bit;
    ReleaseImage();
    return true;
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) const
{
    canvas.DrawPixels(TBitmapPixels(*this), rect);
}
