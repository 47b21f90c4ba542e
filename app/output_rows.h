#pragma once
// The output made from the rows a reader hands over: reduced as they come
// when the picture is written smaller, so that only the output and the rows
// the reduction's kernel reaches are ever held; encoded as they come at its
// own size where the target's writer takes rows.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "imaging/row_sink.h"

class TBitmap;
class TLanczosRowReducer;

// The size a picture decoded at a size is written at, and whether that
// means reducing it.
struct TReductionPlan {
    TImageSize Target;
    bool Reduce = false;
    unsigned Helpers = 0;  // threads that may reduce beside the calling one
};
using TPlanReduction = std::function<TReductionPlan(TImageSize decoded)>;

// An output encoded row by row: its bytes, and for a lossless target the
// checksum of its pixels as they show (see PixelChecksum), which proves the
// output once read back without the picture held whole.
struct TEncodedOutput {
    std::vector<uint8_t> Bytes;
    std::optional<uint32_t> PixelChecksum;
};

// Writes a picture into the target's bytes as its rows come, top to bottom.
class TRowEncoder {
public:
    virtual ~TRowEncoder() = default;
    virtual void WriteRow(const uint8_t* bgr) = 0;
    virtual TEncodedOutput Finish() = 0;
};
// The encoder for a picture of the size, or null where the target's writer
// needs the whole picture.
using TMakeRowEncoder = std::function<std::unique_ptr<TRowEncoder>(TImageSize size)>;

class TOutputRows final : public TRowSink {
public:
    explicit TOutputRows(TPlanReduction planReduction, TMakeRowEncoder makeEncoder = {});
    ~TOutputRows() override;

    void StartRows(TImageSize size) override;
    void TakeRow(const uint8_t* bgr) override;

    // Whether the reader handed its rows over rather than loading whole.
    bool Started() const { return FStarted; }
    TImageSize SourceSize() const { return FSourceSize; }
    // Whether the rows went to an encoder rather than into a bitmap.
    bool Encoded() const { return FEncoder != nullptr; }
    // The output once every row came; rows a reader never handed over are
    // white.
    std::unique_ptr<TBitmap> TakeBitmap();
    TEncodedOutput TakeEncoded();

private:
    TPlanReduction FPlanReduction;
    TMakeRowEncoder FMakeEncoder;
    bool FStarted = false;
    TImageSize FSourceSize;
    int FRowsTaken = 0;
    std::unique_ptr<TBitmap> FBitmap;
    std::unique_ptr<TLanczosRowReducer> FReducer;
    std::unique_ptr<TRowEncoder> FEncoder;
};
