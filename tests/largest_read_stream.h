#pragma once
// A stream over bytes in memory that remembers the most bytes one read
// asked for: a reader that reads row by row never asks for a whole picture.
#include <algorithm>
#include <cstddef>

#include "platform/streams.h"

class TLargestReadStream final : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    size_t Read(void* buffer, size_t count) override
    {
        Largest = std::max(Largest, count);
        return TMemoryStream::Read(buffer, count);
    }

    size_t Largest = 0;
};
