#include "app/imaging_session.h"

#include "app/startup_formats.h"
#include "readers/pcx_bitmap.h"
#include "writers/gif_image.h"
#include "writers/jpeg_image.h"
#include "writers/png_object.h"

// The JPEG class registers before the registry is filled and the second PCX
// reader and the writers' picture classes after it, so a lookup by extension
// finds the latter first.
TImagingSession::TImagingSession()
{
    RegisterJPEGImageFormats();
    InitializeFormatList();
    RegisterPCXBitmapFormat();
    RegisterPNGObjectFormat();
    RegisterGIFImageFormat();
}

TImagingSession::~TImagingSession()
{
    FinalizeFormatList();
}
