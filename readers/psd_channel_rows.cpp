/*
 * Gives access to single channel rows by working out file offsets up front. The constructor
 * records either one data start or the start of every packed row, and whether FDecoder exists then
 * tells Read which of the two applies. Each read sets the stream position itself, so rows may be
 * asked for in any order.
 */
#include "readers/psd_channel_rows.h"

#include <algorithm>

#include "codecs/run_length_decoders.h"
#include "platform/streams.h"
#include "readers/decoded_extent.h"

TPSDChannelRows::TPSDChannelRows(TStream& stream, bool packBits, int channels, int height, size_t rowBytes)
    : FStream(stream), FHeight(height), FRowBytes(rowBytes)
{
    if (!packBits) {
        FDataStart = stream.Position();
        return;
    }
    const size_t rows = static_cast<size_t>(channels) * static_cast<size_t>(height);
    // Entries the stream cannot fill stay 0, which gives those rows a packed length of 0.
    std::vector<uint8_t> table(2 * rows, 0);
    stream.Read(table.data(), table.size());
    FPackedStarts.resize(rows + 1);
    FPackedStarts[0] = stream.Position();
    // Starts are running sums: data at 100 with lengths 10 and 12 gives 100, 110 and 122.
    for (size_t i = 0; i < rows; ++i)
        FPackedStarts[i + 1] = FPackedStarts[i] + ((table[2 * i] << 8) | table[2 * i + 1]);
    FDecoder = std::make_unique<TPackbitsRLEDecoder>();
}

TPSDChannelRows::~TPSDChannelRows() = default;

size_t TPSDChannelRows::ReadRaw(int64_t offset, uint8_t* target, size_t count)
{
    // An offset at or past the end yields 0 bytes; the test must precede the unsigned cast below.
    const int64_t available = FStream.Size() - offset;
    if (available <= 0)
        return 0;
    FStream.SetPosition(offset);
    return FStream.Read(target, std::min(count, static_cast<size_t>(available)));
}

size_t TPSDChannelRows::Read(int channel, int row, uint8_t* target)
{
    const size_t index = static_cast<size_t>(channel) * static_cast<size_t>(FHeight) + static_cast<size_t>(row);
    if (!FDecoder)
        return ReadRaw(FDataStart + static_cast<int64_t>(index * FRowBytes), target, FRowBytes);
    FPacked.resize(static_cast<size_t>(FPackedStarts[index + 1] - FPackedStarts[index]));
    const size_t packedBytes = ReadRaw(FPackedStarts[index], FPacked.data(), FPacked.size());
    const uint8_t* source = FPacked.data();
    return DecodeAndMeasure(*FDecoder, source, static_cast<int32_t>(packedBytes), target, FRowBytes,
                            static_cast<int32_t>(FRowBytes), FScratch);
}
