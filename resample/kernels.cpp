/*
 * Evaluates the box and windowed sinc kernels and tells an observer, if one is set, when a kernel
 * changes. A windowed sinc is SincOf times the subclass's WindowAt.
 */
#include "resample/kernels.h"

#include <cmath>
#include <numbers>

#include "resample/notifiable_persistent.h"

void TCustomKernel::Changed()
{
    if (FObserver)
        FObserver->Changed();
}

float TBoxKernel::Evaluate(float x) const
{
    return std::fabs(x) <= 0.5f ? 1.0f : 0.0f;
}

float SincOf(float x)
{
    // Avoids 0 / 0, which would give NaN.
    if (x == 0)
        return 1;
    const float t = static_cast<float>(std::numbers::pi * x);
    return static_cast<float>(std::sin(double{t}) / t);
}

float TWindowedSincKernel::Evaluate(float x) const
{
    const float distance = std::fabs(x);
    // A width of 0 or less also ends here, before WindowAt would divide by it.
    if (distance >= FWidth)
        return 0;
    const float window = WindowAt(distance);
    return SincOf(distance) * window;
}

void TWindowedSincKernel::SetWidth(float width)
{
    if (!(width <= MaxWidth))  // also catches NaN
        width = MaxWidth;
    // Setting the stored width again notifies no one.
    if (width == FWidth)
        return;
    FWidth = width;
    Changed();
}

float TLanczosKernel::WindowAt(float x) const
{
    return SincOf(x / Width());
}
