#pragma once
// The loop all run-length schemes share: a header starts every packet and
// says whether the next units are copied or one unit is repeated. Each
// decoder only tells what its header means.
#include <cstddef>
#include <cstdint>

#include "codecs/bounded_buffers.h"

enum TPacketKind : uint8_t {
    pkLiteral,     // copy the next Count units
    pkRun,         // store the next unit Count times
    pkHeaderByte,  // the header byte itself is the one output byte
    pkEndOfRow,    // a terminator: stop just past it
};

struct TPacket {
    TPacketKind Kind;
    size_t Count;
};

struct TPacketLayout {
    size_t HeaderBytes = 1;  // the last byte of a longer header is the one that counts
    // Go on reading packets into a full output (dropping their units) until
    // the terminator, so that the caller's source pointer lands on the next row.
    bool ReadPastFullOutput = false;
};

// Expands packets until a terminator, the end of the packed bytes, or (unless
// told otherwise) a full output. A packet crossing either end is cut there.
template <class TClassify>
void ExpandPackets(TPackedInput& input, TUnpackedOutput& output, TClassify classify, TPacketLayout layout = {})
{
    const size_t unit = output.UnitSize();
    while (layout.ReadPastFullOutput || !output.Full()) {
        const TPackedUnits header = input.TakeUnits(1, layout.HeaderBytes);
        if (header.Units == 0)
            return;
        const TPacket packet = classify(header.First[layout.HeaderBytes - 1]);
        switch (packet.Kind) {
        case pkLiteral: {
            const TPackedUnits literal = input.TakeUnits(packet.Count, unit);
            output.Copy(literal.First, literal.Units);
            break;
        }
        case pkRun: {
            const TPackedUnits value = input.TakeUnits(1, unit);
            output.Repeat(value.First, value.Units * packet.Count);
            break;
        }
        case pkHeaderByte:
            output.Put(*header.First);
            break;
        case pkEndOfRow:
            return;
        }
    }
}
