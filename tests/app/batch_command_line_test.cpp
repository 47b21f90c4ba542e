/*
 * Pins down how ParseBatchCommandLine turns a list of arguments into a TBatchCommand: defaults,
 * option spellings, output folders, shards, file lists and refusals. The tests parse short lists
 * and compare the resulting fields, and what cannot be used must throw EConversionError. The
 * tables print the arguments or shard text of a failing row, since one assertion serves them all.
 * The file names are mostly placeholders.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/batch_command_line.h"

namespace {

// Only file names are given here, so a default changed by accident in one of these fields shows up
// as a failure.
TEST(BatchCommandLine, DefaultsAreThoseOfTheWindow)
{
    const TBatchCommand command = ParseBatchCommandLine({"a.ppm", "b.tif"});
    EXPECT_EQ(command.Files, (std::vector<std::string>{"a.ppm", "b.tif"}));
    EXPECT_EQ(command.Options.Format, TTargetFormat::Jpeg);
    EXPECT_TRUE(command.Options.Overwrite);
    EXPECT_FALSE(command.Options.DeleteOriginals);
    EXPECT_FALSE(command.Options.ChangeResolution);
    EXPECT_FALSE(command.KeepGoing);
    EXPECT_EQ(command.Jobs, 0u);  // one per processor
    // Metadata is kept, as in the window; dates are the outputs' own.
    EXPECT_FALSE(command.Options.StripMetadata);
    EXPECT_FALSE(command.Options.KeepDates);
    EXPECT_FALSE(command.Verbose);
    EXPECT_TRUE(command.ReportFile.empty());
}

TEST(BatchCommandLine, MetadataDatesNotesAndReportOptions)
{
    const TBatchCommand command =
        ParseBatchCommandLine({"--strip", "--keep-dates", "--verbose", "--report", "run.jsonl", "x"});
    EXPECT_TRUE(command.Options.StripMetadata);
    EXPECT_TRUE(command.Options.KeepDates);
    EXPECT_TRUE(command.Verbose);
    // The word after --report is taken as its value and not as a file to convert.
    EXPECT_EQ(command.ReportFile, "run.jsonl");
    // The short form, and below it the form with an equals sign, must give the same as the long
    // spelling above.
    EXPECT_TRUE(ParseBatchCommandLine({"-v", "x"}).Verbose);
    EXPECT_EQ(ParseBatchCommandLine({"--report=r.jsonl", "x"}).ReportFile, "r.jsonl");
}

TEST(BatchCommandLine, OptionsSetTheMatchingWindowControls)
{
    // A preset turns ChangeResolution on but leaves UseCustomOptions off, whereas --reduce below
    // turns UseCustomOptions on. The preset number is stored as typed, 3 for 3, without a shift to
    // counting from zero.
    const TBatchCommand preset = ParseBatchCommandLine({"--format", "png", "--preset", "3", "--no-overwrite", "x"});
    EXPECT_EQ(preset.Options.Format, TTargetFormat::Png);
    EXPECT_TRUE(preset.Options.ChangeResolution);
    EXPECT_FALSE(preset.Options.UseCustomOptions);
    EXPECT_EQ(preset.Options.PresetIndex, 3);
    EXPECT_FALSE(preset.Options.Overwrite);

    const TBatchCommand reduce = ParseBatchCommandLine({"--reduce", "80", "--delete-originals", "--keep-going", "x"});
    EXPECT_TRUE(reduce.Options.UseCustomOptions && reduce.Options.Reduce);
    // 80 is the highest percentage accepted; the refusals at the end of the file include 81.
    EXPECT_EQ(reduce.Options.ReducePercent, 80);
    EXPECT_TRUE(reduce.Options.DeleteOriginals);
    EXPECT_TRUE(reduce.KeepGoing);
    EXPECT_EQ(ParseBatchCommandLine({"--jobs", "3", "x"}).Jobs, 3u);
    EXPECT_EQ(ParseBatchCommandLine({"-j", "1", "x"}).Jobs, 1u);

    // The bare -- ends the options, so the name after it is a file although it starts with dashes.
    // The fixed height and the percentage are alternatives, hence the check that Reduce stays off.
    const TBatchCommand height = ParseBatchCommandLine({"--height", "120", "--", "--odd-name.bmp"});
    EXPECT_TRUE(height.Options.FixHeight);
    EXPECT_FALSE(height.Options.Reduce);
    EXPECT_EQ(height.Options.FixedHeight, 120);
    EXPECT_EQ(height.Files, std::vector<std::string>{"--odd-name.bmp"});
}

TEST(BatchCommandLine, AnOutputFolderMirrorsFromTheCommonParentOfTheGivenPaths)
{
    // A file counts by its folder, a folder by the folder above it, so that
    // it keeps its own name under the output folder.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"/p/a/x.bmp"}, "/p/a"},
        {{"/p/a/x.bmp", "/p/b/y.bmp"}, "/p"},
        {{"/p/a/x.bmp", "/p/a"}, "/p"},
        {{"/p/a/", "/p/a/b/../c/x.bmp"}, "/p"},
        {{"/p/a/x.bmp", "/q/y.bmp"}, "/"},
    };
    // In the fourth case the folder /p/a/ counts by /p despite its trailing slash, and
    // /p/a/b/../c/x.bmp counts by /p/a/c once the dots are resolved, so the common parent is /p.
    // In the last case the paths share nothing but the root.
    for (const auto& [paths, root] : cases) {
        // The options come first and the paths of the case follow, with -r as the short form for
        // Recursive.
        std::vector<std::string> arguments = {"-r", "--dry-run", "--output-dir=/out"};
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        const TBatchCommand command = ParseBatchCommandLine(arguments);
        EXPECT_TRUE(command.Recursive && command.DryRun);
        EXPECT_EQ(command.Options.OutputFolders.Folder, "/out");
        EXPECT_EQ(command.Options.OutputFolders.SourceRoot, root) << testing::PrintToString(paths);
    }
    // Without --output-dir the folder stays empty.
    EXPECT_TRUE(ParseBatchCommandLine({"x"}).Options.OutputFolders.Folder.empty());
}

TEST(BatchCommandLine, FormatNamesAndInlineValuesAreReadAsUsersWriteThem)
{
    // Format names are matched whatever their case, and jpeg and jpg mean the same format.
    const std::pair<std::vector<std::string>, TTargetFormat> cases[] = {
        {{"--format", "jpeg", "x"}, TTargetFormat::Jpeg}, {{"--format", "JPG", "x"}, TTargetFormat::Jpeg},
        {{"--format=PNG", "x"}, TTargetFormat::Png},       {{"--format=Gif", "x"}, TTargetFormat::Gif},
        {{"--format", "BMP", "x"}, TTargetFormat::Bitmap},
    };
    for (const auto& [arguments, format] : cases)
        EXPECT_EQ(ParseBatchCommandLine(arguments).Options.Format, format) << testing::PrintToString(arguments);

    // After the bare -- even a well-formed option such as --height=3 is a file name.
    const TBatchCommand inlineValues = ParseBatchCommandLine({"--reduce=25", "--", "--height=3"});
    EXPECT_EQ(inlineValues.Options.ReducePercent, 25);
    EXPECT_EQ(inlineValues.Files, std::vector<std::string>{"--height=3"});
}

TEST(BatchCommandLine, OutputOptionsSetTheirSettings)
{
    // Each row pairs its arguments with a check of the parsed options. The lambdas capture
    // nothing, so they convert to plain function pointers.
    struct Case {
        std::vector<std::string> Arguments;
        bool (*Holds)(const TConversionOptions&);
    };
    // Options tied to certain formats are given together with --format, because they are refused
    // elsewhere: --lossless alone throws, as the last test shows. --quality 75 passes without a
    // format since the default is Jpeg.
    const Case cases[] = {
        {{"--format", "webp", "x"}, [](const TConversionOptions& o) { return o.Format == TTargetFormat::WebP; }},
        {{"--format=AVIF", "x"}, [](const TConversionOptions& o) { return o.Format == TTargetFormat::Avif; }},
        {{"--quality", "75", "x"}, [](const TConversionOptions& o) { return o.Encoder.Quality == 75; }},
        {{"--format=webp", "-q", "1", "x"}, [](const TConversionOptions& o) { return o.Encoder.Quality == 1; }},
        {{"--format=webp", "--lossless", "x"}, [](const TConversionOptions& o) { return o.Encoder.Lossless; }},
        {{"--format=avif", "--speed=9", "--quality=100", "x"},
         [](const TConversionOptions& o) { return o.Encoder.Speed == 9 && o.Encoder.Quality == 100; }},
        {{"--format=gif", "--gif-palette", "Adaptive", "x"},
         [](const TConversionOptions& o) { return o.Encoder.AdaptiveGifPalette; }},
        {{"--format=gif", "--gif-palette", "fixed", "x"},
         [](const TConversionOptions& o) { return !o.Encoder.AdaptiveGifPalette; }},
        {{"--format=png", "--keep-transparency", "x"}, [](const TConversionOptions& o) { return o.KeepTransparency; }},
        {{"--width", "800", "x"},
         [](const TConversionOptions& o) {
             // Bound tells how BoundWidth is to be read: as the width here, as one side of the box
             // for --fit, and as the longer edge for --long-edge.
             return o.ChangeResolution && o.Bound == TSizeBound::Width && o.BoundWidth == 800;
         }},
        {{"--fit=1920x1080", "x"},
         [](const TConversionOptions& o) {
             // Only the box uses both numbers; 1920x1080 splits at the x into width and height.
             return o.Bound == TSizeBound::Box && o.BoundWidth == 1920 && o.BoundHeight == 1080;
         }},
        {{"--long-edge", "2048", "x"},
         [](const TConversionOptions& o) { return o.Bound == TSizeBound::LongEdge && o.BoundWidth == 2048; }},
        {{"--suffix", "_web", "x"}, [](const TConversionOptions& o) { return o.Suffix == "_web"; }},
        {{"--skip-existing", "x"}, [](const TConversionOptions& o) { return o.SkipExisting; }},
        // Without these options nothing changes: the window's outputs.
        {{"x"},
         [](const TConversionOptions& o) {
             // Quality 0 means that none was given. It cannot be mistaken for a user's choice,
             // because --quality 0 is refused.
             return o.Encoder.Quality == 0 && !o.Encoder.Lossless && o.Encoder.Speed == -1 &&
                    !o.Encoder.AdaptiveGifPalette && !o.KeepTransparency && o.Bound == TSizeBound::None &&
                    o.Suffix.empty() && !o.SkipExisting;
         }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.Holds(ParseBatchCommandLine(c.Arguments).Options)) << testing::PrintToString(c.Arguments);
}

TEST(BatchCommandLine, ShardAndListOptions)
{
    // The index counts from zero, so the last of four shards is 3/4, and 2/2 is among the
    // refusals.
    const std::pair<std::string, std::pair<int, int>> shards[] = {
        {"0/1", {0, 1}}, {"3/4", {3, 4}}, {"0/4", {0, 4}}, {"999/1000", {999, 1000}}};
    for (const auto& [text, part] : shards) {
        const TShard shard = ParseBatchCommandLine({"--shard", text, "x"}).Shard;
        EXPECT_EQ(std::make_pair(shard.Index, shard.Count), part) << text;
    }
    // Without --shard there is a single part, which is the whole list.
    EXPECT_EQ(ParseBatchCommandLine({"x"}).Shard.Count, 1);

    // The list's names follow those of the command line; an output folder
    // mirrors from the parent of all of them.
    using namespace std::string_literals;
    // The s suffix makes a std::string that keeps the embedded NULs; a plain literal would end at
    // the first. The two NULs in a row enclose an empty name, which must be dropped, and the one
    // at the end must not add another file.
    std::istringstream list("/p/b/y.bmp\0\0/p/c/z.bmp\0"s);
    // The name - reads the list from the stream passed as second argument, and -0 makes NUL the
    // separator.
    const TBatchCommand command =
        ParseBatchCommandLine({"--output-dir=/out", "-0", "--files-from", "-", "/p/a/x.bmp"}, list);
    EXPECT_EQ(command.Files, (std::vector<std::string>{"/p/a/x.bmp", "/p/b/y.bmp", "/p/c/z.bmp"}));
    // The folders /p/a, /p/b and /p/c meet in /p; the command line's file alone would have given
    // /p/a.
    EXPECT_EQ(command.Options.OutputFolders.SourceRoot, "/p");
    // --help reads no list, which may be standard input.
    EXPECT_TRUE(ParseBatchCommandLine({"--help", "--files-from", "/no/such/list"}).ShowHelp);
}

TEST(BatchCommandLine, RefusesWhatItCannotUse)
{
    // Most rows name a file x, so that the refusal comes from the option and not from a lack of
    // input. Several sit just past a limit accepted above: 81 percent, quality 101, speed 10.
    // Others have trailing characters, as in 5x or 0/2/1, a missing value, a value on a switch
    // that takes none, two size options at once, or an option that does not fit the format.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--format", "tiff", "x"},
        {"--preset", "11", "x"},
        {"--reduce", "81", "x"},
        {"--reduce", "5x", "x"},
        {"--height", "0", "x"},
        {"--preset", "1", "--reduce", "10", "x"},
        {"--bogus", "x"},
        {"x", "--format"},
        {"--format=", "x"},
        {"--keep-going=yes", "x"},
        {"--jobs", "0", "x"},
        {"--jobs", "many", "x"},
        {"--output-dir=", "x"},
        {"--output-dir", "/dev/null", "x"},
        {"--dry-run=yes", "x"},
        {"--strip=yes", "x"},
        {"--report", "x"},
        {"--report=", "x"},
        {"--report", "r.jsonl", "--dry-run", "x"},
        {"--quality", "0", "x"},
        {"--quality", "101", "x"},
        {"--format=png", "--quality", "80", "x"},
        {"--lossless", "x"},
        {"--format=webp", "--lossless", "--quality=80", "x"},
        {"--format=avif", "--speed", "10", "x"},
        {"--format=webp", "--speed", "5", "x"},
        {"--gif-palette", "adaptive", "x"},
        {"--format=gif", "--gif-palette", "octree", "x"},
        {"--keep-transparency", "x"},
        {"--format=bmp", "--keep-transparency", "x"},
        {"--width", "0", "x"},
        {"--fit", "1920", "x"},
        {"--fit", "1920x", "x"},
        {"--fit", "0x10", "x"},
        {"--long-edge", "-5", "x"},
        {"--height", "100", "--width", "100", "x"},
        {"--fit", "10x10", "--long-edge", "10", "x"},
        {"--suffix", "a/b", "x"},
        {"--skip-existing=yes", "x"},
        {"--shard", "3/2", "x"},
        {"--shard", "2/2", "x"},
        {"--shard", "x", "x"},
        {"--shard", "1/0", "x"},
        {"--shard=-1/2", "x"},
        {"--shard", "1", "x"},
        {"--shard", "/2", "x"},
        {"--shard", "0/2/1", "x"},
        {"--shard", " 0/2", "x"},
        {"-0", "x"},
        {"--null=yes", "--files-from=-", "x"},
        {"--files-from=", "x"},
        {"--files-from", "-", "--files-from", "-", "x"},
        {"--files-from", "-"},
    };
    for (const auto& arguments : cases)
        EXPECT_THROW(ParseBatchCommandLine(arguments), EConversionError) << testing::PrintToString(arguments);
    // Help is the exception to needing a file: the empty list above throws, but --help alone
    // parses.
    EXPECT_TRUE(ParseBatchCommandLine({"--help"}).ShowHelp);
}

}  // namespace
