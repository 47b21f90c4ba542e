#pragma once
// Decoding a file the way the job does: by content first, then by extension.
#include <memory>
#include <string>

#include "formats/jpeg/jpeg_decompression.h"

#include "platform/graphic.h"

class TPicture;
class TRowSink;

// The class that decodes the file: a reader that recognises its bytes, else
// the picture container's class for what the file plainly is or for its
// extension. Raises "Unknown picture file extension (.%s)" when none fits.
TGraphicClass DecoderClassFor(const std::string& fileName);

// Raises the loader's exception when the file cannot be decoded. With
// ReducedSizeFor, a JPEG picture that is going to be reduced much may come
// out smaller than its own size (decoded by the codec's scaling). KeepAlpha
// asks the reader to keep the file's transparency (see TGraphic::KeepAlpha).
// With RowSink, a reader that decodes the file in row order hands its rows
// there instead of holding the picture (see TRowHandingReader); the picture
// is then empty, and the reader may decode on DecodeHelpers more threads.
std::unique_ptr<TPicture> LoadPicture(const std::string& fileName, const TReducedSizeFor& reducedSizeFor = {},
                                      bool keepAlpha = false, TRowSink* rowSink = nullptr, unsigned decodeHelpers = 0);

// Gives the sink, and the threads it may decode on, to a graphic that can
// hand its rows over (see TRowHandingReader; a bitmap file's own loader also
// can); returns whether it can.
bool GiveRowSink(TGraphic& graphic, TRowSink* sink, unsigned decodeHelpers = 0);

// Whether the picture's decoder turned it upright by its EXIF orientation, as
// the JPEG, WebP and HEIF decoders do; other formats keep the pixels as stored.
bool TurnedUprightByDecoder(const TGraphic& graphic);
