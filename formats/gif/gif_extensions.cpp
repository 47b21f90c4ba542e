/*
 * Reads, writes and copies the extension blocks of a GIF. ReadGIFExtension peeks at the label,
 * creates the matching class and has it load itself from the introducer on. The labelled base
 * class handles the introducer and label both ways and leaves the rest to LoadBody and SaveBody;
 * application extensions split once more, into a common identifier and the LoadData and SaveData
 * of each kind. Loading needs a stream that can step back, since the head is read more than once.
 */
#include "formats/gif/gif_extensions.h"

#include <algorithm>

#include "platform/byte_order.h"
#include "platform/streams.h"
#include "formats/gif/gif_image.h"
#include "formats/gif/gif_messages.h"

namespace {

constexpr uint8_t ExtensionIntroducer = 0x21;
constexpr uint8_t ShortestAppBlock = 10;
constexpr uint8_t FullAppBlock = 11;

std::vector<std::string> LinesOf(const TGIFSubBlocks& blocks)
{
    std::vector<std::string> lines;
    for (const auto& block : blocks)
        lines.emplace_back(block.begin(), block.end());
    return lines;
}

// A line of 600 characters becomes blocks of 255, 255 and 90, which load again as three lines. An
// empty line gives no block, since a zero length would end the data early.
TGIFSubBlocks BlocksOf(const std::vector<std::string>& lines)
{
    TGIFSubBlocks blocks;
    for (const std::string& line : lines)
        for (size_t at = 0; at < line.size(); at += 255)
            blocks.emplace_back(line.begin() + static_cast<ptrdiff_t>(at),
                                line.begin() + static_cast<ptrdiff_t>(std::min(line.size(), at + 255)));
    return blocks;
}

bool IsLoopingApplication(const std::array<uint8_t, 11>& identifier)
{
    const std::string name(identifier.begin(), identifier.end());
    return name == "NETSCAPE2.0" || name == "ANIMEXTS1.0";
}

// The class an application block asks for, read ahead and stepped back.
std::unique_ptr<TGIFLabelledExtension> ApplicationExtensionAt(TGIFImage& image, TStream& stream)
{
    // The head is introducer, label, block size and 11 identifier bytes. A file that ends within
    // those 14 bytes counts as an unknown application, and LoadBody then meets the short data
    // itself.
    const int64_t start = stream.Position();
    uint8_t head[3 + 11] = {};
    const size_t got = stream.Read(head, sizeof head);
    stream.SetPosition(start);
    const bool looping = got == sizeof head && head[2] == FullAppBlock &&
                         IsLoopingApplication({head[3], head[4], head[5], head[6], head[7], head[8], head[9],
                                               head[10], head[11], head[12], head[13]});
    if (looping)
        return std::make_unique<TGIFAppExtNSLoop>(image);
    return std::make_unique<TGIFUnknownAppExtension>(image);
}

}  // namespace

void TGIFLabelledExtension::LoadFromStream(TStream& stream)
{
    uint8_t head[2];
    ReadGIFRecord(stream, head, sizeof head);
    if (head[0] != ExtensionIntroducer)
        throw GIFException(SGIFInvalidIntroducer);
    if (head[1] != FLabel)
        throw GIFException(SGIFExtensionMismatch);
    LoadBody(stream);
}

void TGIFLabelledExtension::SaveToStream(TStream& stream)
{
    const uint8_t head[2] = {ExtensionIntroducer, FLabel};
    stream.WriteBuffer(head, sizeof head);
    SaveBody(stream);
}

// A short body loses nothing that is shown wrongly: what was read counts.
void TGIFGraphicControlExtension::LoadBody(TStream& stream)
{
    // Zeroed, so fields beyond the file's end become 0: a body cut after 4 bytes still gives Flags
    // and Delay, with TransparentColorIndex 0.
    uint8_t body[6] = {};
    if (stream.Read(body, sizeof body) != sizeof body)
        Image().Warning(SGIFPrematureEnd);
    Flags = body[1];
    Delay = ReadLE16(body + 2);
    TransparentColorIndex = body[4];
}

void TGIFGraphicControlExtension::SaveBody(TStream& stream) const
{
    // The 4 counts Flags, two bytes of Delay and the index; the last 0 ends the sub-blocks. Delay
    // goes low byte first, so 10 is written as 10, 0.
    std::vector<uint8_t> body = {4, Flags};
    AppendLE16(body, Delay);
    body.insert(body.end(), {TransparentColorIndex, 0});
    stream.WriteBuffer(body.data(), body.size());
}

std::unique_ptr<TGIFExtension> TGIFGraphicControlExtension::Clone(TGIFImage& image) const
{
    // The copy is built for the image passed in, which need not be this object's own.
    auto copy = std::make_unique<TGIFGraphicControlExtension>(image);
    copy->Flags = Flags;
    copy->Delay = Delay;
    copy->TransparentColorIndex = TransparentColorIndex;
    return copy;
}

void TGIFCommentExtension::LoadBody(TStream& stream)
{
    Lines = LinesOf(ReadGIFSubBlocks(stream));
}

void TGIFCommentExtension::SaveBody(TStream& stream) const
{
    WriteGIFSubBlocks(stream, BlocksOf(Lines));
}

std::unique_ptr<TGIFExtension> TGIFCommentExtension::Clone(TGIFImage& image) const
{
    auto copy = std::make_unique<TGIFCommentExtension>(image);
    copy->Lines = Lines;
    return copy;
}

void TGIFTextExtension::LoadBody(TStream& stream)
{
    // The header is kept as raw bytes, so saving writes back what was read.
    ReadGIFRecord(stream, Header.data(), Header.size());
    Lines = LinesOf(ReadGIFSubBlocks(stream));
}

void TGIFTextExtension::SaveBody(TStream& stream) const
{
    stream.WriteBuffer(Header.data(), Header.size());
    WriteGIFSubBlocks(stream, BlocksOf(Lines));
}

std::unique_ptr<TGIFExtension> TGIFTextExtension::Clone(TGIFImage& image) const
{
    auto copy = std::make_unique<TGIFTextExtension>(image);
    copy->Header = Header;
    copy->Lines = Lines;
    return copy;
}

// Blocks longer than the identifier have the extra bytes skipped; a block of
// 10 leaves the identifier's last byte empty.
void TGIFApplicationExtension::LoadBody(TStream& stream)
{
    uint8_t blockSize = 0;
    ReadGIFRecord(stream, &blockSize, 1);
    if (blockSize < ShortestAppBlock)
        throw GIFException(SGIFUnsupportedAppBlockSize);
    // A 10-byte block leaves the last byte unfilled, so one from an earlier load must not remain
    // there.
    Identifier = {};
    ReadGIFRecord(stream, Identifier.data(), std::min<size_t>(blockSize, Identifier.size()));
    // A size of 14 skips 3 bytes, but no more than remain, so a cut-off file is not sought past
    // its end.
    if (blockSize > FullAppBlock)
        stream.Seek(std::min<int64_t>(blockSize - FullAppBlock, stream.Remaining()), soCurrent);
    LoadData(stream);
}

void TGIFApplicationExtension::SaveBody(TStream& stream) const
{
    // The size is 11 whatever was loaded: an identifier read from 10 bytes is saved with a
    // trailing 0, and skipped bytes are not written.
    const uint8_t blockSize = FullAppBlock;
    stream.WriteBuffer(&blockSize, 1);
    stream.WriteBuffer(Identifier.data(), Identifier.size());
    SaveData(stream);
}

// The low 3 bits of a sub-block's first byte name its field.
void TGIFAppExtNSLoop::LoadData(TStream& stream)
{
    for (const auto& block : ReadGIFSubBlocks(stream)) {
        if (block.empty())
            continue;
        // Bytes 1, 5, 0 set LoopCount to 5. Other field numbers are ignored and so absent on
        // saving, and of repeated fields the last one counts.
        const int field = block[0] & 0x07;
        if (field == 1) {
            if (block.size() < 3)
                throw GIFException(SGIFInvalidData);
            LoopCount = ReadLE16(block.data() + 1);
        } else if (field == 2) {
            if (block.size() < 5)
                throw GIFException(SGIFInvalidData);
            BufferSize = ReadLE32(block.data() + 1);
            HasBufferSize = true;
        }
    }
}

void TGIFAppExtNSLoop::SaveData(TStream& stream) const
{
    TGIFSubBlocks blocks;
    std::vector<uint8_t> loop = {1};
    AppendLE16(loop, LoopCount);
    blocks.push_back(loop);
    // A flag rather than a test for 0, so a loaded buffer size of 0 is still saved.
    if (HasBufferSize) {
        std::vector<uint8_t> buffer = {2};
        AppendLE32(buffer, BufferSize);
        blocks.push_back(buffer);
    }
    WriteGIFSubBlocks(stream, blocks);
}

std::unique_ptr<TGIFExtension> TGIFAppExtNSLoop::Clone(TGIFImage& image) const
{
    auto copy = std::make_unique<TGIFAppExtNSLoop>(image);
    // Two names lead to this class, so the copy must take over the one loaded.
    copy->Identifier = Identifier;
    copy->LoopCount = LoopCount;
    copy->BufferSize = BufferSize;
    copy->HasBufferSize = HasBufferSize;
    return copy;
}

void TGIFUnknownAppExtension::LoadData(TStream& stream)
{
    Blocks = ReadGIFSubBlocks(stream);
}

void TGIFUnknownAppExtension::SaveData(TStream& stream) const
{
    WriteGIFSubBlocks(stream, Blocks);
}

std::unique_ptr<TGIFExtension> TGIFUnknownAppExtension::Clone(TGIFImage& image) const
{
    auto copy = std::make_unique<TGIFUnknownAppExtension>(image);
    copy->Identifier = Identifier;
    copy->Blocks = Blocks;
    return copy;
}

std::unique_ptr<TGIFLabelledExtension> ReadGIFExtension(TGIFImage& image, TStream& stream)
{
    uint8_t head[2];
    ReadGIFRecord(stream, head, sizeof head);
    // Stepping back lets LoadFromStream read both bytes again and check the introducer, which is
    // not tested here.
    stream.Seek(-2, soCurrent);
    std::unique_ptr<TGIFLabelledExtension> extension;
    switch (head[1]) {
    case TGIFGraphicControlExtension::ExtensionLabel:
        extension = std::make_unique<TGIFGraphicControlExtension>(image);
        break;
    case TGIFCommentExtension::ExtensionLabel: extension = std::make_unique<TGIFCommentExtension>(image); break;
    case TGIFTextExtension::ExtensionLabel: extension = std::make_unique<TGIFTextExtension>(image); break;
    case TGIFApplicationExtension::ExtensionLabel: extension = ApplicationExtensionAt(image, stream); break;
    default: throw GIFException(SGIFUnknownExtension);
    }
    extension->LoadFromStream(stream);
    return extension;
}
