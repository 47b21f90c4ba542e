#pragma once
// Decoding a JPEG stream into a 24-bit bitmap.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/geometry.h"

class TBitmap;
class TRowSink;
class TStream;

// Answers, for a picture's upright size, the size it is going to be reduced
// to (its own size when it is not reduced).
using TReducedSizeFor = std::function<TImageSize(TImageSize upright)>;

// The codec's scaling (1, 2, 4 or 8: decoding at 1/N of the size) for a
// picture that is going to be reduced from Full to Reduced: the largest that
// keeps both sides at least one and a half times the reduced size, so the
// Lanczos reduction that follows still averages over the scaled decoding's
// softer detail. The result stays above 45 dB PSNR from reducing the full
// decoding, even on fine-grained noise (benchmarks/jpeg_scaling_quality).
int JPEGScaleDenominator(TImageSize full, TImageSize reduced);

// Grayscale, YCbCr, RGB, CMYK and YCCK images all become blue, green, red.
// Target holds the visible picture: an EXIF orientation is applied, since
// the files written from it carry no EXIF to say it any more. A picture
// whose pixels would pass MaxBitmapBytes, either way up, is refused before
// anything is allocated for it; codec failures, truncated files and corrupt
// data raise EJPEG with the codec's message. Target is only touched once the
// header has been read. With ReducedSizeFor, a picture that is going to be
// reduced much is decoded at the scaling JPEGScaleDenominator chooses.
void DecompressJPEG(const uint8_t* data, size_t size, TBitmap& target, const TReducedSizeFor& reducedSizeFor = {});

// Decodes the stream's JPEG picture into Sink row by row, read from the
// stream in pieces, so that neither the file nor the picture is ever held
// whole; otherwise as DecompressJPEG. A picture that its EXIF orientation
// turns cannot come out row by row: false, with nothing handed over and the
// stream read past its header.
bool DecompressJPEGRows(TStream& stream, TRowSink& sink, const TReducedSizeFor& reducedSizeFor = {});
