#pragma once
// The rows of a bitmap as the WebP and AVIF encoders take them in: one at a
// time, top first, so that no second copy of the whole picture is made.
#include <vector>

#include "platform/bitmap.h"

// Only a 32-bit bitmap with straight alpha gives its output an alpha channel.
inline bool CarriesAlpha(const TBitmap& bitmap)
{
    return bitmap.AlphaFormat() == afDefined;
}

// Calls Take(y, pixels) for every row y with its pixels as blue, green, red
// and straight alpha (255 where the bitmap carries none), in one buffer that
// each row reuses.
template <class TTakeRow>
void ForEachRowBGRA(const TBitmap& bitmap, TTakeRow take)
{
    std::vector<TBGRA> row(static_cast<size_t>(bitmap.Width()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        bitmap.ReadRowBGRA(y, row.data());
        take(y, static_cast<const TBGRA*>(row.data()));
    }
}
