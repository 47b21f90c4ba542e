#pragma once
// One fuzz input through one reader's own entry, for the readers wrapped
// around an outside decoding library: every input reaches our code around
// the library instead of the other readers' content tests. Failures must be
// exceptions with a message; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "tests/fuzz/fuzz_alpha.h"

template <class TReader>
int LoadOneInput(const uint8_t* data, size_t size)
{
    // Damaged inputs warn on almost every run; printing them would only slow the search.
    static const TWarningHandler quiet = SetWarningHandler([](const std::string&) {});
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TReader reader;
    reader.KeepAlpha = KeepsAlphaFor(size);
    try {
        reader.LoadFromStream(stream);
    } catch (const Exception&) {
    }
    return 0;
}
