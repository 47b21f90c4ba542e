/*
 * Chooses a decoder class for a file, sets up the decoder and loads the picture into a TPicture.
 * DecoderClassFor looks at content first and falls back on the extension; LoadPicture then hands
 * over its options, among them the row sink, before any byte is decoded. GiveRowSink and
 * TurnedUprightByDecoder also serve the check of written outputs.
 */
#include "app/picture_loading.h"

#include "app/format_table.h"
#include "formats/jpeg/jpeg_image.h"
#include "imaging/format_registry.h"
#include "imaging/row_sink.h"
#include "platform/exceptions.h"
#include "platform/file_names.h"
#include "platform/bitmap.h"
#include "platform/messages.h"
#include "platform/picture.h"
#include "readers/heif_graphic.h"
#include "readers/webp_graphic.h"

namespace {

std::string ExtensionWithoutDot(const std::string& fileName)
{
    const std::string extension = ExtractFileExt(fileName);
    // An empty extension is returned as it is, because substr(1) on an empty string throws.
    return extension.empty() ? extension : extension.substr(1);
}

}  // namespace

// A reader that recognises the bytes wins over the extension. Then the
// picture container goes by extension, but a file that plainly is another of
// its formats (a JPEG named ".bmp", a bitmap without extension) is loaded as
// what it is.
TGraphicClass DecoderClassFor(const std::string& fileName)
{
    // The list may be null, in which case the choice starts with the signature.
    if (GlobalFormatList)
        if (const TGraphicClass readerClass = GlobalFormatList->ClassFromContent(fileName))
            return readerClass;
    if (const TGraphicClass bySignature = ClassBySignature(fileName))
        return bySignature;
    const std::string extension = ExtensionWithoutDot(fileName);
    if (const TGraphicClass byExtension = TPicture::ClassForExtension(extension))
        return byExtension;
    throw EInvalidGraphic(FormatMessage(SUnknownExtension, {extension}));
}

std::unique_ptr<TPicture> LoadPicture(const std::string& fileName, const TReducedSizeFor& reducedSizeFor,
                                      bool keepAlpha, TRowSink* rowSink, unsigned decodeHelpers)
{
    std::unique_ptr<TGraphic> graphic = DecoderClassFor(fileName)->Create();
    graphic->KeepAlpha = keepAlpha;
    // The options must be set before LoadFromFile, which does the decoding. The sink is not owned
    // here and has to live until loading ends.
    GiveRowSink(*graphic, rowSink, decodeHelpers);
    // Only the JPEG reader takes the reduced size; for other decoders reducedSizeFor has no
    // effect.
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(graphic.get()))
        jpeg->ReducedSizeFor = reducedSizeFor;
    graphic->LoadFromFile(fileName);
    auto picture = std::make_unique<TPicture>();
    picture->TakeGraphic(std::move(graphic));
    return picture;
}

bool GiveRowSink(TGraphic& graphic, TRowSink* sink, unsigned decodeHelpers)
{
    if (auto* handing = dynamic_cast<TRowHandingReader*>(&graphic)) {
        handing->RowSink = sink;
        handing->DecodeHelpers = decodeHelpers;
        return true;
    }
    // Asks for exactly TBitmap, so a class derived from it gets no sink and the result is false.
    if (graphic.ClassType() == TBitmap::StaticClass()) {
        static_cast<TBitmap&>(graphic).BitmapFileRowSink = sink;
        return true;
    }
    return false;
}

bool TurnedUprightByDecoder(const TGraphic& graphic)
{
    const TGraphicClass kind = graphic.ClassType();
    // Covers derived classes too. CheckWrittenOutput relies on this list to know when sides come
    // back swapped and pixels cannot be compared, so it must match what the decoders do.
    return InheritsFrom(kind, TJPEGImage::StaticClass()) || InheritsFrom(kind, TWebPGraphic::StaticClass()) ||
           InheritsFrom(kind, THEIFGraphic::StaticClass()) || InheritsFrom(kind, TAVIFGraphic::StaticClass());
}
