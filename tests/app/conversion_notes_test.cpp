// What a target could not keep of a file is noted, not warned about: the
// job's notes, zavoruvor-batch's --verbose lines and its --report file.
//
// Fixtures: tests/data/job/half_transparent.gif and opaque.bmp (ImageMagick,
// see conversion_output_test.cpp); tests/data/metadata/photo.jpg (ImageMagick
// tagged by exiftool, see make_fixtures.sh there); tests/data/tiff/jpeg_rgb.tif
// and tests/data/webp/oriented.webp (see the scripts and notes beside them).
#include <gtest/gtest.h>

#include <filesystem>

#include "app/conversion_job.h"
#include "app/json_text.h"
#include "tests/app/batch_output.h"
#include "tests/formats/writer_test_support.h"
#include "tests/test_files.h"

namespace {

std::string Fixture(const std::string& path)
{
    return std::string(ZV_TEST_DATA) + "/" + path;
}

// The outputs land beside their source, as photo.bmp does next to photo.jpg below, so tests
// convert a copy and leave the fixture tree alone. The name is free, so a test can give a file an
// extension or characters that its fixture lacks.
std::string CopyIntoFolder(const TTemporaryFolder& folder, const std::string& fixture, const std::string& name)
{
    WriteWholeFile(folder.File(name), ReadWholeFile(Fixture(fixture)));
    return folder.File(name);
}

TEST(ConversionNotes, SayWhatTheTargetCouldNotKeep)
{
    // Notes is the complete expected list in order; an empty one asserts that the conversion notes
    // nothing.
    struct TCase {
        const char* Fixture;
        TConversionOptions Options;
        std::vector<std::string> Notes;
    };
    // Options left out of a row keep their defaults, so each row shows just the settings that
    // decide its notes.
    const TCase cases[] = {
        {"job/half_transparent.gif", {.Format = TTargetFormat::Png}, {"transparency laid over white"}},
        {"job/opaque.bmp", {.Format = TTargetFormat::Png}, {}},
        {"metadata/photo.jpg", {.Format = TTargetFormat::Bitmap}, {"metadata not kept: BMP holds none"}},
        {"metadata/photo.jpg", {.Format = TTargetFormat::Gif}, {"metadata not kept: GIF holds none"}},
        // Stripping asked for it: nothing to note.
        {"metadata/photo.jpg", {.Format = TTargetFormat::Gif, .StripMetadata = true}, {}},
        {"metadata/photo.jpg", {.Format = TTargetFormat::Png}, {}},
        {"metadata/photo.jpg", {.Format = TTargetFormat::WebP}, {}},
        {"metadata/photo.jpg", {.Format = TTargetFormat::Avif, .Encoder = {.Speed = 9}},
         {"metadata not kept: it is not written into AVIF outputs"}},
        // What an output keeps is no note, and a picture already within the
        // bound asked for is.
        {"job/half_transparent.gif", {.Format = TTargetFormat::WebP}, {}},
        {"job/opaque.bmp",
         {.Format = TTargetFormat::Png, .ChangeResolution = true, .Bound = TSizeBound::Width, .BoundWidth = 48},
         {"converted at its own size, which is no larger than the size asked"}},
        // Tags that only say how a TIFF stores its pixels, or an orientation
        // alone, are no metadata to keep.
        {"tiff/jpeg_rgb.tif", {.Format = TTargetFormat::Bitmap}, {}},
        {"webp/oriented.webp", {.Format = TTargetFormat::Bitmap}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Fixture) + " to " + TargetFormatInfo(c.Options.Format).Name);
        // A new folder for each row: several rows copy the same photo to the same source.jpg, and
        // none should meet an output left by another.
        TTemporaryFolder folder;
        // The copy keeps its fixture's extension, dot included: job/opaque.bmp becomes source.bmp.
        const std::string source = CopyIntoFolder(folder, c.Fixture, "source" + std::filesystem::path(c.Fixture).extension().string());
        const TConversionResult result = ConvertFile(source, c.Options);
        EXPECT_EQ(result.Notes, c.Notes);
        EXPECT_TRUE(result.Warnings.empty()) << "a note is no warning";
    }
}

// Both runs convert the same file in the same folder, so the second meets the first one's output
// and must still print an identical list.
TEST(ConversionNotes, TheCommandLinePrintsThemOnlyWhenVerbose)
{
    TTemporaryFolder folder;
    const std::string source = CopyIntoFolder(folder, "job/half_transparent.gif", "logo.gif");
    const TBatchOutcome quiet = RunBatch({"--format", "png", source});
    const TBatchOutcome verbose = RunBatch({"--verbose", "--format", "png", source});
    ASSERT_EQ(verbose.Status, ExitSuccess) << verbose.Err;
    EXPECT_EQ(quiet.Err.find("Note:"), std::string::npos) << quiet.Err;
    // The match takes in the line break, so the note must end its line with nothing after the
    // text.
    EXPECT_NE(verbose.Err.find("Note: " + source + ": transparency laid over white\n"), std::string::npos)
        << verbose.Err;
    EXPECT_EQ(verbose.Out, quiet.Out) << "the list of outputs stays as scripts read it";
}

TEST(JsonText, EscapesWhatJsonMustAndReplacesBytesThatAreNotUTF8)
{
    const std::pair<std::string, std::string> cases[] = {
        {"photo.jpg", "\"photo.jpg\""},
        {"say \"cheese\"\\now", "\"say \\\"cheese\\\"\\\\now\""},
        {"line\nbreak\ttab\x01", "\"line\\nbreak\\ttab\\u0001\""},
        {"K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x93\xB7", "\"K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x93\xB7\""},
        {"\xFF.ppm", "\"\xEF\xBF\xBD.ppm\""},
        {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"overlong \xC0\xAF", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& [text, json] : cases)
        EXPECT_EQ(JsonString(text), json);
    EXPECT_EQ(JsonStringArray({}), "[]");
    EXPECT_EQ(JsonStringArray({"a", "b"}), "[\"a\", \"b\"]");
}

uint64_t SizeOf(const std::string& path)
{
    // Throws when the file does not exist, so a missing output fails the test instead of counting
    // as zero bytes.
    return std::filesystem::file_size(path);
}

// Every listed file has a line, whatever became of it; Python's own JSON
// parser reads each line, so the escaping is checked by another program.
TEST(BatchReportFile, OneJsonObjectPerListedFileAlsoWhenFilesFail)
{
    if (!ToolAvailable("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TTemporaryFolder folder;
    const std::string photo = CopyIntoFolder(folder, "metadata/photo.jpg", "photo.jpg");
    // The name holds quotes, a backslash and the byte FF, which is never valid in UTF-8, so the
    // report has to escape and replace within one path.
    const std::string logo = CopyIntoFolder(folder, "job/half_transparent.gif", "say \"logo\"\\\xFF.gif");
    // Both are bitmaps by their content.
    const std::string later = CopyIntoFolder(folder, "job/opaque.bmp", "later.ppm");
    // Four bytes that open like a bitmap but are far too short to be one; they are the 4 expected
    // as bytes_in of the failed line.
    WriteWholeFile(folder.File("broken.gif"), {'B', 'M', 1, 2});
    const std::string report = folder.File("run.jsonl");

    // The photo is listed twice to get a "repeated" line, and the expected lines follow the order
    // of these arguments.
    const TBatchOutcome run = RunBatch({"--format", "bmp", "--report", report, photo, logo, photo,
                                        folder.File("broken.gif"), later});
    // One failed file decides the exit status even though others were converted.
    EXPECT_EQ(run.Status, ExitFailure) << run.Err;

    // The script prints only what is stable between runs: base names, since the folder is
    // temporary, whether there is a message, and the type of the time, not its value. A null
    // output passes through the "and" untouched. The shell wraps the script in single quotes, so
    // it must contain none itself.
    const TToolResult read = RunTool(
        "python3 -c 'import json, os, sys\n"
        "for line in open(sys.argv[1], encoding=\"utf-8\"):\n"
        "    o = json.loads(line)\n"
        "    print(json.dumps([os.path.basename(o[\"source\"]), o[\"output\"] and os.path.basename(o[\"output\"]),\n"
        "        o[\"status\"], o[\"message\"] is not None, o[\"bytes_in\"], o[\"bytes_out\"], o[\"warnings\"],\n"
        "        o[\"notes\"], type(o[\"milliseconds\"]).__name__]))' " +
        Quoted(report));
    // Python exits with an error on a malformed line, a missing key or bytes that are not UTF-8.
    ASSERT_EQ(read.Status, 0) << "not JSON lines";
    const std::string metadataNote = "[\"metadata not kept: BMP holds none\"]";
    const std::string expected =
        "[\"photo.jpg\", \"photo.bmp\", \"converted\", false, " + std::to_string(SizeOf(photo)) + ", " +
        std::to_string(SizeOf(folder.File("photo.bmp"))) + ", [], " + metadataNote + ", \"float\"]\n" +
        "[\"say \\\"logo\\\"\\\\\\ufffd.gif\", \"say \\\"logo\\\"\\\\\\ufffd.bmp\", \"converted\", false, " +
        std::to_string(SizeOf(logo)) + ", " + std::to_string(SizeOf(folder.File("say \"logo\"\\\xFF.bmp"))) +
        ", [], [\"transparency laid over white\"], \"float\"]\n" +
        "[\"photo.jpg\", null, \"repeated\", true, null, null, [], [], \"NoneType\"]\n" +
        "[\"broken.gif\", null, \"failed\", true, 4, null, [], [], \"float\"]\n" +
        "[\"later.ppm\", null, \"not converted\", false, null, null, [], [], \"NoneType\"]\n";
    // Comparing the whole text also catches extra, missing or reordered lines.
    EXPECT_EQ(std::string(read.Output.begin(), read.Output.end()), expected);
}

TEST(BatchReportFile, AReportThatCannotBeCreatedStopsTheRunBeforeAnyFile)
{
    TTemporaryFolder folder;
    const std::string source = CopyIntoFolder(folder, "job/opaque.bmp", "a.bmp");
    // The folder "missing" is never made, so the report cannot be opened there.
    const TBatchOutcome run = RunBatch({"--format", "png", "--report", folder.File("missing/run.jsonl"), source});
    EXPECT_EQ(run.Status, ExitUsage);
    EXPECT_NE(run.Err.find("Cannot create the report file"), std::string::npos) << run.Err;
    // The source is convertible, so the absent a.png shows that the run ended before reaching it.
    EXPECT_FALSE(std::filesystem::exists(folder.File("a.png")));
}

}  // namespace
