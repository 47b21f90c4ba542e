/*
 * Decodes a PCX file into the object's own bitmap. LoadFromStream parses the header, lets
 * ChooseKind settle the layout and pixel format, has CheckRows refuse impossible sizes, and then
 * unpacks and stores one row at a time through FRowBuffer. The order matters: CheckRows computes
 * the bitmap's size from the pixel format, and StoreRow relies on the limits CheckRows has
 * enforced. Missing data is collected as damaged areas and reported at the end instead of failing
 * the load.
 */
#include "readers/pcx_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "codecs/run_length_decoders.h"
#include "imaging/reader_base.h"
#include "platform/streams.h"
#include "readers/pcx_rows.h"
#include "readers/pcx_runs.h"
#include "imaging/damaged_areas.h"

namespace {

[[noreturn]] void RaiseInvalidFormat()
{
    throw EGraphicFormat(FormatMessage(SInvalidImageFormat, {"PCX or SCR"}));
}

std::vector<uint8_t> WholeStream(TStream& stream)
{
    std::vector<uint8_t> bytes(size_t(stream.Size()));
    stream.SetPosition(0);
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    return bytes;
}

}  // namespace

void TPCXFile::ChooseKind()
{
    // The EGA palette comes from the header and can be set here; that of an indexed image lies at
    // the file's end and is set once the file is read.
    if (FHeader.BitsPerPixel == 8 && FHeader.Planes == 3) {
        FKind = pkTrueColour;
        FBitmap.SetPixelFormat(pf24bit);
    } else if (FHeader.HasEGAPlanes()) {
        FKind = pkEGAPlanes;
        FBitmap.SetPixelFormat(pf4bit);
        FBitmap.SetPalette(EGAPlanesPalette(FHeader));
    } else if (FHeader.BitsPerPixel == 8 && FHeader.Planes == 1) {
        FKind = pkIndexed;
        FBitmap.SetPixelFormat(pf8bit);
    } else {
        FKind = pkUnsupported;
    }
}

// A row must fit the row buffer whole, and each plane's line must hold the
// image's width; the bitmap must be one the file could nearly fill.
void TPCXFile::CheckRows(size_t fileSize) const
{
    // HasPixels goes first because LinesHoldWidth casts the width to unsigned, which needs a
    // positive value. Three planes of 65535 bytes would make a row of 196605 bytes, far beyond the
    // 65536 of the buffer.
    if (!FHeader.HasPixels() || FHeader.RowBytes() > RowBufferSize || !FHeader.LinesHoldWidth())
        RaiseInvalidFormat();
    const int width = FHeader.Width(), height = FHeader.Height();
    // Sides can reach 65536, so the product needs 64 bits. A file of 1000 bytes may claim a bitmap
    // of at most 8192000 bytes.
    const uint64_t bitmapBytes = uint64_t(RowSizeFor(FBitmap.PixelFormat(), width)) * uint64_t(height);
    if (uint64_t(fileSize) * MaxBitmapBytesPerFileByte < bitmapBytes)
        throw EGraphicFormat(FormatMessage(SImageTooLarge, {std::to_string(width), std::to_string(height), "PCX"}));
}

void TPCXFile::StoreRow(int y, int pixels)
{
    uint8_t* target = FBitmap.ScanLine(y);
    const uint8_t* row = FRowBuffer.data();
    if (FKind == pkIndexed) {
        std::memcpy(target, row, size_t(pixels));
        return;
    }
    if (FKind == pkEGAPlanes) {
        JoinBitPlanes(row, FHeader.BytesPerLine, FHeader.Planes, pixels, target);
        return;
    }
    // The planes lie red, green, blue, each BytesPerLine long including any padding, while the
    // bitmap wants blue first.
    const uint8_t* red = row;
    const uint8_t* green = red + FHeader.BytesPerLine;
    const uint8_t* blue = green + FHeader.BytesPerLine;
    for (int x = 0; x < pixels; ++x) {
        target[3 * x] = blue[x];
        target[3 * x + 1] = green[x];
        target[3 * x + 2] = red[x];
    }
}

// The data is taken as run-length encoded whatever the header says. Each row
// is unpacked on its own, its planes one after the other; the end of a run
// that crosses into the next row is dropped.
void TPCXFile::DecodeRows(const std::vector<uint8_t>& file, TDamagedAreas& damage)
{
    const size_t rowBytes = FHeader.RowBytes();
    const int width = FHeader.Width(), height = FHeader.Height();
    size_t position = PCXHeaderSize;
    TPCXRLEDecoder decoder;
    for (int y = 0; y < height; ++y) {
        // Clearing keeps the previous row's bytes out of a row that the file cuts short.
        std::fill_n(FRowBuffer.begin(), rowBytes, 0);
        const size_t start = std::min(position, file.size());
        // Measuring first tells how many packed bytes belong to this row; that count limits the
        // decoder and moves the position to the next row. Once the file is used up the measured
        // input is empty, and the remaining rows count as missing.
        const TPCXRunExtent extent = MeasurePCXRuns(file.data() + start, file.size() - start, rowBytes);
        const uint8_t* source = file.data() + start;
        uint8_t* dest = FRowBuffer.data();
        decoder.DecodeBlock(source, dest, int32_t(extent.PackedBytes), int32_t(rowBytes));
        position += extent.PackedBytes;
        const int pixels = PixelsWithData(FHeader, extent.UnpackedBytes);
        StoreRow(y, pixels);
        // For a full row the area runs from width to width and is empty; if 40 of 100 pixels have
        // data, it covers columns 40 to 99.
        damage.Add({pixels, y, width, y + 1});
        if (extent.UnpackedBytes < rowBytes)
            damage.MarkDamaged();
    }
}

void TPCXFile::LoadFromStream(TStream& stream)
{
    stream.SetPosition(0);
    std::array<uint8_t, PCXHeaderSize> header{};
    stream.ReadBuffer(header.data(), header.size());
    FHeader = ParsePCXHeader(header);
    if (FHeader.Version != 5)
        throw EGraphicFormat(SPCXVersionNeeded);
    ChooseKind();
    // The other layouts are not decoded: a blank picture would pass for the
    // image.
    if (FKind == pkUnsupported)
        throw EGraphicFormat(SPCXError);
    // Has to precede SetSize, so that a false header is refused before the bitmap is allocated.
    CheckRows(size_t(stream.Size()));
    FBitmap.SetSize(FHeader.Width(), FHeader.Height());
    TDamagedAreas damage(SDamagedPCX);
    try {
        const std::vector<uint8_t> file = WholeStream(stream);
        // The marker is the 769th byte from the end and the colours start one byte later. The size
        // test, at least 897 bytes, keeps the block from overlapping the header.
        if (FKind == pkIndexed && file.size() >= PCXHeaderSize + PCXPaletteBlockSize &&
            file[file.size() - PCXPaletteBlockSize] == PCXPaletteMarker) {
            const uint8_t* entries = file.data() + file.size() - PCXPaletteBlockSize + 1;
            TPalette palette(256);
            for (size_t i = 0; i < palette.size(); ++i)
                palette[i] = {entries[3 * i], entries[3 * i + 1], entries[3 * i + 2], 0};
            FBitmap.SetPalette(palette);
        }
        DecodeRows(file, damage);
    } catch (...) {
        throw EGraphicFormat(SPCXError);
    }
    // Stands after the catch, so an exception raised while reporting is not turned into SPCXError.
    damage.Report(FBitmap);
}
