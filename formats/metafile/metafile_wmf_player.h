#pragma once
// Plays the records of a Windows metafile (.wmf, placeable or plain).
#include <cstdint>
#include <optional>
#include <span>

#include "formats/metafile/metafile_device.h"

struct TWmfFrame {
    // The logical rectangle the picture covers; the player maps it onto the
    // output: a placeable header's box, else the first window the records set,
    // else nothing (the drawing's own extent then decides).
    std::optional<TRectF> Bounds;
    double UnitsPerInch = 96;
};

// Nothing for bytes that do not start with a metafile header.
std::optional<TWmfFrame> ReadWmfFrame(std::span<const uint8_t> bytes);

// Whether the records reach their end-of-file record.
bool WmfRecordsComplete(std::span<const uint8_t> bytes);

// Draws the records with Bounds mapped onto (0, 0, OutputWidth,
// OutputHeight) of the device's space. Answers false when the records end,
// or turn unreadable, before the end-of-file record.
bool PlayWindowsMetafile(std::span<const uint8_t> bytes, const TRectF& bounds, double outputWidth,
                         double outputHeight, TMetafileDevice& device);
