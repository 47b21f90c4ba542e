/*
 * Checks how TFileFormatList registers, replaces and withdraws file extensions, picks a class from
 * a stream's content, and passes its changes on to TPicture's program-wide lookup. The fixture's
 * tests fill a list of their own with small readers that know a stream by its first byte, then
 * compare both the list and TPicture with what is expected. TPicture's lookup is shared by all
 * tests, so the fixture empties its list after each one. The two StartupFormats tests read
 * GlobalFormatList instead and need the start-up registrations in place before they run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/format_registry.h"
#include "imaging/reader_base.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/streams.h"

namespace {

// Looks at one byte and puts the position back, so the next reader asked sees the same byte. At
// the end of the stream Read gives 0 bytes and the answer is false.
bool StartsWith(TStream& stream, char letter)
{
    const int64_t start = stream.Position();
    char first = 0;
    const bool match = stream.Read(&first, 1) == 1 && first == letter;
    stream.SetPosition(start);
    return match;
}

// Readers of the tests' own: each accepts streams that start with its letter.
class TReaderA : public DOzeriduZoDezazov {
    ZV_GRAPHIC_CLASS();

public:
    static bool ProbeStream(TStream& stream) { return StartsWith(stream, 'A'); }
};
ZV_DEFINE_GRAPHIC_CLASS(TReaderA, DOzeriduZoDezazov, &TReaderA::ProbeStream)

class TReaderB : public DOzeriduZoDezazov {
    ZV_GRAPHIC_CLASS();

public:
    static bool ProbeStream(TStream& stream) { return StartsWith(stream, 'B'); }
};
ZV_DEFINE_GRAPHIC_CLASS(TReaderB, DOzeriduZoDezazov, &TReaderB::ProbeStream)

// A picture class outside the readers: detection skips it whatever it says.
class TNotAReader : public TBitmap {
    ZV_GRAPHIC_CLASS();

public:
    static bool ProbeStream(TStream&) { return true; }
};
ZV_DEFINE_GRAPHIC_CLASS(TNotAReader, TBitmap, &TNotAReader::ProbeStream)

std::vector<std::string> ExtensionsOf(const TFileFormatList& list)
{
    std::vector<std::string> result;
    // One text such as "ab:TReaderA" per extension, in the list's order, lets a single comparison
    // check order, spelling and owner.
    for (const auto& entry : list.Extensions())
        result.push_back(entry->ExtText + ":" + entry->Owner->ReaderClass->Name);
    return result;
}

class FormatRegistryTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Registrations also went to TPicture, which outlives this list. ClearAll must take them
        // back from there too, which the lookup of "aaa" then shows.
        List.ClearAll();
        EXPECT_EQ(TPicture::ClassForExtension("aaa"), nullptr);
    }
    TFileFormatList List;
};

TEST_F(FormatRegistryTest, RegistersInOrderAndForwardsDescriptions)
{
    List.RegisterExtension("aaa", "A images", "", 8, false, TReaderA::StaticClass());
    List.RegisterExtension("ab", "", "Second A kind", 8, false, TReaderA::StaticClass());
    List.RegisterExtension("bbb", "B images", "", 8, false, TReaderB::StaticClass());
    // An empty extension is passed over without an error, so the list ends with three entries and
    // two classes.
    List.RegisterExtension("", "ignored", "", 8, false, TReaderB::StaticClass());
    EXPECT_EQ(ExtensionsOf(List), (std::vector<std::string>{"aaa:TReaderA", "ab:TReaderA", "bbb:TReaderB"}));
    ASSERT_EQ(List.Classes().size(), 2u);
    // "aaa" and "ab" share A's one class entry, which counts them.
    EXPECT_EQ(List.Classes()[0]->UseCount, 2u);
    // Lookup ignores case and gives a zero-based index in order of registration; -1 means not
    // found.
    EXPECT_EQ(List.FindExtension("AB"), 1);
    EXPECT_EQ(List.FindExtension(""), -1);
    EXPECT_EQ(List.FindClassEntry(TReaderB::StaticClass()), 1);
    EXPECT_EQ(TPicture::ClassForExtension("Ab"), TReaderA::StaticClass());

    std::string description;
    // "ab" was registered with an empty first text, so the second text is the one TPicture should
    // list.
    for (const auto& format : TPicture::FileFormats())
        if (format.Extension == "ab")
            description = format.Description;
    EXPECT_EQ(description, "Second A kind");
}

TEST_F(FormatRegistryTest, SecondRegistrationFailsUnlessReplacing)
{
    List.RegisterExtension("aaa", "A images", "", 8, false, TReaderA::StaticClass());
    try {
        // Case does not make a new extension: "AAA" collides with "aaa" even though the class
        // differs. FAIL is reached only if nothing was thrown.
        List.RegisterExtension("AAA", "", "", 8, false, TReaderB::StaticClass());
        FAIL();
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message(), "Attempt to register AAA twice.");
    }
    // With true as the fifth argument B takes the extension over instead of failing, and
    // TPicture's answer changes along with the list's.
    List.RegisterExtension("aaa", "B images", "", 8, true, TReaderB::StaticClass());
    EXPECT_EQ(ExtensionsOf(List), std::vector<std::string>{"aaa:TReaderB"});
    ASSERT_EQ(List.Classes().size(), 1u);  // A lost its only extension
    EXPECT_EQ(TPicture::ClassForExtension("aaa"), TReaderB::StaticClass());
}

TEST_F(FormatRegistryTest, WithdrawingAClassTakesExactlyItsExtensions)
{
    // A's and B's extensions alternate, so withdrawing A has to remove entries 0 and 2 and keep
    // the other two in order.
    List.RegisterExtension("aaa", "A", "", 8, false, TReaderA::StaticClass());
    List.RegisterExtension("bbb", "B", "", 8, false, TReaderB::StaticClass());
    List.RegisterExtension("ab", "", "", 8, false, TReaderA::StaticClass());
    List.RegisterExtension("bb2", "", "", 8, false, TReaderB::StaticClass());

    // An extension that is not registered removes nothing and raises no error.
    List.UnregisterExtension("zzz", TReaderA::StaticClass());
    EXPECT_EQ(List.Extensions().size(), 4u);
    // Here the empty extension stands for all the extensions of the class.
    List.UnregisterExtension("", TReaderA::StaticClass());
    EXPECT_EQ(ExtensionsOf(List), (std::vector<std::string>{"bbb:TReaderB", "bb2:TReaderB"}));
    EXPECT_EQ(TPicture::ClassForExtension("aaa"), nullptr);
    EXPECT_EQ(TPicture::ClassForExtension("bbb"), TReaderB::StaticClass());

    // B keeps its class entry while "bb2" still uses it. Removing that last extension, given in
    // upper case, empties the class list.
    List.UnregisterExtension("bbb", TReaderB::StaticClass());
    EXPECT_EQ(List.Classes().size(), 1u);
    List.UnregisterExtension("BB2", TReaderB::StaticClass());
    EXPECT_TRUE(List.Classes().empty());
    EXPECT_EQ(TPicture::ClassForExtension("bb2"), nullptr);
}

TEST_F(FormatRegistryTest, DetectionAsksReadersInOrderAndSkipsOtherClasses)
{
    // Registered first and with a probe that accepts everything, this class would win both stream
    // searches if it were asked.
    List.RegisterExtension("nar", "", "", 8, false, TNotAReader::StaticClass());
    List.RegisterExtension("bbb", "", "", 8, false, TReaderB::StaticClass());
    List.RegisterExtension("aaa", "", "", 8, false, TReaderA::StaticClass());
    TMemoryStream stream;
    stream.WriteBuffer("xxAyy", 5);
    // The search starts at the current position, not at the beginning. From offset 2 the next byte
    // is 'A', so B, asked first, declines and A accepts; from offset 0 it is 'x' and neither
    // accepts.
    stream.SetPosition(2);
    EXPECT_EQ(List.ClassFromContent(stream), TReaderA::StaticClass());
    EXPECT_EQ(stream.Position(), 2);
    stream.SetPosition(0);
    EXPECT_EQ(List.ClassFromContent(stream), nullptr);
    EXPECT_THROW(List.ClassFromContent(std::string("/no/such/file")), EFOpenError);
}

TEST(StartupFormats, FallbackClassesFollowTheMostRecentRegistration)
{
    ASSERT_NE(GlobalFormatList, nullptr);  // the test environment started the session
    const std::pair<const char*, const char*> cases[] = {
        {"BMP", "TBitmap"}, {"rle", "TBitmap"}, {"DIB", "TBitmap"}, {"ico", "TIcon"},
        {"wmf", "TMetafile"}, {"emf", "TMetafile"}, {"Ppm", "TPPMGraphic"}, {"pbm", "TPPMGraphic"},
        {"jpg", "TJPEGImage"}, {"JFIF", "TJPEGImage"}, {"png", "TPNGObject"}, {"Gif", "TGIFImage"},
        {"CEL", "TAutodeskGraphic"}, {"pic", "TAutodeskGraphic"}, {"cut", "TCUTGraphic"},
        {"rla", "TRLAGraphic"}, {"RPF", "TRLAGraphic"},
    };
    for (const auto& [extension, className] : cases) {
        // TPNGObject and TGIFImage, expected for "png" and "Gif", are absent from the detection
        // order in the next test: TPicture's lookup can answer with classes that the list does not
        // hold.
        const TGraphicClass found = TPicture::ClassForExtension(extension);
        // The name is read through found, so a missing class has to end the test first.
        ASSERT_NE(found, nullptr) << extension;
        EXPECT_STREQ(found->Name, className) << extension;
    }
}

// Content detection asks the readers in the order of their first
// registration.
TEST(StartupFormats, ClassesInDetectionOrder)
{
    // The whole order is compared because an earlier reader that accepts a stream keeps the later
    // ones from being asked.
    std::vector<std::string> names;
    for (const auto& entry : GlobalFormatList->Classes())
        names.push_back(entry->ReaderClass->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"TBitmap", "TIcon", "TMetafile", "TJPEGImage", "TTargaGraphic",
                                               "TTIFFGraphic", "TEPSGraphic", "TPCXGraphic", "TRLAGraphic",
                                               "TSGIGraphic", "TPSDGraphic", "TPPMGraphic", "TAutodeskGraphic",
                                               "TPCDGraphic", "TCUTGraphic", "TPSPGraphic", "TPNGGraphic",
                                               "TWebPGraphic", "THEIFGraphic", "TAVIFGraphic"}));
}

}  // namespace
