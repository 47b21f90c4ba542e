#pragma once
// Reading the byte structures of a GIF file: fixed records, single bytes and
// the sub-blocks that carry extension and image data.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class TStream;

// Raises "Premature end of data" when the file ends inside the record.
void ReadGIFRecord(TStream& stream, void* buffer, size_t count);
// Nothing at the end of the file.
std::optional<uint8_t> ReadGIFByte(TStream& stream);
std::optional<uint8_t> PeekGIFByte(TStream& stream);
void StepBackOneByte(TStream& stream);

using TGIFSubBlocks = std::vector<std::vector<uint8_t>>;
// Sub-blocks until a zero length; the end of the file also ends them, and a
// block the file cuts short keeps what is there.
TGIFSubBlocks ReadGIFSubBlocks(TStream& stream);
void WriteGIFSubBlocks(TStream& stream, const TGIFSubBlocks& blocks);
