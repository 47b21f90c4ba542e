#include "app/startup_formats.h"

#include <array>

#include "imaging/format_registry.h"
#include "platform/bitmap.h"
#include "platform/icon.h"
#include "platform/metafile.h"
#include "readers/autodesk_graphic.h"
#include "readers/cut_graphic.h"
#include "readers/eps_graphic.h"
#include "readers/heif_graphic.h"
#include "readers/pcd_graphic.h"
#include "readers/pcx_graphic.h"
#include "readers/png_graphic.h"
#include "readers/psd_graphic.h"
#include "readers/psp_graphic.h"
#include "readers/ppm_graphic.h"
#include "readers/rla_graphic.h"
#include "readers/sgi_graphic.h"
#include "readers/targa_graphic.h"
#include "readers/webp_graphic.h"
#include "writers/jpeg_image.h"

namespace {

struct TRegistration {
    const char* Extension;
    const char* CommonText;
    const char* IndividualText;
    uint8_t KindBits;
    TGraphicClass (*ReaderClass)();
};

// In this order: the order of the classes is the order of content detection.
constexpr std::array StartupRegistrations = {
    TRegistration{"bmp", "Windows bitmaps", "", 8, &TBitmap::StaticClass},
    TRegistration{"ico", "Windows icons", "", 8, &TIcon::StaticClass},
    TRegistration{"wmf", "Windows metafiles", "", 16, &TMetafile::StaticClass},
    TRegistration{"emf", "Windows metafiles", "Windows enhanced meta files", 16, &TMetafile::StaticClass},
    TRegistration{"jfif", "JPG images", "JFIF images", 8, &TJPEGImage::StaticClass},
    TRegistration{"jpg", "", "JPG images", 8, &TJPEGImage::StaticClass},
    TRegistration{"jpe", "", "JPE images", 8, &TJPEGImage::StaticClass},
    TRegistration{"jpeg", "", "JPEG images", 8, &TJPEGImage::StaticClass},
    TRegistration{"rle", "Windows bitmaps", "Run length encoded Windows bitmaps", 8, &TBitmap::StaticClass},
    TRegistration{"dib", "", "Device independant Windows bitmaps", 8, &TBitmap::StaticClass},
    TRegistration{"win", "Truevision images", "", 8, &TTargaGraphic::StaticClass},
    TRegistration{"vst", "", "", 8, &TTargaGraphic::StaticClass},
    TRegistration{"vda", "", "", 8, &TTargaGraphic::StaticClass},
    TRegistration{"tga", "", "", 8, &TTargaGraphic::StaticClass},
    TRegistration{"icb", "", "", 8, &TTargaGraphic::StaticClass},
    TRegistration{"tiff", "Tagged image file format images", "Macintosh TIFF images", 12, &TTIFFGraphic::StaticClass},
    TRegistration{"tif", "", "PC TIF images", 12, &TTIFFGraphic::StaticClass},
    TRegistration{"fax", "", "GFI fax images", 12, &TTIFFGraphic::StaticClass},
    TRegistration{"eps", "Encapsulated Postscript images", "", 8, &TEPSGraphic::StaticClass},
    TRegistration{"pcx", "ZSoft Paintbrush images", "", 8, &TPCXGraphic::StaticClass},
    TRegistration{"pcc", "", "", 8, &TPCXGraphic::StaticClass},
    TRegistration{"scr", "", "Word 5.x screen capture images", 8, &TPCXGraphic::StaticClass},
    TRegistration{"rpf", "Alias/Wavefront images", "", 8, &TRLAGraphic::StaticClass},
    TRegistration{"rla", "", "", 8, &TRLAGraphic::StaticClass},
    TRegistration{"sgi", "SGI images", "SGI true color images", 8, &TSGIGraphic::StaticClass},
    TRegistration{"rgba", "", "SGI true color images with alpha", 8, &TSGIGraphic::StaticClass},
    TRegistration{"rgb", "", "SGI true color images", 8, &TSGIGraphic::StaticClass},
    TRegistration{"bw", "", "SGI black/white images", 8, &TSGIGraphic::StaticClass},
    TRegistration{"psd", "Photoshop images", "", 10, &TPSDGraphic::StaticClass},
    TRegistration{"pdd", "", "", 10, &TPSDGraphic::StaticClass},
    TRegistration{"ppm", "Portable map images", "Portable pixel map images", 8, &TPPMGraphic::StaticClass},
    TRegistration{"pgm", "", "Portable gray map images", 8, &TPPMGraphic::StaticClass},
    TRegistration{"pbm", "", "Portable bitmap images", 8, &TPPMGraphic::StaticClass},
    TRegistration{"cel", "Autodesk images", "", 8, &TAutodeskGraphic::StaticClass},
    TRegistration{"pic", "Autodesk images", "", 8, &TAutodeskGraphic::StaticClass},
    TRegistration{"pcd", "Kodak Photo-CD images", "", 8, &TPCDGraphic::StaticClass},
    TRegistration{"cut", "Dr. Halo images", "", 8, &TCUTGraphic::StaticClass},
    TRegistration{"psp", "Paintshop Pro images", "", 24, &TPSPGraphic::StaticClass},
    TRegistration{"png", "Portable network graphic images", "", 8, &TPNGGraphic::StaticClass},
    // Formats added after the original table, so that no earlier content test
    // or extension changes meaning.
    TRegistration{"webp", "WebP images", "", 8, &TWebPGraphic::StaticClass},
    TRegistration{"heic", "HEIF images", "HEIC photos", 8, &THEIFGraphic::StaticClass},
    TRegistration{"heif", "", "", 8, &THEIFGraphic::StaticClass},
    TRegistration{"hif", "", "", 8, &THEIFGraphic::StaticClass},
    TRegistration{"avif", "AVIF images", "", 8, &TAVIFGraphic::StaticClass},
};

// Classes withdrawn with all their extensions at shutdown, in this order.
constexpr std::array ShutdownWithdrawals = {
    &TPSPGraphic::StaticClass,      &TPSDGraphic::StaticClass, &TTargaGraphic::StaticClass,
    &TTIFFGraphic::StaticClass,     &TSGIGraphic::StaticClass, &TPCXGraphic::StaticClass,
    &TAutodeskGraphic::StaticClass, &TPCDGraphic::StaticClass, &TPPMGraphic::StaticClass,
    &TCUTGraphic::StaticClass,      &TRLAGraphic::StaticClass, &TWebPGraphic::StaticClass,
    &THEIFGraphic::StaticClass,     &TAVIFGraphic::StaticClass,
};

}  // namespace

void InitializeFormatList()
{
    if (GlobalFormatList)
        return;
    GlobalFormatList = std::make_unique<TFileFormatList>();
    for (const TRegistration& r : StartupRegistrations)
        GlobalFormatList->RegisterExtension(r.Extension, r.CommonText, r.IndividualText, r.KindBits, false,
                                            r.ReaderClass());
}

void FinalizeFormatList()
{
    if (!GlobalFormatList)
        return;
    for (const auto readerClass : ShutdownWithdrawals)
        GlobalFormatList->UnregisterExtension("", readerClass());
    GlobalFormatList->UnregisterExtension("rle", TBitmap::StaticClass());
    GlobalFormatList->UnregisterExtension("dib", TBitmap::StaticClass());
    GlobalFormatList->UnregisterExtension("", TPNGGraphic::StaticClass());
    GlobalFormatList.reset();
}
