/*
 * An icon picture whose stream methods both throw and whose drawing paints nothing; its content
 * can be copied from another icon.
 */
#include "platform/icon.h"

#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/messages.h"

ZV_DEFINE_GRAPHIC_CLASS(TIcon, TGraphic, nullptr)

void TIcon::LoadFromStream(TStream&)
{
    throw EInvalidGraphic(SInvalidIcon);
}

void TIcon::SaveToStream(TStream&)
{
    throw EInvalidGraphic(SInvalidIcon);
}

void TIcon::Assign(const TGraphic& source)
{
    // Must come before the static cast, which does not check the type.
    if (!InheritsFrom(source.ClassType(), TIcon::StaticClass()))
        RaiseAssignError(source);
    const auto& icon = static_cast<const TIcon&>(source);
    FWidth = icon.FWidth;
    FHeight = icon.FHeight;
    FPixels = icon.FPixels;
}

void TIcon::Draw(TCanvas&, const TRect&) const {}
