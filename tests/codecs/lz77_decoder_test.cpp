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

// Decodes zlib-made deflate streams with TLZ77Decoder and checks the bytes, how far the source and
// destination pointers move, and what InputLeft and OutputLeft report. Test data is packed with
// Deflated or DeflatedWithWindow, then decoded into buffers filled with Untouched beforehand, so a
// byte the decoder left alone can be told from one it wrote. BeginDecode comes before the first
// block and EndDecode after the last. The second constructor argument decides whether a block
// starts a new stream or continues the one before.
TBytes Pattern(size_t size, uint8_t seed)
{
    TBytes bytes(size);
    // Squares modulo 251 repeat every 251 bytes, which gives deflate matches to find. Seed 1
    // starts 1, 2, 5, 10; another seed shifts every byte, so output from the wrong strip cannot
    // pass.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + (i * i) % 251);
    return bytes;
}

TBytes Deflated(const TBytes& data)
{
    // compressBound is the worst case, so room cannot run out. compress2 then replaces size with
    // the length really used, and the resize cuts the buffer to it.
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
        // The room shrinks with every piece, because dest has moved past what earlier pieces
        // stored: after 3000 of 20000 bytes, 17000 are offered.
        decoder.DecodeBlock(source, dest, int32_t(piece.size()), int32_t(output.data() + output.size() - dest));
        // The pointer and the counter must agree: of a 10-byte piece with InputLeft 3, source
        // stands at byte 7. An empty piece must leave 0.
        EXPECT_EQ(source, piece.data() + piece.size() - decoder.InputLeft());
    }
    return output;
}

TEST(LZ77Decoder, AutoResetDecodesEachStripAsItsOwnStream)
{
    TLZ77Decoder decoder(Z_PARTIAL_FLUSH, true);
    // One BeginDecode serves three complete streams. Without the automatic reset the second strip
    // would meet a stream that has already ended.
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
    // The last piece takes the remainder of the division, so 100 packed bytes are cut into 33, 33
    // and 34.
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
    // Only the first piece has a zlib header. The others decode only if the inflate state, with
    // its window and half-read codes, survives between calls.
    EXPECT_EQ(DecodePieces(decoder, pieces, image.size()), image);
    decoder.EndDecode();
}

TEST(LZ77Decoder, ReportsWhatIsLeftOfInputAndOutput)
{
    const TBytes data = Pattern(3000, 9);
    const TBytes packed = Deflated(data);
    // The buffer has 100 bytes more than the 3000 the stream holds, so the stream ends first and
    // OutputLeft keeps the surplus.
    TLZ77Decoder roomy(Z_FINISH, false);
    roomy.BeginDecode();
    const TDecodeResult all = DecodeOnce(roomy, packed, 3100, 3100);
    EXPECT_EQ(roomy.InputLeft(), 0u);
    EXPECT_EQ(roomy.OutputLeft(), 100u);
    EXPECT_EQ(all.DestMoved, 3000);
    EXPECT_EQ(size_t(all.SourceMoved), packed.size());
    roomy.EndDecode();

    // Here the output runs out first: 1000 of 3000 bytes fit, so packed bytes must be left over.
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
    // This call brings the stream to its end. With no automatic reset, the sound stream given next
    // must move neither pointer.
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
        // The Adler-32 checksum follows the data, so the whole output is already stored when the
        // check fails, and the call must return without raising.
        EXPECT_EQ(DecodeOnce(decoder, corrupt, data.size(), int32_t(data.size())).Output, data);
        const TDecodeResult next = DecodeOnce(decoder, Deflated(data), data.size(), int32_t(data.size()));
        EXPECT_EQ(next.Output, autoReset ? data : TBytes(data.size(), Untouched)) << "auto reset " << autoReset;
        decoder.EndDecode();
    }
}

// A strip as plain zlib inflates it into a buffer of Room bytes: what a
// strip decoder must give, byte for byte, whichever library decodes it.
TDecodeResult InflatedByZlib(const TBytes& packed, size_t room)
{
    TDecodeResult result{TBytes(room, Untouched), 0, 0};
    // Zeroed fields make zlib use its own allocator and tell inflateInit that no input is there
    // yet.
    z_stream stream{};
    EXPECT_EQ(inflateInit(&stream), Z_OK);
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = uInt(packed.size());
    stream.next_out = result.Output.data();
    stream.avail_out = uInt(room);
    // The result code is dropped on purpose, since damaged strips are among the cases and only the
    // bytes and pointers count. One call is enough because all input and all room are offered at
    // once.
    inflate(&stream, Z_PARTIAL_FLUSH);
    result.SourceMoved = stream.next_in - packed.data();
    result.DestMoved = stream.next_out - result.Output.data();
    inflateEnd(&stream);
    return result;
}

TBytes Produced(const TDecodeResult& result)
{
    return {result.Output.begin(), result.Output.begin() + result.DestMoved};
}

// windowBits limits how far back matches reach and is also declared in the header: 9 gives 512
// bytes, 15 gives 32768.
TBytes DeflatedWithWindow(const TBytes& data, int windowBits)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound is asked after deflateInit2 because it depends on the stream's settings. With that
    // much room a single Z_FINISH call reaches Z_STREAM_END.
    TBytes packed(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = packed.data();
    stream.avail_out = uInt(packed.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

// Strips are first inflated whole by a faster library; every strip, sound
// or not, must come out as zlib gives it, untouched bytes and pointers too.
TEST(LZ77Decoder, StripsComeOutAsZlibInflatesThem)
{
    const TBytes data = Pattern(6000, 5);
    const TBytes sound = Deflated(data);
    // Works on a copy, so damage from one case does not reach the next. Adding 1 to byte 1 spoils
    // the header, whose two bytes must form a multiple of 31.
    const auto changed = [&](size_t at, uint8_t value) {
        TBytes bytes = sound;
        bytes[at] = value;
        return bytes;
    };
    TBytes trailing = sound;
    trailing.insert(trailing.end(), {1, 2, 3});
    // Distances beyond the 512-byte window the header declares, which zlib
    // follows as long as the data is there.
    TBytes once(700);
    // The top byte of a 32-bit generator that wraps around. Such noise offers hardly a match
    // within itself, so the second copy is coded as matches 700 bytes back.
    uint32_t noise = 12345;
    for (uint8_t& byte : once)
        byte = uint8_t((noise = noise * 1103515245 + 12345) >> 24);
    TBytes twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    TBytes farBack = DeflatedWithWindow(twice, 15);
    farBack[0] = 0x18;  // deflate, CINFO 1
    // Keeps the level and dictionary bits and clears the five check bits, which no longer fit the
    // changed first byte.
    farBack[1] = uint8_t(farBack[1] & 0xE0);
    // Fills the check bits again. A second byte of 0xDA became 0xC0: 0x18C0 is 6336, which leaves
    // 12 modulo 31, so 19 is added and 0x18D3 = 6355 = 31 * 205. The outer modulo turns 31 into 0
    // when nothing is to be added.
    farBack[1] = uint8_t(farBack[1] + (31 - (0x18 * 256 + farBack[1]) % 31) % 31);
    struct TCase {
        const char* Name;
        TBytes Packed;
        size_t Room;
    } cases[] = {
        {"sound", sound, data.size()},
        {"more room than data", sound, data.size() + 50},
        {"less room than data", sound, 2500},
        {"bytes after the stream", trailing, data.size()},
        {"truncated", TBytes(sound.begin(), sound.begin() + long(sound.size() / 2)), data.size()},
        {"wrong checksum", changed(sound.size() - 1, uint8_t(sound.back() ^ 0xFF)), data.size()},
        {"corrupt in the middle", changed(sound.size() / 2, uint8_t(sound[sound.size() / 2] ^ 0x5A)), data.size()},
        {"bad header", changed(1, uint8_t(sound[1] + 1)), data.size()},
        {"small window", DeflatedWithWindow(data, 9), data.size()},
        {"distance beyond the declared window", farBack, 1400},
        {"empty", TBytes(), data.size()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLZ77Decoder decoder(Z_PARTIAL_FLUSH, true);
        decoder.BeginDecode();
        const TDecodeResult ours = DecodeOnce(decoder, c.Packed, c.Room, int32_t(c.Room));
        const TDecodeResult zlib = InflatedByZlib(c.Packed, c.Room);
        EXPECT_EQ(ours.Output, zlib.Output);
        EXPECT_EQ(ours.SourceMoved, zlib.SourceMoved);
        EXPECT_EQ(ours.DestMoved, zlib.DestMoved);
        // Whatever zlib did not consume must be reported as left: 3 for the strip with three bytes
        // after its stream.
        EXPECT_EQ(decoder.InputLeft(), c.Packed.size() - size_t(zlib.SourceMoved));
        EXPECT_EQ(decoder.OutputLeft(), c.Room - size_t(zlib.DestMoved));
        // The next strip decodes whatever this one did.
        EXPECT_EQ(DecodeOnce(decoder, sound, data.size(), int32_t(data.size())).Output, data);
        decoder.EndDecode();
    }
}

TEST(LZ77Decoder, EndingAStreamThatIsNotOpenRaises)
{
    TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
    decoder.BeginDecode();
    // Closes the stream, so the second EndDecode has none to close and must raise.
    decoder.EndDecode();
    try {
        decoder.EndDecode();
        FAIL() << "no exception";
    } catch (const EGraphicCompression& error) {
        EXPECT_EQ(error.Message(), SLZ77DecompressionError);
    }
}

}  // namespace
