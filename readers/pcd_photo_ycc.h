#pragma once
// Kodak's Photo YCC to blue, green, red. The 8-bit luma and chroma samples
// are scaled codes: luma by 1.3584, the blue and red differences by 2.2179
// and 1.8215 around their zeros 156 and 137, which leaves room above
// reference white. The whole range the coding holds (luma 255 times 1.3584)
// is spread over the 8 bits of the output, as ImageMagick shows Photo-CD
// pictures, so that bright highlights keep their detail instead of clipping.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace PhotoYCC {

inline constexpr double LumaScale = 1.3584;
inline constexpr double BlueDifferenceScale = 2.2179;
inline constexpr double RedDifferenceScale = 1.8215;
inline constexpr int BlueDifferenceZero = 156;
inline constexpr int RedDifferenceZero = 137;
// Green from luma and the two differences, for luma weights 0.299, 0.587
// and 0.114.
inline constexpr double GreenPerBlueDifference = 0.194;
inline constexpr double GreenPerRedDifference = 0.509;

inline uint8_t ToByte(double value)
{
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Count pixels of luma, chroma 1 (blue difference) and chroma 2 (red
// difference) into blue, green, red triplets.
inline void ToBGR(const uint8_t* luma, const uint8_t* chroma1, const uint8_t* chroma2, uint8_t* bgr, int count)
{
    // Dividing every term by the luma scale maps the full coded range onto 0..255.
    constexpr double BlueFactor = BlueDifferenceScale / LumaScale;
    constexpr double RedFactor = RedDifferenceScale / LumaScale;
    for (int x = 0; x < count; ++x) {
        const double y = luma[x];
        const double blueDifference = BlueFactor * (chroma1[x] - BlueDifferenceZero);
        const double redDifference = RedFactor * (chroma2[x] - RedDifferenceZero);
        bgr[3 * x] = ToByte(y + blueDifference);
        bgr[3 * x + 1] = ToByte(y - GreenPerBlueDifference * blueDifference - GreenPerRedDifference * redDifference);
        bgr[3 * x + 2] = ToByte(y + redDifference);
    }
}

}  // namespace PhotoYCC
