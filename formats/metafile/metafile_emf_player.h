#pragma once
// Plays the records of an enhanced metafile (.emf).
#include <cstdint>
#include <optional>
#include <span>

#include "formats/metafile/metafile_device.h"

struct TEmfFrame {
    TRectF Frame;  // in the reference device's pixels: what the output shows
    double MillimetresWide = 0;
    double MillimetresHigh = 0;
    double PixelsPerMillimetreX = 96 / 25.4;
    double PixelsPerMillimetreY = 96 / 25.4;
    uint32_t Handles = 0;
};

// Nothing for bytes that do not start with an enhanced metafile header.
std::optional<TEmfFrame> ReadEmfFrame(std::span<const uint8_t> bytes);

// Whether the records reach their end-of-file record.
bool EmfRecordsComplete(std::span<const uint8_t> bytes);

// Answers false when the records end, or turn unreadable, before the
// end-of-file record.
bool PlayEnhancedMetafile(std::span<const uint8_t> bytes, const TEmfFrame& frame, TMetafileDevice& device);
