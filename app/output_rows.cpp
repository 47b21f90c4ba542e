/*
 * Sends each incoming row to one of three places fixed in StartRows: an encoder, a reducer that
 * fills the bitmap, or the bitmap itself. TakeEncoded needs an encoder, so callers ask Encoded()
 * before choosing it over TakeBitmap.
 */
#include "app/output_rows.h"

#include <cstring>
#include <utility>

#include "platform/bitmap.h"
#include "resample/lanczos_reducer.h"

TOutputRows::TOutputRows(TPlanReduction planReduction, TMakeRowEncoder makeEncoder)
    : FPlanReduction(std::move(planReduction)), FMakeEncoder(std::move(makeEncoder))
{
}

TOutputRows::~TOutputRows() = default;

void TOutputRows::StartRows(TImageSize size)
{
    FStarted = true;
    FSourceSize = size;
    FBitmap = std::make_unique<TBitmap>();
    // An empty picture is refused once loading ends.
    if (size.Width <= 0 || size.Height <= 0)
        return;
    const TReductionPlan plan = FPlanReduction(size);
    // The encoder is asked for only when nothing is reduced; a null answer leaves FEncoder empty
    // and the rows go into the bitmap.
    if (!plan.Reduce && FMakeEncoder && (FEncoder = FMakeEncoder(size)))
        return;
    FBitmap->SetSize(plan.Target.Width, plan.Target.Height);
    if (plan.Reduce)
        FReducer = std::make_unique<TLanczosRowReducer>(size, *FBitmap, plan.Helpers);
}

void TOutputRows::TakeRow(const uint8_t* bgr)
{
    // Surplus rows are dropped, as the bitmap has no scan line for them.
    if (FRowsTaken >= FSourceSize.Height)
        return;
    if (FEncoder)
        FEncoder->WriteRow(bgr);
    else if (FReducer)
        FReducer->TakeRow(bgr);
    else
        std::memcpy(FBitmap->ScanLine(FRowsTaken), bgr, static_cast<size_t>(FSourceSize.Width) * 3);
    ++FRowsTaken;
}

std::unique_ptr<TBitmap> TOutputRows::TakeBitmap()
{
    if (FReducer)
        FReducer->Finish();
    // The reducer was built on *FBitmap, so it goes before the bitmap is handed away.
    FReducer.reset();
    return std::move(FBitmap);
}

TEncodedOutput TOutputRows::TakeEncoded()
{
    return FEncoder->Finish();
}
