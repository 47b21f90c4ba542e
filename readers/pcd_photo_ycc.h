#pragma once
// Kodak's Photo YCC to blue, green, red. The 8-bit luma and chroma samples
// are scaled codes: luma by 1.3584, the blue and red differences by 2.2179
// and 1.8215 around their zeros 156 and 137, which leaves room above
// reference white. The whole range the coding holds (luma 255 times 1.3584)
// is spread over the 8 bits of the output, as ImageMagick shows Photo-CD
// pictures, so that bright highlights keep their detail instead of clipping.
#include <cstdint>

namespace PhotoYCC {

// Count pixels of luma, chroma 1 (blue difference) and chroma 2 (red
// difference) into blue, green, red triplets.
void ToBGR(const uint8_t* luma, const uint8_t* chroma1, const uint8_t* chroma2, uint8_t* bgr, int count);

}  // namespace PhotoYCC
