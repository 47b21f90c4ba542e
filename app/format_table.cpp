/*
 * Keeps one table of picture formats and uses it to register classes by extension, to find a
 * class's row and to recognise a file by its first bytes. InitializeFormatList creates
 * GlobalFormatList and registers the rows into it or into TPicture; FinalizeFormatList withdraws
 * rows from that list and then destroys it. The lookups read only the table, so they do not depend
 * on the list being there. Row order matters: the first matching signature wins, and registration
 * runs from top to bottom.
 */
#include "app/format_table.h"

#include <algorithm>

#include "app/header_size.h"
#include "formats/gif/gif_image.h"
#include "formats/icon/icon.h"
#include "formats/jpeg/jpeg_image.h"
#include "formats/metafile/metafile.h"
#include "formats/png/png_graphic.h"
#include "formats/png/png_object.h"
#include "imaging/format_registry.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/streams.h"
#include "readers/autodesk_graphic.h"
#include "readers/cut_graphic.h"
#include "readers/eps_graphic.h"
#include "readers/heif_graphic.h"
#include "readers/pcd_graphic.h"
#include "readers/pcx_bitmap.h"
#include "readers/pcx_graphic.h"
#include "readers/psd_graphic.h"
#include "readers/psp_graphic.h"
#include "readers/ppm_graphic.h"
#include "readers/rla_graphic.h"
#include "readers/sgi_graphic.h"
#include "readers/targa_graphic.h"
#include "readers/tiff_graphic.h"
#include "readers/webp_graphic.h"

namespace {

using namespace std::string_view_literals;

// Readable words for the WithdrawnAtShutdown column. Rows marked rwPictureOnly may leave it out,
// because WithdrawRow returns before reading it.
constexpr bool Withdrawn = true;
constexpr bool Stays = false;

// The classes of the registry come first, in the order of content detection;
// the picture container's own classes follow, so that for "pcx", "png" and
// "gif" a lookup by extension (most recent first) finds them.
const std::vector<TFormatRow> Rows = {
    {&TBitmap::StaticClass, "Windows bitmaps", 8,
     {{"bmp"}, {"rle", "Run length encoded Windows bitmaps", true}, {"dib", "Device independant Windows bitmaps", true}},
     rwFormatList, Stays, {"BM"sv}, &BitmapHeaderSize},
    {&TIcon::StaticClass, "Windows icons", 8, {{"ico"}}, rwFormatList, Stays, {"\x00\x00\x01\x00"sv},
     &IconHeaderSize},
    {&TMetafile::StaticClass, "Windows metafiles", 16, {{"wmf"}, {"emf", "Windows enhanced meta files"}},
     rwFormatList, Stays, {"\xD7\xCD\xC6\x9A"sv}},  // a placeable metafile
    {&TJPEGImage::StaticClass, "JPG images", 8,
     {{"jfif", "JFIF images"}, {"jpg", "JPG images"}, {"jpe", "JPE images"}, {"jpeg", "JPEG images"}}, rwFormatList,
     Stays, {"\xFF\xD8\xFF"sv}, &JPEGHeaderSize},
    {&TTargaGraphic::StaticClass, "Truevision images", 8, {{"win"}, {"vst"}, {"vda"}, {"tga"}, {"icb"}},
     rwFormatList, Withdrawn, {}, &ReaderHeaderSize},
    {&TTIFFGraphic::StaticClass, "Tagged image file format images", 12,
     {{"tiff", "Macintosh TIFF images"}, {"tif", "PC TIF images"}, {"fax", "GFI fax images"}}, rwFormatList,
     Withdrawn, {}, &ReaderHeaderSize},
    {&TEPSGraphic::StaticClass, "Encapsulated Postscript images", 8, {{"eps"}}, rwFormatList, Stays, {},
     &ReaderHeaderSize},
    {&TPCXGraphic::StaticClass, "ZSoft Paintbrush images", 8,
     {{"pcx"}, {"pcc"}, {"scr", "Word 5.x screen capture images"}}, rwFormatList, Withdrawn, {}, &ReaderHeaderSize},
    {&TRLAGraphic::StaticClass, "Alias/Wavefront images", 8, {{"rpf"}, {"rla"}}, rwFormatList, Withdrawn, {},
     &ReaderHeaderSize},
    {&TSGIGraphic::StaticClass, "SGI images", 8,
     {{"sgi", "SGI true color images"},
      {"rgba", "SGI true color images with alpha"},
      {"rgb", "SGI true color images"},
      {"bw", "SGI black/white images"}},
     rwFormatList, Withdrawn, {}, &ReaderHeaderSize},
    {&TPSDGraphic::StaticClass, "Photoshop images", 10, {{"psd"}, {"pdd"}}, rwFormatList, Withdrawn, {},
     &ReaderHeaderSize},
    {&TPPMGraphic::StaticClass, "Portable map images", 8,
     {{"ppm", "Portable pixel map images"}, {"pgm", "Portable gray map images"}, {"pbm", "Portable bitmap images"}},
     rwFormatList, Withdrawn, {}, &ReaderHeaderSize},
    {&TAutodeskGraphic::StaticClass, "Autodesk images", 8, {{"cel"}, {"pic"}}, rwFormatList, Withdrawn, {},
     &ReaderHeaderSize},
    {&TPCDGraphic::StaticClass, "Kodak Photo-CD images", 8, {{"pcd"}}, rwFormatList, Withdrawn, {},
     &ReaderHeaderSize},
    {&TCUTGraphic::StaticClass, "Dr. Halo images", 8, {{"cut"}}, rwFormatList, Withdrawn, {}, &ReaderHeaderSize},
    {&TPSPGraphic::StaticClass, "Paintshop Pro images", 24, {{"psp"}}, rwFormatList, Withdrawn, {},
     &ReaderHeaderSize},
    {&TPNGGraphic::StaticClass, "Portable network graphic images", 8, {{"png"}}, rwFormatList, Withdrawn, {},
     &ReaderHeaderSize},
    // Formats added after the original table, so that no earlier content test
    // or extension changes meaning.
    {&TWebPGraphic::StaticClass, "WebP images", 8, {{"webp"}}, rwFormatList, Withdrawn, {}, &ReaderHeaderSize},
    {&THEIFGraphic::StaticClass, "HEIF images", 8, {{"heic", "HEIC photos"}, {"heif"}, {"hif"}}, rwFormatList,
     Withdrawn, {}, &ReaderHeaderSize},
    {&TAVIFGraphic::StaticClass, "AVIF images", 8, {{"avif"}}, rwFormatList, Withdrawn, {}, &ReaderHeaderSize},

    {&TPCXBitmap::StaticClass, "PCX-Format", 8, {{"PCX"}}, rwPictureOnly},
    {&TPNGObject::StaticClass, "Portable Network Graphics", 8, {{"PNG"}}, rwPictureOnly, Stays,
     {"\x89PNG\r\n\x1A\n"sv}},
    {&TGIFImage::StaticClass, "GIF Image", 8, {{"GIF"}}, rwPictureOnly, Stays, {"GIF87a"sv, "GIF89a"sv},
     &GIFHeaderSize},
};

// The PNG signature sets this length. ClassBySignature reads no more bytes than this, so a longer
// signature added to the table would never match until the constant grows with it.
constexpr size_t LongestSignature = 8;

// Registers the same class once for each extension of the row. GlobalFormatList must already
// exist, since rows marked rwFormatList are registered through it.
void RegisterRow(const TFormatRow& row)
{
    for (const TFormatExtension& extension : row.Extensions) {
        if (row.RegisteredWith == rwFormatList) {
            GlobalFormatList->RegisterExtension(extension.Extension, row.CommonText, extension.IndividualText,
                                                row.KindBits, false, row.Class());
        } else {
            // The format list is handed both texts, but TPicture takes one, so an empty individual
            // text gives way to the row's common text. The pointer itself must not be null,
            // because its first character is read.
            const bool individual = *extension.IndividualText != '\0';
            TPicture::RegisterFileFormat(extension.Extension, individual ? extension.IndividualText : row.CommonText,
                                         row.Class());
        }
    }
}

// Undoes registrations in GlobalFormatList only; what RegisterRow gave to TPicture is not touched
// here.
void WithdrawRow(const TFormatRow& row)
{
    if (row.RegisteredWith != rwFormatList)
        return;
    // Such a row is withdrawn with a single call for its class, whatever its extensions' own flags
    // say.
    if (row.WithdrawnAtShutdown) {
        GlobalFormatList->UnregisterExtension("", row.Class());
        return;
    }
    // In a row that stays, only flagged extensions go. The bitmap row makes two calls, for rle and
    // dib, and leaves bmp registered.
    for (const TFormatExtension& extension : row.Extensions)
        if (extension.WithdrawnAlone)
            GlobalFormatList->UnregisterExtension(extension.Extension, row.Class());
}

}  // namespace

// The table is built during static initialization, so another source file's static initializer
// must not count on finding it filled.
const std::vector<TFormatRow>& FormatTable()
{
    return Rows;
}

// Returns null for a class without a row. A pointer it does return stays valid until the program
// ends, because the table is constant.
const TFormatRow* FormatRowFor(TGraphicClass graphicClass)
{
    const auto row = std::find_if(Rows.begin(), Rows.end(),
                                  [graphicClass](const TFormatRow& r) { return r.Class() == graphicClass; });
    return row == Rows.end() ? nullptr : &*row;
}

// Tells a file's class from its content, ignoring its extension. Rows without signatures are
// passed over, so null can also mean a format the table knows only by extension, such as
// Photoshop's. A PNG file gives TPNGObject, since the TPNGGraphic row has no signature.
TGraphicClass ClassBySignature(const std::string& fileName)
{
    char head[LongestSignature] = {};
    size_t length = 0;
    try {
        TFileStream stream(fileName, TFileStream::fmOpenRead);
        length = stream.Read(head, sizeof head);
    } catch (const Exception&) {
        // A file that cannot be opened or read counts as not recognised, so callers cannot tell
        // this case from an unknown format.
        return nullptr;
    }
    // The view covers only the bytes actually read. Otherwise a file of just the bytes 00 00 01
    // would match the icon signature through the buffer's zero fill. Giving the length also lets
    // zero bytes take part in the comparison, which a C string would end at.
    const std::string_view start(head, length);
    for (const TFormatRow& row : Rows)
        for (const std::string_view signature : row.Signatures)
            if (start.starts_with(signature))
                return row.Class();
    return nullptr;
}

void InitializeFormatList()
{
    // A repeated call changes nothing, so no class is registered twice while the list exists.
    if (GlobalFormatList)
        return;
    GlobalFormatList = std::make_unique<TFileFormatList>();
    // Both the png and pcx extensions appear in two rows, so changing the direction of this loop
    // would change which class a lookup by extension finds.
    for (const TFormatRow& row : Rows)
        RegisterRow(row);
}

void FinalizeFormatList()
{
    // Makes the call harmless when the list was never created or is already gone.
    if (!GlobalFormatList)
        return;
    // Has to come before the reset, as WithdrawRow calls into the list.
    for (const TFormatRow& row : Rows)
        WithdrawRow(row);
    // Leaves the pointer null, which is what lets a later InitializeFormatList build a new list.
    GlobalFormatList.reset();
}
