#pragma once
// The parts of an image that a damaged file could not give: they are
// collected while reading, then painted white and reported with one warning,
// so the file converts with what it holds instead of failing or showing
// whatever the memory held.
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry.h"

class TBitmap;

class TDamagedAreas {
public:
    // Warning: what the reader says of its damaged files.
    explicit TDamagedAreas(std::string warning) : FWarning(std::move(warning)) {}

    // An empty area only marks the file as damaged.
    void Add(const TRect& area);
    void MarkDamaged() { FDamaged = true; }
    // Paints the areas white and warns once, when damaged.
    void Report(TBitmap& bitmap) const;
    // Only warns: for pictures handed over row by row, whose areas were
    // painted on the way (see Areas).
    void Warn() const;
    const std::vector<TRect>& Areas() const { return FAreas; }

private:
    std::string FWarning;
    std::vector<TRect> FAreas;
    bool FDamaged = false;
};
