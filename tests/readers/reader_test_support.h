#pragma once
// Reader input built byte by byte, and loading it, for the reader tests.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/graphic.h"
#include "platform/streams.h"

using TBytes = std::vector<uint8_t>;

inline TBytes operator+(TBytes a, const TBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline void AppendBig16(TBytes& bytes, uint16_t value)
{
    bytes.push_back(uint8_t(value >> 8));
    bytes.push_back(uint8_t(value));
}

inline void AppendBig32(TBytes& bytes, uint32_t value)
{
    AppendBig16(bytes, uint16_t(value >> 16));
    AppendBig16(bytes, uint16_t(value));
}

inline void AppendLittle16(TBytes& bytes, uint16_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

inline void AppendLittle32(TBytes& bytes, uint32_t value)
{
    AppendLittle16(bytes, uint16_t(value));
    AppendLittle16(bytes, uint16_t(value >> 16));
}

// The bytes loaded by a reader of class TReader.
template <class TReader>
std::unique_ptr<TReader> LoadWith(const TBytes& bytes)
{
    TMemoryStream stream(bytes);
    auto reader = std::make_unique<TReader>();
    reader->LoadFromStream(stream);
    return reader;
}

// The message loading the bytes with TReader ends in, or "(loaded)".
template <class TReader>
std::string LoadFailureWith(const TBytes& bytes)
{
    try {
        LoadWith<TReader>(bytes);
    } catch (const Exception& error) {
        return error.Message();
    }
    return "(loaded)";
}

// The largest difference between the bytes at the same places; 256 when
// the lengths differ.
inline int LargestDifference(const TBytes& a, const TBytes& b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

// Every progress notification of loading the bytes with TReader, each as
// "stage/percent/redraw/area top-area right/message".
template <class TReader>
std::vector<std::string> ProgressOfLoading(const TBytes& bytes)
{
    TMemoryStream stream(bytes);
    TReader reader;
    std::vector<std::string> events;
    reader.OnProgress = [&](TGraphic&, TProgressStage stage, uint8_t percent, bool redraw, const TRect& area,
                            const std::string& message) {
        events.push_back(std::to_string(stage) + "/" + std::to_string(percent) + "/" + std::to_string(redraw) + "/" +
                         std::to_string(area.Top) + "-" + std::to_string(area.Right) + "/" + message);
    };
    reader.LoadFromStream(stream);
    return events;
}
