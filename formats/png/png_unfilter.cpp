#include "formats/png/png_unfilter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

#include "formats/png/png_chunk_parsing.h"
#include "formats/png/png_paeth.h"

namespace {

enum TFilter : uint8_t { fNone, fSub, fUp, fAverage, fPaeth };

// Left and up-left count as 0 in the first pixel, so Paeth predicts up there
// and Average half of up.
void UnfilterFirstPixel(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i) {
        if (filter == fUp || filter == fPaeth)
            row[i] = static_cast<uint8_t>(row[i] + prior[i]);
        else if (filter == fAverage)
            row[i] = static_cast<uint8_t>(row[i] + prior[i] / 2);
    }
}

// One pixel's samples, one per 16-bit lane; Paeth's sums need nine bits and a
// sign. A pixel has at most eight bytes.
typedef int16_t TLanes __attribute__((vector_size(16)));
typedef uint8_t TPixelBytes __attribute__((vector_size(8)));

// Loads whole words of 4 or 8 bytes, the fast loads; a pixel of 3 or 6 bytes
// takes the first byte or two of the next pixel along.
template <size_t Bytes>
TLanes LoadWord(const uint8_t* bytes)
{
    TPixelBytes word{};
    std::memcpy(&word, bytes, Bytes);
    return __builtin_convertvector(word, TLanes);
}

// Through a general register: a store of a few bytes from memory the vector
// was just spilled to would wait for that spill.
template <size_t Distance>
void StorePixel(uint8_t* target, TLanes lanes)
{
    uint64_t bits;
    const TPixelBytes bytes = __builtin_convertvector(lanes, TPixelBytes);
    std::memcpy(&bits, &bytes, sizeof bits);
    for (size_t k = 0; k < Distance; ++k) {
        const size_t byte = std::endian::native == std::endian::little ? k : 7 - k;
        target[k] = static_cast<uint8_t>(bits >> (8 * byte));
    }
}

TLanes Absolute(TLanes value)
{
    const TLanes sign = value >> 15;
    return (value ^ sign) - sign;
}

// The Paeth prediction for every sample of a pixel at once, without branches:
// the rows of photos choose a different neighbour from pixel to pixel.
TLanes PaethLanes(TLanes left, TLanes up, TLanes upLeft)
{
    const TLanes fromUp = up - upLeft;      // estimate - left
    const TLanes fromLeft = left - upLeft;  // estimate - up
    const TLanes toLeft = Absolute(fromUp);
    const TLanes toUp = Absolute(fromLeft);
    const TLanes toUpLeft = Absolute(fromUp + fromLeft);
    const TLanes takeLeft = (toLeft <= toUp) & (toLeft <= toUpLeft);
    const TLanes takeUp = ~takeLeft & (toUp <= toUpLeft);
    const TLanes takeUpLeft = ~(takeLeft | takeUp);
    return (left & takeLeft) | (up & takeUp) | (upLeft & takeUpLeft);
}

// The pixels from the second on, as far as whole words reach, each from its
// neighbours through Predict on lanes; returns the bytes undone. Lanes work
// apart, so those beyond the pixel do no harm; only the pixel is stored,
// which keeps the next load clear of the store.
template <size_t Distance, typename Predict>
size_t UnfilterPixels(uint8_t* row, const uint8_t* prior, size_t length, Predict predict)
{
    constexpr size_t Word = Distance <= 4 ? 4 : 8;
    if (length < Word)
        return Distance;
    TLanes left = LoadWord<Word>(row);
    TLanes upLeft = LoadWord<Word>(prior);
    size_t i = Distance;
    for (; i + Word <= length; i += Distance) {
        const TLanes up = LoadWord<Word>(prior + i);
        left = (LoadWord<Word>(row + i) + predict(left, up, upLeft)) & 0xFF;
        StorePixel<Distance>(row + i, left);
        upLeft = up;
    }
    return i;
}

template <typename Predict>
size_t UnfilterPixels(uint8_t* row, const uint8_t* prior, size_t length, size_t distance, Predict predict)
{
    switch (distance) {
    case 1: return UnfilterPixels<1>(row, prior, length, predict);
    case 2: return UnfilterPixels<2>(row, prior, length, predict);
    case 3: return UnfilterPixels<3>(row, prior, length, predict);
    case 4: return UnfilterPixels<4>(row, prior, length, predict);
    case 6: return UnfilterPixels<6>(row, prior, length, predict);
    case 8: return UnfilterPixels<8>(row, prior, length, predict);
    default: return distance;
    }
}

// The bytes from Start on, each from its neighbours already undone.
template <typename Predict>
void UnfilterBytes(uint8_t* row, const uint8_t* prior, size_t start, size_t length, size_t distance,
                   Predict predict)
{
    for (size_t i = start; i < length; ++i) {
        const int prediction = predict(int{row[i - distance]}, int{prior[i]}, int{prior[i - distance]});
        row[i] = static_cast<uint8_t>(row[i] + prediction);
    }
}

// The row after its first pixel: whole pixels on lanes, what whole words do
// not reach byte by byte. Predict takes lanes or single samples alike.
template <typename Predict>
void UnfilterRest(uint8_t* row, const uint8_t* prior, size_t first, size_t length, size_t distance, Predict predict)
{
    if (length <= first)
        return;
    UnfilterBytes(row, prior, UnfilterPixels(row, prior, length, distance, predict), length, distance, predict);
}

}  // namespace

void UnfilterPngRow(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t length, size_t distance)
{
    if (filter > fPaeth)
        RaisePngFault(TPngFault::Filter, "unknown row filter " + std::to_string(filter));
    const size_t first = std::min(distance, length);
    UnfilterFirstPixel(filter, row, prior, first);
    switch (filter) {
    case fSub:
        return UnfilterRest(row, prior, first, length, distance, [](auto left, auto, auto) { return left; });
    case fUp:
        for (size_t i = first; i < length; ++i)
            row[i] = static_cast<uint8_t>(row[i] + prior[i]);
        return;
    case fAverage:
        return UnfilterRest(row, prior, first, length, distance,
                            [](auto left, auto up, auto) { return (left + up) >> 1; });
    case fPaeth:
        return UnfilterRest(row, prior, first, length, distance, [](auto left, auto up, auto upLeft) {
            if constexpr (std::is_same_v<decltype(left), TLanes>)
                return PaethLanes(left, up, upLeft);
            else
                return int{PaethPredictor(left, up, upLeft)};
        });
    }
}
