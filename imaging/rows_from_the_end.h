#pragma once
// Rows stored bottom-up, handed over top to bottom without holding the
// picture: the pixel data is read from its end backwards, a piece of about a
// megabyte at a time, and each piece's rows are given last stored first.
#include <cstddef>
#include <cstdint>
#include <functional>

class TStream;

// The pixel data starts at the stream's position: Rows stored rows of
// RowBytes each. Take gets each stored row's index and bytes, which it may
// change, from the last stored row to the first.
void ReadStoredRowsFromTheEnd(TStream& stream, size_t rowBytes, int rows,
                              const std::function<void(int storedRow, uint8_t* bytes)>& take);
