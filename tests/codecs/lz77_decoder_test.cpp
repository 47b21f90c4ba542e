// Deflate through zlib: independent strips with the automatic reset, one
// stream across pieces without it, and what a corrupt or ended stream does.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "codecs/decoder_messages.h"
#include "codecs/lz77_decoder.h"
#include "tests/codecs/decoder_test_support.h"

namespace {

TBytes Pattern(size_t size, uint8_t seed)
{
    TBytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + (i * i) % 251);
    return bytes;
}

TBytes Deflated(const TBytes& data)
{
    uLongf size = compressBound(data.size());
    TBytes packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, data.data(), data.size(), 6), Z_OK);
    packed.resize(size);
    return packed;
}

// Decodes the pieces one after another into one buffer, as the PNG reader
// feeds its data chunks, following the pointers the decoder moves on.
TBytes DecodePieces(TLZ77Decoder& decoder, const std::vector<TBytes>& pieces, size_t outputBytes)
{
    TBytes output(outputBytes, Untouched);
    uint8_t* dest = output.data();
    for (const TBytes& piece : pieces) {
        const uint8_t* source = piece.data();
        decoder.DecodeBlock(source, dest, int32_t(piece.size()), int32_t(output.data() + output.size() - dest));
        EXPECT_EQ(source, piece.data() + piece.size() - decoder.InputLeft());
    }
    return output;
}

TEST(LZ77Decoder, AutoResetDecodesEachStripAsItsOwnStream)
{
    TLZ77Decoder decoder(Z_PARTIAL_FLUSH, true);
    decoder.BeginDecode();
    for (const uint8_t seed : {1, 2, 3}) {
        const TBytes strip = Pattern(5000, seed);
        EXPECT_EQ(DecodePieces(decoder, {Deflated(strip)}, strip.size()), strip) << "strip " << int(seed);
        EXPECT_EQ(decoder.OutputLeft(), 0u);
    }
    decoder.EndDecode();
}

TEST(LZ77Decoder, WithoutResetOneStreamContinuesAcrossPieces)
{
    const TBytes image = Pattern(20000, 7);
    const TBytes packed = Deflated(image);
    const size_t third = packed.size() / 3;
    // An empty piece, like an empty PNG data chunk, must not end the stream.
    const std::vector<TBytes> pieces = {
        TBytes(packed.begin(), packed.begin() + third),
        TBytes(),
        TBytes(packed.begin() + third, packed.begin() + 2 * third),
        TBytes(packed.begin() + 2 * third, packed.end()),
    };
    TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
    decoder.BeginDecode();
    EXPECT_EQ(DecodePieces(decoder, pieces, image.size()), image);
    decoder.EndDecode();
}

TEST(LZ77Decoder, ReportsWhatIsLeftOfInputAndOutput)
{
    const TBytes data = Pattern(3000, 9);
    const TBytes packed = Deflated(data);
    TLZ77Decoder roomy(Z_FINISH, false);
    roomy.BeginDecode();
    const TDecodeResult all = DecodeOnce(roomy, packed, 3100, 3100);
    EXPECT_EQ(roomy.InputLeft(), 0u);
    EXPECT_EQ(roomy.OutputLeft(), 100u);
    EXPECT_EQ(all.DestMoved, 3000);
    EXPECT_EQ(size_t(all.SourceMoved), packed.size());
    roomy.EndDecode();

    TLZ77Decoder cramped(Z_PARTIAL_FLUSH, false);
    cramped.BeginDecode();
    const TDecodeResult part = DecodeOnce(cramped, packed, 1000, 1000);
    EXPECT_EQ(cramped.OutputLeft(), 0u);
    EXPECT_GT(cramped.InputLeft(), 0u);
    EXPECT_EQ(part.Output, TBytes(data.begin(), data.begin() + 1000));
    cramped.EndDecode();
}

TEST(LZ77Decoder, AfterTheEndOfAStreamLaterCallsDecodeNothing)
{
    const TBytes first = Deflated(Pattern(100, 1));
    TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
    decoder.BeginDecode();
    DecodeOnce(decoder, first, 100, 100);
    const TDecodeResult after = DecodeOnce(decoder, Deflated(Pattern(100, 2)), 100, 100);
    EXPECT_EQ(after.Output, TBytes(100, Untouched));
    EXPECT_EQ(after.SourceMoved, 0);
    EXPECT_EQ(after.DestMoved, 0);
    decoder.EndDecode();
}

TEST(LZ77Decoder, ACorruptStreamIsSilentAndOnlyAResetRecovers)
{
    const TBytes data = Pattern(4000, 3);
    TBytes corrupt = Deflated(data);
    corrupt.back() ^= 0xFF;  // the checksum: every byte decodes, the stream still fails

    for (const bool autoReset : {false, true}) {
        TLZ77Decoder decoder(Z_PARTIAL_FLUSH, autoReset);
        decoder.BeginDecode();
        EXPECT_EQ(DecodeOnce(decoder, corrupt, data.size(), int32_t(data.size())).Output, data);
        const TDecodeResult next = DecodeOnce(decoder, Deflated(data), data.size(), int32_t(data.size()));
        EXPECT_EQ(next.Output, autoReset ? data : TBytes(data.size(), Untouched)) << "auto reset " << autoReset;
        decoder.EndDecode();
    }
}

TEST(LZ77Decoder, EndingAStreamThatIsNotOpenRaises)
{
    TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
    decoder.BeginDecode();
    decoder.EndDecode();
    try {
        decoder.EndDecode();
        FAIL() << "no exception";
    } catch (const EGraphicCompression& error) {
        EXPECT_EQ(error.Message(), SLZ77DecompressionError);
    }
}

}  // namespace
