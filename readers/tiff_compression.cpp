/*
 * Maps Compression tags to kinds and builds, for a supported kind, the decoder together with what
 * its caller has to do around it. CompressionKindOf looks a tag up in a table. RequireDecodable
 * checks the kind, and MakeBlockDecoding calls it itself before it picks a decoder. Kinds without
 * a decoder, unknown ones included, end in a load error.
 */
#include "readers/tiff_compression.h"

#include <array>
#include <zlib.h>

#include "codecs/ccitt_2d_decoders.h"
#include "codecs/ccitt_decoder.h"
#include "codecs/lz77_decoder.h"
#include "codecs/lzw_decoder.h"
#include "codecs/run_length_decoders.h"
#include "codecs/thunder_decoder.h"
#include "codecs/tiff_jpeg_decoder.h"
#include "imaging/reader_base.h"

namespace {

struct TCompressionName {
    uint32_t Tag;
    TCompressionKind Kind;
};

// Two tags, 8 and 32946, name the same deflate kind. Being listed here does not make a kind
// decodable; that is for IsDecodable.
constexpr std::array CompressionNames = {
    TCompressionName{1, ckNone},           TCompressionName{2, ckFaxHuffman},
    TCompressionName{3, ckFaxGroup3},      TCompressionName{4, ckFaxGroup4},
    TCompressionName{5, ckLZW},            TCompressionName{6, ckOldJPEG},
    TCompressionName{7, ckJPEG},           TCompressionName{8, ckDeflate},
    TCompressionName{32946, ckDeflate},    TCompressionName{32766, ckNeXT},
    TCompressionName{32771, ckFaxHuffmanWord}, TCompressionName{32773, ckPackBits},
    TCompressionName{32809, ckThunderscan}, TCompressionName{32895, ckIT8CTPAD},
    TCompressionName{32896, ckIT8LW},      TCompressionName{32897, ckIT8MP},
    TCompressionName{32898, ckIT8BL},      TCompressionName{32908, ckPixarFilm},
    TCompressionName{32909, ckPixarLog},   TCompressionName{32947, ckKodakDCS},
    TCompressionName{34661, ckJBIG},
};

constexpr const char* SOldStyleJPEG =
    "Old-style JPEG compression (6) is not supported; re-save the file with a current program";

[[noreturn]] void RaiseUnsupportedCompression()
{
    DOzeriduZoDezazov::RaiseLoadError(SUnsupportedFeature, {SCompressionScheme, "TIF/TIFF"});
}

bool IsFax(TCompressionKind kind)
{
    return kind == ckFaxGroup3 || kind == ckFaxGroup4 || kind == ckFaxHuffman || kind == ckFaxHuffmanWord;
}

// T4Options bit 0: rows may be coded two-dimensionally.
bool TwoDimensionalFax(TCompressionKind kind, uint32_t options)
{
    return kind == ckFaxGroup4 || (kind == ckFaxGroup3 && (options & 1) != 0);
}

std::unique_ptr<TDecoder> MakeDecoder(TCompressionKind kind, const TImageProperties& properties, uint32_t options,
                                      int32_t rowWidth)
{
    // Only the fax decoders are handed this flag; for other kinds but JPEG the bytes of a block
    // are to be reversed beforehand, through ReverseBits.
    const bool reversed = properties.Flags.Contains(flReversed);
    switch (kind) {
    case ckPackBits: return std::make_unique<TPackbitsRLEDecoder>();
    case ckFaxGroup3:
        // Options 5 has bit 0 set (5 & 1 = 1) and picks the two-dimensional decoder; options 4
        // gets the one-dimensional one.
        if (TwoDimensionalFax(kind, options))
            return std::make_unique<TCCITTFax3TwoDimensionalDecoder>(options, reversed, uint32_t(rowWidth));
        return std::make_unique<TCCITTFax3Decoder>(options, reversed, false, uint32_t(rowWidth));
    case ckFaxGroup4: return std::make_unique<TCCITTFax4Decoder>(options, reversed, uint32_t(rowWidth));
    case ckFaxHuffman:
    case ckFaxHuffmanWord:
        return std::make_unique<TCCITTMHDecoder>(options, reversed, kind == ckFaxHuffmanWord, uint32_t(rowWidth));
    // Each block is a zlib stream of its own.
    case ckDeflate: return std::make_unique<TLZ77Decoder>(Z_PARTIAL_FLUSH, true);
    case ckLZW: return std::make_unique<TLZWDecoder>();
    case ckJPEG: return std::make_unique<TTIFFJPEGDecoder>(properties);
    case ckThunderscan: return std::make_unique<TThunderDecoder>(rowWidth);
    // Of the kinds IsDecodable accepts, only ckNone would end here, and MakeBlockDecoding answers
    // that one before it calls this.
    default: return nullptr;
    }
}

// Must agree with the cases of MakeDecoder: a kind accepted here without a case there would come
// out with a null decoder, which stands for uncompressed data.
bool IsDecodable(TCompressionKind kind)
{
    switch (kind) {
    case ckNone:
    case ckPackBits:
    case ckFaxGroup3:
    case ckFaxGroup4:
    case ckFaxHuffman:
    case ckFaxHuffmanWord:
    case ckDeflate:
    case ckLZW:
    case ckJPEG:
    case ckThunderscan: return true;
    default: return false;
    }
}

}  // namespace

TCompressionKind CompressionKindOf(uint32_t compressionTag)
{
    for (const TCompressionName& name : CompressionNames)
        if (name.Tag == compressionTag)
            return name.Kind;
    // Not an error yet: RequireDecodable refuses this kind later.
    return ckUnknown;
}

void RequireDecodable(TCompressionKind kind)
{
    // Tested first, as IsDecodable denies this kind too and the general message would hide the
    // advice to re-save.
    if (kind == ckOldJPEG)
        DOzeriduZoDezazov::RaiseLoadError(SOldStyleJPEG);
    if (!IsDecodable(kind))
        RaiseUnsupportedCompression();
}

TBlockDecoding MakeBlockDecoding(const TImageProperties& blockProperties, uint32_t options, int32_t rowWidth)
{
    const TCompressionKind kind = blockProperties.CompressionKind;
    RequireDecodable(kind);
    // Fax codes hold one bit per pixel: the rows of wider samples would be
    // read from bits that are not there.
    if (IsFax(kind) && (blockProperties.SampleBits != 1 || blockProperties.SampleCount != 1))
        RaiseUnsupportedCompression();
    // Fill order 2 reverses the bits of every byte the file stores; the fax
    // decoders read such bytes themselves, and JPEG data is never reversed.
    const bool reverseBits = blockProperties.Flags.Contains(flReversed) && !IsFax(kind) && kind != ckJPEG;
    // Uncompressed bytes need no decoder, but their bits may still have to be reversed.
    if (kind == ckNone)
        return {nullptr, false, reverseBits};
    // One-dimensional fax, PackBits, JPEG and Thunderscan leave this false, so callers must not
    // judge short data by how far dest moved.
    const bool reportsOutput = kind == ckDeflate || kind == ckLZW || TwoDimensionalFax(kind, options);
    return {MakeDecoder(kind, blockProperties, options, rowWidth), reportsOutput, reverseBits};
}
