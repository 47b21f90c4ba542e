/*
 * Drives the two-pass reduction: each row given to TakeRow enters a TRowPipeline, which filters it
 * across and hands the results in order to the vertical sums, and those write into the target.
 * ReduceWithLanczos3 sends a whole bitmap down the same path. The target is held by reference and
 * must outlive the reducer, and Finish has to follow the last row.
 */
#include "resample/lanczos_reducer.h"

#include "platform/bitmap.h"
#include "resample/lanczos_filters.h"
#include "resample/row_pipeline.h"

// The reduction of one picture for one channel count: each source row is
// filtered across, on any of the pipeline's threads, and the filtered rows
// are summed down in order.
class TRowReducerBase {
public:
    virtual ~TRowReducerBase() = default;
    virtual void TakeRow(const uint8_t* row) = 0;
    virtual void Finish() = 0;
};

namespace {

template <int Channels>
class TRowReducer final : public TRowReducerBase {
public:
    TRowReducer(TImageSize source, TBitmap& target, unsigned helpers)
        : FAcross(source.Width, target.Width()), FDown(source.Height, target),
          FPipeline(
              static_cast<size_t>(source.Width) * Channels, FAcross.ResultFloats(), helpers,
              [this](const uint8_t* row, float* filtered, std::vector<float>& scratch) {
                  FAcross.Filter(row, filtered, scratch);
              },
              [this](const float* filtered) { FDown.Add(filtered); })
    {
    }

    void TakeRow(const uint8_t* row) override { FPipeline.Push(row); }
    void Finish() override { FPipeline.Finish(); }

private:
    const THorizontalFilter<Channels> FAcross;
    // Needs no lock: the pipeline calls Add for one row at a time and in push order, which Add
    // relies on to count source rows.
    TVerticalSums<Channels> FDown;
    // Declared last, so that it is destroyed first and its threads have ended before the filters
    // they call go away.
    TRowPipeline FPipeline;
};

}  // namespace

TLanczosRowReducer::TLanczosRowReducer(TImageSize source, TBitmap& target, unsigned helpers)
{
    // An empty size leaves FReducer null, which turns TakeRow and Finish into no-ops.
    if (target.Width() <= 0 || target.Height() <= 0 || source.Width <= 0 || source.Height <= 0)
        return;
    if (target.HasAlpha())
        FReducer = std::make_unique<TRowReducer<4>>(source, target, helpers);
    else
        FReducer = std::make_unique<TRowReducer<3>>(source, target, helpers);
}

// Defined here because deleting FReducer needs the complete TRowReducerBase.
TLanczosRowReducer::~TLanczosRowReducer() = default;

void TLanczosRowReducer::TakeRow(const uint8_t* row)
{
    if (FReducer)
        FReducer->TakeRow(row);
}

void TLanczosRowReducer::Finish()
{
    if (FReducer)
        FReducer->Finish();
}

void ReduceWithLanczos3(const TBitmap& source, TBitmap& target, unsigned helpers)
{
    TLanczosRowReducer reducer({source.Width(), source.Height()}, target, helpers);
    for (int y = 0; y < source.Height(); ++y)
        reducer.TakeRow(source.ScanLine(y));
    reducer.Finish();
}
