/*
 * Chooses a palette for a 24-bit view of a picture and maps colours to the entries of a palette.
 * ChooseAdaptivePalette returns the picture's own colours when they are few enough; otherwise it
 * gathers the pixels into a histogram, cuts the occupied bins into boxes by median cut and shifts
 * the boxes' means towards the colours they serve. TNearestColorLookup is separate from that and
 * works with whatever palette it is given. It finds exact matches first and answers the rest from
 * a table of coarse cells that fills as colours are asked for.
 */
#include "formats/gif/gif_adaptive_palette.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_set>

#include "platform/bitmap.h"
#include "formats/gif/gif_dib_reader.h"

namespace {

// Five bits a channel give 32768 bins, each spanning 8 levels of every channel.
constexpr int HistogramBits = 5;
constexpr int HistogramSide = 1 << HistogramBits;
constexpr int RefiningPasses = 4;
// Six bits a channel give the lookup 262144 cells, each spanning 4 levels of every channel.
constexpr int CellBits = 6;

// The pixels that fell into one histogram bin: how many, and their sums.
struct TBin {
    uint32_t Count = 0;
    // A 32-bit sum could overflow after about 16.8 million pixels of level 255, hence 64 bits.
    std::array<uint64_t, 3> Sum{};  // red, green, blue
};

using THistogram = std::vector<TBin>;

// The top five bits of red, green and blue, red most significant: (255, 0, 8) gives (31 * 32 + 0)
// * 32 + 1 = 31745.
int BinIndex(int red, int green, int blue)
{
    return ((red >> (8 - HistogramBits)) * HistogramSide + (green >> (8 - HistogramBits))) * HistogramSide +
           (blue >> (8 - HistogramBits));
}

THistogram HistogramOf(const TBitmap& source)
{
    THistogram bins(HistogramSide * HistogramSide * HistogramSide);
    TDIBReader rows(source);
    for (int y = 0; y < source.Height(); ++y) {
        const uint8_t* pixel = rows.Row(y);
        for (int x = 0; x < source.Width(); ++x, pixel += 3) {
            // The rows hold blue, green, red, while the bins and everything after them count red
            // as channel 0.
            TBin& bin = bins[static_cast<size_t>(BinIndex(pixel[2], pixel[1], pixel[0]))];
            ++bin.Count;
            bin.Sum[0] += pixel[2];
            bin.Sum[1] += pixel[1];
            bin.Sum[2] += pixel[0];
        }
    }
    return bins;
}

// The occupied bins, as the colour of their mean and their weight.
struct TColourWeight {
    std::array<float, 3> Colour;
    uint32_t Count;
};

// Taking the mean of a bin's pixels instead of its middle keeps a flat area's true shade, although
// the bin spans 8 levels.
std::vector<TColourWeight> OccupiedBins(const THistogram& bins)
{
    std::vector<TColourWeight> occupied;
    for (const TBin& bin : bins)
        if (bin.Count > 0)
            occupied.push_back({{float(bin.Sum[0]) / bin.Count, float(bin.Sum[1]) / bin.Count,
                                 float(bin.Sum[2]) / bin.Count},
                                bin.Count});
    return occupied;
}

// A run of the colours, cut in two along its widest channel at the median
// pixel until there are enough runs.
struct TBox {
    size_t First, Last;  // into the colours, Last excluded
    uint64_t Pixels;
    int Channel;
    float Range;

    // The box to cut next: many pixels over a wide range.
    double Priority() const { return Last - First < 2 ? -1.0 : double(Pixels) * Range; }
};

TBox MakeBox(const std::vector<TColourWeight>& colours, size_t first, size_t last)
{
    TBox box{first, last, 0, 0, 0.0f};
    std::array<float, 3> low{255, 255, 255}, high{0, 0, 0};
    for (size_t i = first; i < last; ++i) {
        box.Pixels += colours[i].Count;
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], colours[i].Colour[c]);
            high[c] = std::max(high[c], colours[i].Colour[c]);
        }
    }
    // Equal ranges keep the earlier channel, and a box of a single colour keeps range 0.
    for (int c = 0; c < 3; ++c)
        if (high[c] - low[c] > box.Range) {
            box.Range = high[c] - low[c];
            box.Channel = c;
        }
    return box;
}

std::pair<TBox, TBox> CutBox(std::vector<TColourWeight>& colours, const TBox& box)
{
    const auto begin = colours.begin() + static_cast<ptrdiff_t>(box.First);
    const auto end = colours.begin() + static_cast<ptrdiff_t>(box.Last);
    // Only the box's own stretch is reordered, so the index ranges of the other boxes stay valid.
    std::sort(begin, end, [&](const TColourWeight& a, const TColourWeight& b) {
        return a.Colour[static_cast<size_t>(box.Channel)] < b.Colour[static_cast<size_t>(box.Channel)];
    });
    uint64_t below = 0;
    size_t cut = box.First + 1;
    // Stops at the first colour where half the pixels are reached: counts 5, 1, 1, 1 are cut after
    // the first, as 2 * 5 >= 8. The bound leaves at least one colour for the second box, so counts
    // 1, 1, 6 are cut before the last.
    for (size_t i = box.First; i + 1 < box.Last; ++i) {
        below += colours[i].Count;
        cut = i + 1;
        if (2 * below >= box.Pixels)
            break;
    }
    return {MakeBox(colours, box.First, cut), MakeBox(colours, cut, box.Last)};
}

std::vector<std::array<float, 3>> MedianCut(std::vector<TColourWeight>& colours, int wanted)
{
    std::vector<TBox> boxes = {MakeBox(colours, 0, colours.size())};
    while (static_cast<int>(boxes.size()) < wanted) {
        const auto widest = std::max_element(boxes.begin(), boxes.end(),
                                             [](const TBox& a, const TBox& b) { return a.Priority() < b.Priority(); });
        // Only a box with fewer than two colours has a negative priority, so nothing is left to
        // cut and the palette comes out smaller than wanted.
        if (widest->Priority() < 0)
            break;
        const auto [first, second] = CutBox(colours, *widest);
        *widest = first;
        // This may move the vector's storage and invalidate the iterator, so the first half has to
        // be stored before it.
        boxes.push_back(second);
    }
    std::vector<std::array<float, 3>> means;
    for (const TBox& box : boxes) {
        std::array<double, 3> sum{};
        for (size_t i = box.First; i < box.Last; ++i)
            for (int c = 0; c < 3; ++c)
                sum[c] += double(colours[i].Colour[c]) * colours[i].Count;
        // Pixels is not 0 here: the caller passes at least one occupied bin, and a cut leaves
        // colours on both sides.
        means.push_back({float(sum[0] / box.Pixels), float(sum[1] / box.Pixels), float(sum[2] / box.Pixels)});
    }
    return means;
}

float Distance(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    const float dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return dr * dr + dg * dg + db * db;
}

size_t NearestCentre(const std::vector<std::array<float, 3>>& centres, const std::array<float, 3>& colour)
{
    size_t best = 0;
    // Squared distances order the centres just as true ones would, without a root; on a tie the
    // earlier centre wins.
    float bestDistance = std::numeric_limits<float>::max();
    for (size_t i = 0; i < centres.size(); ++i)
        if (const float distance = Distance(centres[i], colour); distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    return best;
}

// Moves each centre to the mean of the colours nearest to it.
void Refine(std::vector<std::array<float, 3>>& centres, const std::vector<TColourWeight>& colours)
{
    std::vector<std::array<double, 4>> sums(centres.size());  // red, green, blue, pixels
    for (const TColourWeight& colour : colours) {
        std::array<double, 4>& sum = sums[NearestCentre(centres, colour.Colour)];
        for (int c = 0; c < 3; ++c)
            sum[c] += double(colour.Colour[c]) * colour.Count;
        sum[3] += colour.Count;
    }
    // A centre that no colour is nearest to stays where it was, which also avoids dividing by 0.
    for (size_t i = 0; i < centres.size(); ++i)
        if (sums[i][3] > 0)
            centres[i] = {float(sums[i][0] / sums[i][3]), float(sums[i][1] / sums[i][3]), float(sums[i][2] / sums[i][3])};
}

uint8_t Level(float value)
{
    // Adding a half makes the cast round to nearest: 127.5 becomes 128, and 254.7 becomes 255.2,
    // which is clamped to 255.
    return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

uint32_t Packed(uint8_t red, uint8_t green, uint8_t blue)
{
    return (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
}

// The picture's own colours when there are no more than Most of them (a
// drawing, a screenshot): they need no choosing. Empty otherwise.
TPalette DistinctColours(const TBitmap& source, int most)
{
    // The scan gives up at the first colour beyond the limit, so a photograph seldom needs a full
    // pass and the set stays small.
    std::unordered_set<uint32_t> seen;
    TDIBReader rows(source);
    for (int y = 0; y < source.Height(); ++y) {
        const uint8_t* pixel = rows.Row(y);
        for (int x = 0; x < source.Width(); ++x, pixel += 3)
            if (seen.insert(Packed(pixel[2], pixel[1], pixel[0])).second && static_cast<int>(seen.size()) > most)
                return {};
    }
    std::vector<uint32_t> sorted(seen.begin(), seen.end());
    // The set has no defined order; sorting by red, then green, then blue gives the same palette
    // for the same colours every time.
    std::sort(sorted.begin(), sorted.end());
    TPalette palette;
    for (const uint32_t colour : sorted)
        palette.push_back({uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 0});
    return palette;
}

}  // namespace

TPalette ChooseAdaptivePalette(const TBitmap& source, int colours)
{
    if (TPalette exact = DistinctColours(source, colours); !exact.empty())
        return exact;
    std::vector<TColourWeight> occupied = OccupiedBins(HistogramOf(source));
    // DistinctColours is also empty for a picture without pixels, which ends here, before
    // MedianCut would divide by a box of 0 pixels.
    if (occupied.empty())
        return {};
    std::vector<std::array<float, 3>> centres = MedianCut(occupied, colours);
    // Each pass assigns the colours afresh, since moving the centres changes which one is nearest.
    // The number of passes is fixed, with no test for convergence.
    for (int pass = 0; pass < RefiningPasses; ++pass)
        Refine(centres, occupied);
    TPalette palette;
    for (const std::array<float, 3>& centre : centres)
        palette.push_back({Level(centre[0]), Level(centre[1]), Level(centre[2]), 0});
    return palette;
}

// A cell of -1 has not been worked out yet; palette indexes are never negative, so the two cannot
// be confused.
TNearestColorLookup::TNearestColorLookup(TPalette palette)
    : FPalette(std::move(palette)), FCells(size_t{1} << (3 * CellBits), -1)
{
    for (size_t i = 0; i < FPalette.size(); ++i)
        FExact.emplace(Packed(FPalette[i].Red, FPalette[i].Green, FPalette[i].Blue), static_cast<uint8_t>(i));
}

uint8_t TNearestColorLookup::Nearest(int red, int green, int blue) const
{
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (size_t i = 0; i < FPalette.size(); ++i) {
        const int dr = FPalette[i].Red - red, dg = FPalette[i].Green - green, db = FPalette[i].Blue - blue;
        if (const int distance = dr * dr + dg * dg + db * db; distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return static_cast<uint8_t>(best);
}

// The palette must have at least one entry, as the chosen one is read without a check. Palette
// colours are looked up before the cells, because a cell's shared answer could be a neighbouring
// entry.
uint8_t TNearestColorLookup::MapColour(const TGIFColor& colour, TGIFColor& mapped) const
{
    if (const auto exact = FExact.find(Packed(colour.Red, colour.Green, colour.Blue)); exact != FExact.end()) {
        mapped = colour;
        return exact->second;
    }
    constexpr int shift = 8 - CellBits;
    // Six bits each of red, green and blue: (200, 100, 50) gives 50, 25 and 12, so cell 50 * 4096
    // + 25 * 64 + 12 = 206412.
    const size_t cell = ((size_t{colour.Red} >> shift) << (2 * CellBits)) | ((size_t{colour.Green} >> shift) << CellBits) |
                        (size_t{colour.Blue} >> shift);
    // The table is filled from a const method, so threads sharing one lookup need a lock.
    int16_t& entry = FCells[cell];
    if (entry < 0) {
        // The cell's centre stands for every colour in it.
        constexpr int half = 1 << (shift - 1);
        // Clearing the low two bits and adding 2 takes 200 to 203 all to 202. The answer therefore
        // does not depend on which colour of the cell is asked for first.
        entry = Nearest((colour.Red & ~((1 << shift) - 1)) + half, (colour.Green & ~((1 << shift) - 1)) + half,
                        (colour.Blue & ~((1 << shift) - 1)) + half);
    }
    const TPaletteEntry& chosen = FPalette[static_cast<size_t>(entry)];
    mapped = {chosen.Red, chosen.Green, chosen.Blue};
    return static_cast<uint8_t>(entry);
}
