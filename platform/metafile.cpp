/*
 * Refuses to load or save a metafile by throwing EInvalidGraphic before the stream is touched.
 */
#include "platform/metafile.h"

#include "platform/exceptions.h"
#include "platform/messages.h"

ZV_DEFINE_GRAPHIC_CLASS(TMetafile, TGraphic, nullptr)

void TMetafile::LoadFromStream(TStream&)
{
    throw EInvalidGraphic(SMetafileNotSupported);
}

void TMetafile::SaveToStream(TStream&)
{
    throw EInvalidGraphic(SMetafileNotSupported);
}
