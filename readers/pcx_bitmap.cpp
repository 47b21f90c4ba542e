/*
 * Decodes the file with TPCXFile, then hands the picture to TBitmap's own loader through a rewound
 * memory stream.
 */
#include "readers/pcx_bitmap.h"

#include "platform/streams.h"
#include "readers/pcx_file.h"

ZV_DEFINE_GRAPHIC_CLASS(TPCXBitmap, TBitmap, nullptr)

void TPCXBitmap::LoadFromStream(TStream& stream)
{
    TPCXFile file;
    file.LoadFromStream(stream);
    TMemoryStream image;
    file.Bitmap().SaveToStream(image);
    image.SetPosition(0);
    TBitmap::LoadFromStream(image);
}
