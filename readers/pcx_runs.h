#pragma once
// What a stream of PCX run-length packets yields, without unpacking it: the
// decoder fills the caller's buffer but tells neither how far it got nor
// where it stopped reading, which the readers need to find rows that the
// file cuts short and where the next row's packets begin.
#include <cstddef>
#include <cstdint>

struct TPCXRunExtent {
    size_t PackedBytes = 0;    // read from the packets
    size_t UnpackedBytes = 0;  // produced, at most the bytes wanted
};

// The extent of unpacking Wanted bytes from PackedSize packed bytes, with
// the same rules as the PCX decoder: a run is cut at the bytes wanted (its
// two bytes are read whole), and a run whose value byte is missing yields
// nothing.
TPCXRunExtent MeasurePCXRuns(const uint8_t* packed, size_t packedSize, size_t wanted);
