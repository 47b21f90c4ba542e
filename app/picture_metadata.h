#pragma once
// The metadata of a source file that still describes its picture after the
// conversion: EXIF, XMP and IPTC, read with exiv2 (HEIF's blocks found
// through libheif and decoded with exiv2's parsers).
#include <exiv2/exif.hpp>
#include <exiv2/iptc.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include <string>

#include "imaging/exif_orientation.h"

struct TPictureMetadata {
    Exiv2::ExifData Exif;
    Exiv2::ByteOrder ExifByteOrder = Exiv2::littleEndian;  // as the source wrote it
    Exiv2::XmpData Xmp;
    Exiv2::IptcData Iptc;

    bool Empty() const { return Exif.empty() && Xmp.empty() && Iptc.empty(); }
};

// The file's EXIF, XMP and IPTC, less what only described the source file
// (how a TIFF stored its pixels, its colour profile, the thumbnail). An EXIF
// block that says no more than how the pixels lie (orientation, resolution,
// size) is left out, so that plain pictures convert as they always have.
// Nothing for kinds of file without metadata. Metadata that cannot be read
// is left out and said through ShowWarning, naming the file: the original
// then is the only copy of it.
TPictureMetadata ReadPictureMetadata(const std::string& path);

// For pictures whose decoder turned the pixels as the orientation said: the
// orientation (EXIF and XMP) now says upright.
void MarkUpright(TPictureMetadata& metadata);

// How the metadata says the pixels are to be turned; as stored without an
// orientation.
TOrientation OrientationOf(const TPictureMetadata& metadata);
