#include "readers/pcd_photo_ycc.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double LumaScale = 1.3584;
constexpr double BlueDifferenceScale = 2.2179;
constexpr double RedDifferenceScale = 1.8215;
constexpr int BlueDifferenceZero = 156;
constexpr int RedDifferenceZero = 137;
// Green from luma and the two differences, for luma weights 0.299, 0.587
// and 0.114.
constexpr double GreenPerBlueDifference = 0.194;
constexpr double GreenPerRedDifference = 0.509;

uint8_t ToByte(double value)
{
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

void PhotoYCC::ToBGR(const uint8_t* luma, const uint8_t* chroma1, const uint8_t* chroma2, uint8_t* bgr, int count)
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
