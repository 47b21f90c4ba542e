#pragma once
// Run-length rows whose packed data ends early: the decoders do not say how
// much of their output they filled, so the readers measure it, to leave the
// rest of the row white and to warn that the file is damaged.
#include <cstddef>
#include <cstdint>
#include <vector>

class TDecoder;

// Decodes the packed bytes at Source into the first DestBytes bytes of Dest
// and answers how many leading bytes of them the decoder wrote; the bytes
// after those keep their value. Source moves as the decoder moves it.
// Scratch is working room that the caller keeps across rows.
size_t DecodeAndMeasure(TDecoder& decoder, const uint8_t*& source, int32_t packedSize, uint8_t* dest,
                        size_t destBytes, int32_t unpackedSize, std::vector<uint8_t>& scratch);
