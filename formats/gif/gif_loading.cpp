// Reading a GIF file into the image: header and global colour table, the
// block loop over frames and their extensions, each frame's pixels, and the
// trailer. Loading is lenient: odd but harmless data only warns.
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/bitmap.h"
#include "platform/byte_order.h"
#include "platform/messages.h"
#include "platform/streams.h"
#include "platform/conversion_notes.h"
#include "platform/warning.h"
#include "formats/gif/gif_extensions.h"
#include "formats/gif/gif_image.h"
#include "formats/gif/gif_lzw_decoder.h"
#include "formats/gif/gif_messages.h"
#include "formats/gif/gif_reading.h"

namespace {

constexpr uint8_t ImageSeparator = 0x2C;
constexpr uint8_t ExtensionIntroducer = 0x21;
constexpr uint8_t Trailer = 0x3B;
constexpr uint8_t ColorTableFlag = 0x80;
constexpr uint8_t InterlacedFlag = 0x40;
// One code of at least one bit stands for at most a whole table of pixels,
// so a byte of image data can fill no more than this many.
constexpr uint64_t MostPixelsPerDataByte = 8 * 4096;

int ColorTableEntries(uint8_t flags)
{
    return 2 << (flags & 0x07);
}

bool StartsWithGIF(const uint8_t* bytes)
{
    return std::toupper(bytes[0]) == 'G' && std::toupper(bytes[1]) == 'I' && std::toupper(bytes[2]) == 'F';
}

// The first byte that is not 0; nothing at the end of the file.
std::optional<uint8_t> SkipZeroBytes(TStream& stream)
{
    std::optional<uint8_t> byte = ReadGIFByte(stream);
    while (byte && *byte == 0)
        byte = ReadGIFByte(stream);
    return byte;
}

// Rows in the order the file stores them: interlaced frames in four passes.
std::vector<int> RowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    constexpr std::pair<int, int> Passes[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto& [first, step] : Passes)
        for (int y = first; y < height; y += step)
            rows.push_back(y);
    return rows;
}

std::vector<uint8_t> FilledIndexBuffer(int width, int height, uint8_t fill)
{
    try {
        return std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(FormatMessage(SBitmapTooLarge, {std::to_string(width), std::to_string(height)}));
    }
}

}  // namespace

void TGIFColorMap::LoadFromStream(TStream& stream, int count)
{
    Clear();
    std::vector<uint8_t> bytes(static_cast<size_t>(3 * count));
    ReadGIFRecord(stream, bytes.data(), bytes.size());
    for (int i = 0; i < count; ++i)
        FEntries[static_cast<size_t>(i)] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    FCount = count;
}

// The signature may also stand 4 bytes in; the version is not examined.
void TGIFHeader::LoadFromStream(TStream& stream)
{
    const int64_t start = stream.Position();
    uint8_t signature[6];
    ReadGIFRecord(stream, signature, sizeof signature);
    if (!StartsWithGIF(signature)) {
        stream.SetPosition(start + 4);
        ReadGIFRecord(stream, signature, sizeof signature);
        if (!StartsWithGIF(signature))
            throw GIFException(SGIFInvalidSignature);
    }
    uint8_t screen[7];
    ReadGIFRecord(stream, screen, sizeof screen);
    LogicalScreen = {ReadLE16(screen), ReadLE16(screen + 2), screen[4], screen[5], screen[6]};
    GlobalMap.Clear();
    if (LogicalScreen.PackedFields & ColorTableFlag)
        GlobalMap.LoadFromStream(stream, ColorTableEntries(LogicalScreen.PackedFields));
}

const TGIFGraphicControlExtension* TGIFSubImage::GraphicControl() const
{
    for (const auto& extension : Extensions)
        if (const auto* control = dynamic_cast<const TGIFGraphicControlExtension*>(extension.get()))
            return control;
    return nullptr;
}

bool TGIFSubImage::Transparent() const
{
    const TGIFGraphicControlExtension* control = GraphicControl();
    return control != nullptr && control->Transparent();
}

void TGIFSubImage::LoadFromStream(TStream& stream)
{
    Clear();
    LoadExtensions(stream);
    const std::optional<uint8_t> next = PeekGIFByte(stream);
    if (!next || *next == Trailer || *next == 0)
        return;  // extensions without a picture
    uint8_t descriptor[10];
    ReadGIFRecord(stream, descriptor, sizeof descriptor);
    FDescriptor = {descriptor[0], ReadLE16(descriptor + 1), ReadLE16(descriptor + 3), ReadLE16(descriptor + 5),
                   ReadLE16(descriptor + 7), descriptor[9]};
    if (FDescriptor.Width == 0 || FDescriptor.Height == 0) {
        FDescriptor.Width = Image().Header().LogicalScreen.ScreenWidth;
        FDescriptor.Height = Image().Header().LogicalScreen.ScreenHeight;
        Image().Warning(SGIFExceedsScreen);
    }
    if (FDescriptor.PackedFields & ColorTableFlag)
        LocalMap.LoadFromStream(stream, ColorTableEntries(FDescriptor.PackedFields));
    DecodePixels(stream);
}

void TGIFSubImage::LoadExtensions(TStream& stream)
{
    std::optional<uint8_t> byte = ReadGIFByte(stream);
    while (byte && *byte != ImageSeparator && *byte != Trailer) {
        if (*byte != ExtensionIntroducer) {
            Image().Warning(SGIFInvalidIntroducer);
            break;
        }
        StepBackOneByte(stream);
        Extensions.push_back(ReadGIFExtension(Image(), stream));
        byte = ReadGIFByte(stream);
    }
    if (byte)
        StepBackOneByte(stream);
}

// Pixels never decoded keep the fill: the transparent index of a transparent
// frame, else 0. A file that cannot hold enough data for the frame is refused
// before its buffer is allocated.
void TGIFSubImage::DecodePixels(TStream& stream)
{
    const uint64_t pixels = uint64_t{FDescriptor.Width} * FDescriptor.Height;
    if (pixels > MostPixelsPerDataByte * (uint64_t(stream.Remaining()) + 1))
        throw GIFException(SGIFPrematureEnd);
    const TGIFGraphicControlExtension* control = GraphicControl();
    FIndexBuffer = FilledIndexBuffer(Width(), Height(), Transparent() ? control->TransparentColorIndex : 0);

    std::string lost;
    const auto warn = [this, &lost](const char* message) {
        Image().Warning(message);
        if (lost.empty())
            lost = message;
    };
    const std::optional<uint8_t> codeSize = ReadGIFByte(stream);
    bool complete = false;
    if (codeSize) {
        TGIFLZWDecoder decoder(stream, *codeSize, warn);
        complete = FillIndexBuffer(decoder);
        decoder.SkipRestOfData();
    }
    // Only the first frame is ever shown: a cut in a later one loses nothing.
    if (!complete && Image().Images().empty())
        ShowWarning(lost.empty() ? SGIFFrameCutShort : lost);
}

bool TGIFSubImage::FillIndexBuffer(TGIFLZWDecoder& decoder)
{
    const size_t width = static_cast<size_t>(Width());
    for (const int y : RowOrder(Height(), Interlaced())) {
        uint8_t* row = FIndexBuffer.data() + static_cast<size_t>(y) * width;
        for (size_t x = 0; x < width; ++x) {
            const int pixel = decoder.NextPixel();
            if (pixel < 0)
                return false;
            row[x] = static_cast<uint8_t>(pixel);
        }
    }
    return true;
}

void TGIFImage::LoadFromStream(TStream& stream)
{
    Progress(psStarting, 0, false, {}, "Loading...");
    Clear();
    const int64_t start = stream.Position();
    try {
        FHeader.LoadFromStream(stream);
        LoadFrames(stream);
        CheckTrailer(stream);
        FitScreenToFrames();
        // A file of extensions only would convert to an empty picture.
        if (std::all_of(FImages.begin(), FImages.end(), [](const auto& frame) { return frame->Empty(); }))
            ShowWarning(SGIFNoPicture);
        // The picture is its first frame; an animation loses the rest.
        if (FImages.size() > 1)
            NoteConversion(FormatMessage(SFirstFrameOnly, {std::to_string(FImages.size())}));
    } catch (...) {
        stream.SetPosition(start);
        Progress(psEnding, 0, true, {}, "");
        throw;
    }
    Progress(psEnding, 100, true, {}, "");
}

void TGIFImage::LoadFrames(TStream& stream)
{
    std::optional<uint8_t> next = SkipZeroBytes(stream);
    while (next && *next != Trailer) {
        StepBackOneByte(stream);
        if (*next != ExtensionIntroducer && *next != ImageSeparator) {
            Warning(SGIFUnknownBlock);
            return;
        }
        auto frame = std::make_unique<TGIFSubImage>(*this);
        frame->LoadFromStream(stream);
        FImages.push_back(std::move(frame));
        const int64_t size = std::max<int64_t>(stream.Size(), 1);
        Progress(psRunning, static_cast<uint8_t>((stream.Position() * 100 + size / 2) / size), false, {},
                 "Loading...");
        next = SkipZeroBytes(stream);
    }
    if (next)
        StepBackOneByte(stream);
}

void TGIFImage::CheckTrailer(TStream& stream)
{
    const std::optional<uint8_t> trailer = ReadGIFByte(stream);
    if (trailer && *trailer != Trailer)
        Warning(SGIFInvalidTrailer);
}

// A screen of no size would show nothing of frames that have pixels; it
// takes the size that holds them, as viewers show such files.
void TGIFImage::FitScreenToFrames()
{
    TLogicalScreenDescriptor& screen = FHeader.LogicalScreen;
    if (screen.ScreenWidth > 0 && screen.ScreenHeight > 0)
        return;
    for (const auto& frame : FImages) {
        screen.ScreenWidth = static_cast<uint16_t>(
            std::max<int>(screen.ScreenWidth, std::min(frame->Left() + frame->Width(), GIFMaxDimension)));
        screen.ScreenHeight = static_cast<uint16_t>(
            std::max<int>(screen.ScreenHeight, std::min(frame->Top() + frame->Height(), GIFMaxDimension)));
    }
}
