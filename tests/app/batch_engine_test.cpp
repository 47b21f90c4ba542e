// The batch engine with several files under way gives exactly what converting
// them one after another gives: the same files under the same names, the same
// reports in the same order. Also run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/batch_engine.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace {

namespace fs = std::filesystem;

// Every report of a run as a line, paths relative to the folder.
class TRecordedRun : public TBatchObserver {
public:
    explicit TRecordedRun(std::string folder) : FFolder(std::move(folder)) {}

    void Converted(size_t index, const TConversionResult& result) override
    {
        std::string line = std::to_string(index) + " -> " + Relative(result.OutputPath);
        for (const std::string& warning : result.Warnings)
            line += " warned: " + warning;
        for (const std::string& note : result.Notes)
            line += " noted: " + note;
        if (result.Original.Removed())
            line += " (source deleted)";
        if (result.UpToDate)
            line += " (up to date)";
        Lines.push_back(line);
    }
    void Repeated(size_t index, size_t earlier) override
    {
        Lines.push_back(std::to_string(index) + " is " + std::to_string(earlier));
    }
    void Failed(size_t index, const TFailedConversion& failure) override
    {
        Lines.push_back(std::to_string(index) + " failed: " + Relative(failure.Message));
    }

    std::vector<std::string> Lines;

private:
    std::string Relative(std::string text) const
    {
        for (size_t at; (at = text.find(FFolder)) != std::string::npos;)
            text.erase(at, FFolder.size());
        return text;
    }
    std::string FFolder;
};

// What a run leaves: the reports, and each file of the folder with its bytes.
struct TRunOutcome {
    std::vector<std::string> Reports;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Files;
    size_t Converted = 0, WithWarnings = 0, Failed = 0;
    bool operator==(const TRunOutcome&) const = default;
};

struct TScenario {
    const char* Name;
    std::function<void(const TTemporaryFolder&)> MakeFiles;
    std::vector<std::string> List;  // names in the folder
    TConversionOptions Options;
    bool KeepGoing = false;
    bool ConvertRepeatsOnce = false;
    const char* DiskSize = nullptr;  // the files on a small disk of their own
};

TRunOutcome RunScenario(const TScenario& scenario, unsigned jobs)
{
    std::optional<TSmallDisk> disk;
    std::optional<TTemporaryFolder> ownFolder;
    if (scenario.DiskSize)
        disk.emplace(scenario.DiskSize);
    else
        ownFolder.emplace();
    const TTemporaryFolder& folder = disk ? disk->Folder() : *ownFolder;
    scenario.MakeFiles(folder);
    std::vector<std::string> files;
    for (const std::string& name : scenario.List)
        files.push_back(folder.File(name));
    TRecordedRun recorded(folder.Path());
    TBatchEngine engine({scenario.Options, jobs, scenario.KeepGoing, scenario.ConvertRepeatsOnce});
    const TBatchSummary summary = engine.Run(files, recorded);
    TRunOutcome outcome{recorded.Lines, {}, summary.Converted, summary.WithWarnings, summary.Failed};
    // Hidden files too: a temporary file left behind would show here.
    for (const std::string& name : FolderEntries(folder.Path()))
        outcome.Files.emplace_back(name, ReadWholeFile(folder.File(name)));
    return outcome;
}

void MakePictures(const TTemporaryFolder& folder, std::initializer_list<const char*> names)
{
    int size = 2;
    for (const char* name : names) {
        WriteTestPicture(folder.File(name), size, size + 1);
        ++size;
    }
}

void CopyFixtures(const TTemporaryFolder& folder, std::initializer_list<const char*> paths)
{
    for (const std::string path : paths)
        WriteWholeFile(folder.File(path.substr(path.find('/') + 1)),
                       ReadWholeFile(std::string(ZV_TEST_DATA) + "/" + path));
}

void MakeDamagedBitmap(const TTemporaryFolder& folder, const char* name)
{
    std::vector<uint8_t> file = ReadWholeFile(std::string(ZV_TEST_DATA) + "/bmp/rle8.bmp");
    file.resize(file.size() - 10);
    WriteWholeFile(folder.File(name), file);
}

const TConversionOptions Png{.Format = TTargetFormat::Png};
const TConversionOptions PngNumbered{.Format = TTargetFormat::Png, .Overwrite = false};
const TConversionOptions GifDeleting{.Format = TTargetFormat::Gif, .DeleteOriginals = true, .DeletePermanently = true};
const TConversionOptions Bitmap{.Format = TTargetFormat::Bitmap};

std::vector<TScenario> Scenarios()
{
    return {
        {"colliding names",
         [](const TTemporaryFolder& f) {
             MakePictures(f, {"photo.bmp", "photo.ppm", "a.bmp", "photo.pgm.bmp"});
             WriteTestPicture(f.File("photo.png"), 1, 1);
             WriteTestPicture(f.File("photo.pgm"), 4, 4);
         },
         {"photo.bmp", "photo.ppm", "a.bmp", "photo.pgm", "photo.pgm.bmp"},
         PngNumbered},
        {"a failure in the middle",
         [](const TTemporaryFolder& f) {
             MakePictures(f, {"1.bmp", "2.bmp", "4.bmp", "5.bmp", "6.bmp", "7.bmp"});
             WriteWholeFile(f.File("3.bmp"), {'B', 'M', 1, 2});
         },
         {"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp", "6.bmp", "7.bmp"},
         Png},
        {"keep going past failures",
         [](const TTemporaryFolder& f) {
             MakePictures(f, {"1.bmp", "3.bmp", "5.bmp"});
             WriteWholeFile(f.File("2.bmp"), {'B', 'M', 1, 2});
             WriteWholeFile(f.File("4.ppm"), {'P', '6'});
         },
         {"1.bmp", "2.bmp", "3.bmp", "4.ppm", "5.bmp", "missing.bmp"},
         Png,
         true},
        {"deleting originals, one damaged, one listed twice",
         [](const TTemporaryFolder& f) {
             MakePictures(f, {"a.bmp", "b.ppm", "b.bmp", "c.bmp"});
             MakeDamagedBitmap(f, "damaged.bmp");
         },
         {"a.bmp", "b.ppm", "damaged.bmp", "b.bmp", "a.bmp", "c.bmp"},
         GifDeleting,
         true},
        {"listed twice, converted once",
         [](const TTemporaryFolder& f) { MakePictures(f, {"a.bmp", "b.ppm"}); },
         {"a.bmp", "b.ppm", "a.bmp", "./b.ppm"},
         PngNumbered,
         false,
         true},
        // Files prepared ahead must not take the space of the one whose turn
        // it is: 200 x 200 bitmaps take 30 pages of the disk's 256, so after
        // five sources three outputs fit, and the small sixth one.
        {"a disk that fills up",
         [](const TTemporaryFolder& f) {
             for (const char* name : {"1.ppm", "2.ppm", "3.ppm", "4.ppm", "5.ppm"})
                 WriteTestPicture(f.File(name), 200, 200);
             WriteTestPicture(f.File("6.ppm"), 20, 20);
         },
         {"1.ppm", "2.ppm", "3.ppm", "4.ppm", "5.ppm", "6.ppm"},
         Bitmap,
         true,
         false,
         "1m"},
        // Decoding libraries at work on several threads at once.
        {"WebP, HEIF and AVIF photos",
         [](const TTemporaryFolder& f) {
             CopyFixtures(f, {"heif/photo.heic", "heif/alpha.heic", "heif/phone.heic", "heif/photo.avif",
                              "heif/deep.avif", "webp/lossy.webp", "webp/alpha.webp", "webp/offset-frame.webp"});
         },
         {"photo.heic", "alpha.heic", "phone.heic", "photo.avif", "deep.avif", "lossy.webp", "alpha.webp",
          "offset-frame.webp"},
         PngNumbered},
        // exiv2 and libheif reading metadata, exiv2 writing it, on several
        // threads at once; the transparent GIF and the BMP target make notes.
        {"metadata carried into JPEG files",
         [](const TTemporaryFolder& f) {
             CopyFixtures(f, {"metadata/photo.tif", "metadata/photo.png", "metadata/photo.webp",
                              "metadata/photo.heic", "job/half_transparent.gif"});
         },
         {"photo.tif", "photo.png", "photo.webp", "photo.heic", "half_transparent.gif"},
         {.Format = TTargetFormat::Jpeg, .Overwrite = false}},
        {"metadata carried into PNG files",
         [](const TTemporaryFolder& f) {
             CopyFixtures(f, {"metadata/photo.jpg", "metadata/photo.tif", "metadata/photo.webp",
                              "metadata/photo.heic"});
         },
         {"photo.jpg", "photo.tif", "photo.webp", "photo.heic"},
         PngNumbered},
        {"metadata noted as not kept",
         [](const TTemporaryFolder& f) { CopyFixtures(f, {"metadata/photo.jpg", "metadata/photo.heic"}); },
         {"photo.jpg", "photo.heic"},
         Bitmap},
        // The large first file is written last of the three when files are
        // prepared ahead; in turn, the output it wrote is up to date for
        // the two after it.
        {"skipping outputs that are up to date, names colliding",
         [](const TTemporaryFolder& f) {
             WriteTestPicture(f.File("x.bmp"), 600, 400);
             MakePictures(f, {"x.ppm", "x.pgm"});
         },
         {"x.bmp", "x.ppm", "x.pgm"},
         {.Format = TTargetFormat::Png, .SkipExisting = true}},
        // With four jobs each of the two lends a thread: the TIFF file's
        // decodes every other strip (one of them damaged), the PNG file's
        // inflates its rows.
        {"pictures decoded with a lent thread",
         [](const TTemporaryFolder& f) { CopyFixtures(f, {"tiff/damaged_deflate_strip.tif", "png/im_rgb_8.png"}); },
         {"damaged_deflate_strip.tif", "im_rgb_8.png"},
         {.Format = TTargetFormat::Png,
          .ChangeResolution = true,
          .UseCustomOptions = true,
          .Reduce = false,
          .FixHeight = true,
          .FixedHeight = 9}},
    };
}

// A full disk is tried on a small file system where this process may mount
// one, and passed over (with a note) where it may not.
bool SmallDisksMount()
{
    static const bool mounts = TSmallDisk("64k").Mounted();
    if (!mounts)
        std::printf("A full disk is not tried: this process cannot mount a small file system.\n");
    return mounts;
}

TEST(BatchEngine, SeveralJobsGiveExactlyWhatOneJobGives)
{
    for (const TScenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.Name);
        if (scenario.DiskSize && !SmallDisksMount())
            continue;
        const TRunOutcome alone = RunScenario(scenario, 1);
        for (unsigned jobs : {2u, 4u}) {
            SCOPED_TRACE(std::to_string(jobs) + " jobs");
            const TRunOutcome together = RunScenario(scenario, jobs);
            EXPECT_EQ(together.Reports, alone.Reports);
            EXPECT_TRUE(together == alone);
        }
    }
}

// What one job gives is what converting in turn always gave.
TEST(BatchEngine, OneJobNamesReportsAndStopsInListOrder)
{
    const std::vector<TScenario> scenarios = Scenarios();
    const TRunOutcome named = RunScenario(scenarios[0], 1);
    EXPECT_EQ(named.Reports, (std::vector<std::string>{"0 -> photo (2).png", "1 -> photo (3).png", "2 -> a.png",
                                                       "3 -> photo (4).png", "4 -> photo.pgm.png"}));
    const TRunOutcome stopped = RunScenario(scenarios[1], 1);
    EXPECT_EQ(stopped.Reports, (std::vector<std::string>{"0 -> 1.png", "1 -> 2.png", "2 failed: Stream read error: the file ends early, within its header"}));
    EXPECT_EQ(stopped.Files.size(), 9u);  // seven sources, two outputs
    const TRunOutcome deleting = RunScenario(scenarios[3], 1);
    ASSERT_EQ(deleting.Reports.size(), 6u);
    EXPECT_EQ(deleting.Reports[0], "0 -> a.gif (source deleted)");
    EXPECT_EQ(deleting.Reports[4].rfind("4 failed: Cannot open file", 0), 0u) << deleting.Reports[4];
    EXPECT_NE(deleting.Reports[2].find("warned:"), std::string::npos);
    const TRunOutcome repeated = RunScenario(scenarios[4], 1);
    EXPECT_EQ(repeated.Reports, (std::vector<std::string>{"0 -> a.png", "1 -> b.png", "2 is 0", "3 is 1"}));
    if (SmallDisksMount()) {
        const TRunOutcome full = RunScenario(scenarios[5], 1);
        ASSERT_EQ(full.Reports.size(), 6u);
        EXPECT_EQ(full.Reports[3], "3 failed: Cannot write file \"4.bmp\". No space left on device.");
        EXPECT_EQ(full.Reports[5], "5 -> 6.bmp");
    }
    const TRunOutcome modern = RunScenario(scenarios[6], 1);
    EXPECT_EQ(modern.Converted, 8u);
    EXPECT_EQ(modern.WithWarnings + modern.Failed, 0u);
    const TRunOutcome noted = RunScenario(scenarios[9], 1);
    EXPECT_EQ(noted.Reports, (std::vector<std::string>{"0 -> photo.bmp noted: metadata not kept: BMP holds none",
                                                       "1 -> photo (2).bmp noted: metadata not kept: BMP holds none"}));
    const TRunOutcome skipped = RunScenario(scenarios[10], 1);
    EXPECT_EQ(skipped.Reports, (std::vector<std::string>{"0 -> x.png", "1 -> x.png (up to date)", "2 -> x.png (up to date)"}));
}

}  // namespace
