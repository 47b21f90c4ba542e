#pragma once
// The row routines of the colour manager: one row of source samples into one
// row of target pixels, honouring the pixel mask.
#include <cstdint>

#include "imaging/color_manager.h"

void RunRowRoutine(TRowRoutine routine, const TColorManager& manager, const TSourcePlanes& source, uint8_t* target,
                   uint32_t count, uint8_t mask);
