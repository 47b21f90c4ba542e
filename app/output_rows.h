#pragma once
// The output bitmap made from the rows a reader hands over: reduced as they
// come when the picture is written smaller, so that only the output and the
// rows the reduction's kernel reaches are ever held.
#include <cstdint>
#include <functional>
#include <memory>

#include "imaging/row_sink.h"

class TBitmap;
class TLanczosRowReducer;

// The size a picture decoded at a size is written at, and whether that
// means reducing it.
struct TReductionPlan {
    TImageSize Target;
    bool Reduce = false;
};
using TPlanReduction = std::function<TReductionPlan(TImageSize decoded)>;

class TOutputRows final : public TRowSink {
public:
    explicit TOutputRows(TPlanReduction planReduction);
    ~TOutputRows() override;

    void StartRows(TImageSize size) override;
    void TakeRow(const uint8_t* bgr) override;

    // Whether the reader handed its rows over rather than loading whole.
    bool Started() const { return FStarted; }
    TImageSize SourceSize() const { return FSourceSize; }
    // The output once every row came; rows a reader never handed over are
    // white.
    std::unique_ptr<TBitmap> TakeBitmap();

private:
    TPlanReduction FPlanReduction;
    bool FStarted = false;
    TImageSize FSourceSize;
    int FRowsTaken = 0;
    std::unique_ptr<TBitmap> FBitmap;
    std::unique_ptr<TLanczosRowReducer> FReducer;
};
