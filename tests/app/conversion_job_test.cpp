/*
 * Conversions run on small files in temporary folders, and the tests check what ConvertFile
 * returns or throws, which names the folder then holds and, where it matters, the bytes or pixels
 * left. Most sources are drawn by WriteTestBitmap from the colour formula in TestColour, and
 * ExpectTestBitmap computes the same formula again to compare, so no reference picture is needed.
 * FailureMessage turns an exception into text that can be compared. Much of the checking concerns
 * the order of saving and deleting: a source may go after its output is complete, and must stay
 * after a failure or a warning.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/conversion_job.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"

namespace {

// Sets the target and leaves every other option at its default. Tests that need more copy it
// first, since it is constant.
constexpr TConversionOptions ToBitmap{.Format = TTargetFormat::Bitmap};

// Red follows the column, green the row and blue their sum, so swapped axes or channels show up:
// (1, 0) gives 40, 0, 1 and (0, 1) gives 0, 60, 1. The casts wrap modulo 256, so column 7 has red
// 280 - 256 = 24; wide pictures repeat colours but stay predictable.
TColor TestColour(int x, int y)
{
    return RGBColor(uint8_t(x * 40), uint8_t(y * 60), uint8_t(x + y));
}

void WriteTestBitmap(const std::string& path, int width, int height)
{
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const TColor c = TestColour(x, y);
            // Three bytes a pixel, stored blue, green, red. The row start is asked for anew
            // because bitmap rows may be padded: 5 pixels take 15 bytes, which a BMP file rounds
            // up to 16.
            uint8_t* pixel = bitmap.ScanLine(y) + 3 * x;
            pixel[0] = BlueOf(c);
            pixel[1] = GreenOf(c);
            pixel[2] = RedOf(c);
        }
    bitmap.SaveToFile(path);
}

// A failed ASSERT here leaves this helper and not the calling test, which runs on. The size is
// checked before the pixels so that the loop stays inside the picture.
void ExpectTestBitmap(const std::string& path, int width, int height)
{
    TBitmap bitmap;
    bitmap.LoadFromFile(path);
    ASSERT_EQ(bitmap.Width(), width);
    ASSERT_EQ(bitmap.Height(), height);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(bitmap.PixelColor(x, y), TestColour(x, y)) << x << "," << y;
}

std::string FailureMessage(const std::string& source, const TConversionOptions& options)
{
    try {
        ConvertFile(source, options);
    } catch (const std::exception& error) {
        return error.what();
    }
    // Equals no expected message and has no expected prefix, so a conversion that wrongly succeeds
    // fails the caller's comparison.
    return "(no failure)";
}

TEST(ConversionJob, WritesNextToTheSourceAtItsOwnSize)
{
    TTemporaryFolder folder;
    WriteTestBitmap(folder.File("photo.dib"), 5, 3);
    const TConversionResult result = ConvertFile(folder.File("photo.dib"), ToBitmap);
    EXPECT_EQ(result.OutputPath, folder.File("photo.bmp"));
    EXPECT_FALSE(result.Original.Removed());
    ExpectTestBitmap(folder.File("photo.bmp"), 5, 3);
    // The exact list also shows that no temporary file was left behind.
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"photo.bmp", "photo.dib"}));
}

TEST(ConversionJob, ConvertingTwiceWithoutOverwriteNumbersTheSecondOutput)
{
    TTemporaryFolder folder;
    WriteTestBitmap(folder.File("a.dib"), 2, 2);
    TConversionOptions options = ToBitmap;
    options.Overwrite = false;
    // The name is free the first time, so it gets no number. The second call finds a.bmp taken and
    // counts from 2.
    EXPECT_EQ(ConvertFile(folder.File("a.dib"), options).OutputPath, folder.File("a.bmp"));
    EXPECT_EQ(ConvertFile(folder.File("a.dib"), options).OutputPath, folder.File("a (2).bmp"));
    ExpectTestBitmap(folder.File("a (2).bmp"), 2, 2);
}

TEST(ConversionJob, DeletesTheSourceOnlyAfterASuccessfulSave)
{
    TTemporaryFolder folder;
    TConversionOptions options = ToBitmap;
    options.DeleteOriginals = true;

    WriteTestBitmap(folder.File("gone.dib"), 3, 1);
    // Removed() is asked rather than one particular fate, because DeletePermanently is not set
    // here.
    EXPECT_TRUE(ConvertFile(folder.File("gone.dib"), options).Original.Removed());
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"gone.bmp"});

    // A folder where the output belongs makes the save fail; the source stays.
    WriteTestBitmap(folder.File("kept.dib"), 3, 1);
    std::filesystem::create_directory(folder.File("kept.bmp"));
    const std::string message = FailureMessage(folder.File("kept.dib"), options);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // The system's reason follows the prefix and is not compared.
    EXPECT_EQ(message.rfind("Cannot create file \"" + folder.File("kept.bmp") + "\". ", 0), 0u) << message;
    ExpectTestBitmap(folder.File("kept.dib"), 3, 1);
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"gone.bmp", "kept.bmp", "kept.dib"}));
}

// Source and output are one path here, so carrying out DeleteOriginals after the save would
// destroy the only copy of the picture.
TEST(ConversionJob, RewritingASourceInPlaceNeverDeletesTheResult)
{
    TTemporaryFolder folder;
    WriteTestBitmap(folder.File("same.bmp"), 4, 2);
    TConversionOptions options = ToBitmap;
    options.DeleteOriginals = true;
    const TConversionResult result = ConvertFile(folder.File("same.bmp"), options);
    EXPECT_EQ(result.OutputPath, folder.File("same.bmp"));
    EXPECT_FALSE(result.Original.Removed());
    ExpectTestBitmap(folder.File("same.bmp"), 4, 2);
}

TEST(ConversionJob, AFailedSaveKeepsTheFileThatWasThere)
{
    // A GIF row holds at most 65535 pixels: the writer fails once the save
    // has begun.
    TTemporaryFolder folder;
    // One pixel more than a GIF row can hold, while the height stays at 1 to keep the file small.
    WriteTestBitmap(folder.File("photo.dib"), 65536, 1);
    WriteWholeFile(folder.File("photo.gif"), {'o', 'l', 'd'});
    TConversionOptions options{.Format = TTargetFormat::Gif, .DeleteOriginals = true};
    EXPECT_EQ(FailureMessage(folder.File("photo.dib"), options),
              "GIF images cannot be larger than 65535 x 65535 pixels");
    // The old bytes survive only if the existing file is not emptied or replaced before the writer
    // has finished.
    EXPECT_EQ(ReadWholeFile(folder.File("photo.gif")), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"photo.dib", "photo.gif"}));
}

TEST(ConversionJob, AnUnwritableFolderEndsInAMessageAndKeepsTheSource)
{
    TTemporaryFolder folder;
    WriteTestBitmap(folder.File("photo.dib"), 3, 2);
    TConversionOptions options = ToBitmap;
    options.DeleteOriginals = true;
    // Declared outside the block because it is checked after the guard is gone. The guard's life
    // covers the conversion alone, so the later checks and the folder's cleanup do not run under
    // it.
    std::string message;
    {
        TUnwritableFolder unwritable(folder.Path());
        if (!unwritable.Active())
            GTEST_SKIP() << "cannot make a folder unwritable here";
        message = FailureMessage(folder.File("photo.dib"), options);
    }
    EXPECT_EQ(message.rfind("Cannot create file \"" + folder.File("photo.bmp") + "\". ", 0), 0u) << message;
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"photo.dib"});
    ExpectTestBitmap(folder.File("photo.dib"), 3, 2);
}

TEST(ConversionJob, BadSourcesEndInAClearMessageAndStayUntouched)
{
    TTemporaryFolder folder;
    std::filesystem::create_directory(folder.File("album.bmp"));
    WriteWholeFile(folder.File("notes.txt"), {'h', 'i'});
    // The same first 16 bytes as corruptBitmap, but nothing after them, so reading stops within
    // the header. The other goes on to 54 bytes and is refused for what it says.
    const std::vector<uint8_t> truncatedBitmap = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0};
    const std::vector<uint8_t> corruptBitmap = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                                0, 0, 0, 0,   1, 0, 0, 0, 1, 0, 24, 0, 9, 0, 0, 0, 0, 0, 0, 0,
                                                0, 0, 0, 0,   0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0};
    const std::vector<uint8_t> corruptIcon = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0xFF, 0xFF, 0, 0, 22, 0, 0, 0};
    WriteWholeFile(folder.File("cut.bmp"), truncatedBitmap);
    WriteWholeFile(folder.File("bad.bmp"), corruptBitmap);
    WriteWholeFile(folder.File("bad.ico"), corruptIcon);
    // A Targa header of an image without pixels, 0 x 0, then a byte.
    std::vector<uint8_t> emptyTarga(19, 0);
    emptyTarga[16] = 8;
    WriteWholeFile(folder.File("empty.tga"), emptyTarga);
    struct Case {
        std::string Path, Message;
    };
    const Case cases[] = {
        {folder.File("missing.bmp"),
         "Cannot open file \"" + folder.File("missing.bmp") + "\". No such file or directory."},
        {folder.File("album.bmp"), "Cannot open file \"" + folder.File("album.bmp") + "\". It is a folder, not a file."},
        {folder.File("notes.txt"), "Unknown picture file extension (.txt)"},
        {folder.File("cut.bmp"), "Stream read error: the file ends early, within its header"},
        {folder.File("bad.bmp"), "Bitmap image is not valid"},
        {folder.File("bad.ico"), "Stream read error: the file ends early, within its image data"},
        {folder.File("empty.tga"), "The file holds no picture: it is 0 pixels wide or high"},
    };
    // Deletion is asked for in every case, so a source removed despite the failure would be
    // missing from the final list.
    TConversionOptions options = ToBitmap;
    options.DeleteOriginals = true;
    for (const Case& c : cases)
        EXPECT_EQ(FailureMessage(c.Path, options), c.Message);
    EXPECT_EQ(ReadWholeFile(folder.File("notes.txt")), (std::vector<uint8_t>{'h', 'i'}));
    EXPECT_EQ(ReadWholeFile(folder.File("bad.ico")), corruptIcon);
    // Neither notes.bmp nor empty.bmp appears: a refused source leaves no output, not even an
    // empty one.
    EXPECT_EQ(FolderEntries(folder.Path()),
              (std::vector<std::string>{"album.bmp", "bad.bmp", "bad.ico", "cut.bmp", "empty.tga", "notes.txt"}));
}

TEST(ConversionJob, AFileThatWarnedConvertsButKeepsItsSource)
{
    // The run-length bitmap cut inside its pixel data: what is there
    // converts, and the missing rest is only in the source.
    TTemporaryFolder folder;
    std::vector<uint8_t> file = ReadWholeFile(std::string(ZV_TEST_DATA) + "/bmp/rle8.bmp");
    file.resize(file.size() - 10);
    WriteWholeFile(folder.File("cut.bmp"), file);
    // Must exist before the conversion starts, to collect the warnings shown during it.
    TShownWarnings warnings;

    const TConversionResult result =
        ConvertFile(folder.File("cut.bmp"), {.Format = TTargetFormat::Png, .DeleteOriginals = true});

    ASSERT_EQ(warnings.Texts.size(), 1u);
    // The caller gets the same texts that were shown. One warning is enough to keep the original,
    // although the save itself succeeded and DeleteOriginals is set.
    EXPECT_EQ(result.Warnings, warnings.Texts);
    EXPECT_FALSE(result.Original.Removed());
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"cut.bmp", "cut.png"}));
}

TEST(ConversionJob, ASourceThatCannotBeDeletedIsReported)
{
    // In a folder with the sticky bit, only a file's owner may delete it.
    TTemporaryFolder folder;
    WriteTestBitmap(folder.File("theirs.dib"), 2, 2);
    // The verdict travels back as the returned number: 0 when the expected fate and reason came
    // back, 1 otherwise, with the details printed to stderr. CannotSwitchUser is told apart from
    // both.
    const int status = RunAsOrdinaryUser(folder.Path(), [&folder] {
        TConversionOptions options = ToBitmap;
        options.DeleteOriginals = true;
        options.DeletePermanently = true;
        const TConversionResult result = ConvertFile(folder.File("theirs.dib"), options);
        // A refused deletion is no exception: the output is already saved, so the result carries
        // the fate and the system's reason instead.
        if (result.Original.Fate == TOriginalFate::KeptUndeletable && result.Original.Reason == "Operation not permitted.")
            return 0;
        std::fprintf(stderr, "removed: %d, reason: %s\n", result.Original.Removed(), result.Original.Reason.c_str());
        return 1;
    });
    ASSERT_NE(status, CannotSwitchUser) << "cannot switch to an ordinary user here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"theirs.bmp", "theirs.dib"}));
}

TEST(ConversionJob, FilesAreReadAsWhatTheirBytesSayTheyAre)
{
    // A misleading extension, or none, does not stop a file that plainly is
    // a bitmap, an icon, a placeable metafile or a JPEG file.
    TTemporaryFolder folder;
    const std::string data = std::string(ZV_TEST_DATA);
    WriteWholeFile(folder.File("photo.bmp"), ReadWholeFile(data + "/jpeg/rgb.jpg"));
    WriteWholeFile(folder.File("logo.png"), ReadWholeFile(data + "/job/half_transparent.ico"));
    WriteTestBitmap(folder.File("scan"), 3, 2);
    WriteWholeFile(folder.File("drawing"), ReadWholeFile(data + "/metafile/drawing.wmf"));
    // With Overwrite off, logo.png cannot become logo.png, as the source itself holds that name,
    // so its output is numbered. The other three find their names free; a source without an
    // extension simply gains one.
    const std::pair<const char*, const char*> cases[] = {{"photo.bmp", "photo.png"},
                                                         {"logo.png", "logo (2).png"},
                                                         {"scan", "scan.png"},
                                                         {"drawing", "drawing.png"}};
    for (const auto& [source, output] : cases) {
        SCOPED_TRACE(source);
        TConversionOptions options{.Format = TTargetFormat::Png, .Overwrite = false};
        EXPECT_EQ(ConvertFile(folder.File(source), options).OutputPath, folder.File(output));
    }
    // The source without an extension still has its pixels after its conversion.
    ExpectTestBitmap(folder.File("scan"), 3, 2);
}

}  // namespace
