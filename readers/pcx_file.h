#pragma once
// The PCX reading behind the ".pcx" picture class: version 5 files with one
// plane of 8 bits (with the 256-colour palette block at the end), three
// planes of 8 bits or two to four planes of 1 bit (EGA colours), decoded row
// by row into a bitmap of its own.
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "readers/pcx_header.h"

class EGraphicFormat : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* SPCXVersionNeeded = "Invalid PCX Version (Ver.5 needed)";
inline constexpr const char* SPCXError = "PCX Error";

class TDamagedAreas;

class TPCXFile {
public:
    // Reads the file from the stream's start, whatever its position.
    void LoadFromStream(TStream& stream);
    TBitmap& Bitmap() { return FBitmap; }

private:
    enum TKind : uint8_t {
        pkUnsupported,    // every layout this class does not decode
        pkEGAPlanes,      // two to four planes of 1 bit
        pkIndexed,        // one plane of 8 bits
        pkTrueColour,     // red, green and blue planes of 8 bits
    };
    static constexpr size_t RowBufferSize = 65536;

    void ChooseKind();
    void CheckRows(size_t fileSize) const;
    void DecodeRows(const std::vector<uint8_t>& file, TDamagedAreas& damage);
    void StoreRow(int y, int pixels);

    TPCXHeader FHeader;
    TBitmap FBitmap;
    TKind FKind = pkUnsupported;
    std::vector<uint8_t> FRowBuffer = std::vector<uint8_t>(RowBufferSize);
};
