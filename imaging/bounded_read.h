#pragma once
// Reading at an offset that a file names, which may lie anywhere: never
// beyond the end of the stream, and a short answer rather than an error.
#include <cstddef>
#include <cstdint>

class TStream;

// Reads up to Count bytes at Offset into Target and answers how many came;
// none for an offset at or beyond the end.
size_t ReadAtMost(TStream& stream, int64_t offset, uint8_t* target, size_t count);
