/*
 * Turns the program's arguments into a TBatchCommand, or throws EConversionError at the first one
 * it cannot use. ParseBatchCommandLine walks the arguments once, left to right, handles some
 * options itself and offers the rest to ParseOutputOption and then ParseListOption, which return
 * false for options they do not know. They fetch an option's value through one callback, which may
 * step the loop forward, and share one flag that lets a single resize option through. Checks
 * across several options wait for the end of the loop, the list of --files-from is read after
 * them, and output folders are worked out last, from the complete list of names.
 */
#include "app/batch_command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>

#include "app/file_list.h"

namespace {

constexpr int MaxJobs = 256;

// Adds the pointer to the help, so "No files given" becomes "No files given (see --help)". As it
// never returns, callers such as ParseFormat can end on it without a return statement, and code
// after a failed check can rely on that check.
[[noreturn]] void Refuse(const std::string& message)
{
    throw EConversionError(message + " (see --help)");
}

// Empty for anything but a complete decimal int. std::from_chars skips no spaces and takes no plus
// sign, so " 5" and "+5" fail, while "-5" passes and is left to the caller's range check.
std::optional<int> WholeNumber(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: the error code catches empty text and numbers too large for int, the
    // end pointer catches trailing characters. For "80px" the conversion succeeds with 80 but
    // stops at the p.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int ParseInteger(const std::string& option, const std::string& text, int minimum, int maximum)
{
    const std::optional<int> value = WholeNumber(text);
    if (!value || *value < minimum || *value > maximum)
        Refuse(option + " needs a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum) +
               ", not \"" + text + "\"");
    return *value;
}

// "K/N": part K, counted from 0, of N parts.
TShard ParseShard(const std::string& text)
{
    const size_t slash = text.find('/');
    const std::optional<int> index = WholeNumber(text.substr(0, slash));
    // Without a slash the index was read from the whole text, so "3" still gives an index; the
    // missing count is what refuses it. In "1/2/3" the count text is "2/3", which is not a whole
    // number.
    const std::optional<int> count = slash == std::string::npos ? std::nullopt : WholeNumber(text.substr(slash + 1));
    if (!index || !count || *count < 1 || *index < 0 || *index >= *count)
        Refuse("--shard needs K/N with 0 <= K < N, part K of N parts counted from 0 (0/4 to 3/4 for four), not \"" +
               text + "\"");
    return {*index, *count};
}

std::string LowerCase(std::string text)
{
    // The unsigned char parameter matters: std::tolower has undefined behaviour for negative
    // values other than EOF, which the bytes of non-ASCII text can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

TTargetFormat ParseFormat(const std::string& text)
{
    const std::string name = LowerCase(text);
    if (name == "jpeg")
        return TTargetFormat::Jpeg;
    // The position in the table becomes the enum value, so TargetFormats must list its entries in
    // the order of TTargetFormat. Reordering one alone would make --format pick another format.
    for (size_t i = 0; i < TargetFormats.size(); ++i)
        if (name == TargetFormats[i].ShortName)
            return static_cast<TTargetFormat>(i);
    Refuse("--format needs one of bmp, gif, jpg, png, webp, avif, not \"" + text + "\"");
}

// "--option=value" is the same as "--option value".
struct TSplitOption {
    std::string Name;
    // No value at all differs from an empty one: "--suffix=" holds an empty string, while
    // "--suffix" holds nothing and takes the next argument.
    std::optional<std::string> InlineValue;
};

// Splits at the first equals sign, so a value may hold more of them: "--suffix=a=b" gives the name
// "--suffix" and the value "a=b".
TSplitOption SplitOption(const std::string& argument)
{
    const size_t equals = argument.find('=');
    // Short options are left whole: "-q=80" keeps its equals sign in the name and then matches no
    // option, so a short option's value has to be the next argument.
    if (argument.rfind("--", 0) != 0 || equals == std::string::npos)
        return {argument, std::nullopt};
    return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// resizeGiven belongs to ParseBatchCommandLine and outlives the single argument, so a second
// resize option is refused even when it repeats the first, as in --width 800 --width 600.
void SetResize(TBatchCommand& command, bool& resizeGiven, const std::string& option)
{
    if (resizeGiven)
        Refuse("Give only one of --preset, --reduce, --height, --width, --fit and --long-edge; " + option +
               " came after another");
    resizeGiven = true;
    command.Options.ChangeResolution = true;
}

// Common path of --width, --fit and --long-edge; the height stays 0 except for --fit. The limits
// arrive already parsed, so here a bad number is reported before a second resize option is, while
// --preset, --reduce and --height call SetResize first and report the other way round.
void SetBound(TBatchCommand& command, bool& resizeGiven, const std::string& option, TSizeBound bound, int width,
              int height = 0)
{
    SetResize(command, resizeGiven, option);
    command.Options.Bound = bound;
    command.Options.BoundWidth = width;
    command.Options.BoundHeight = height;
}

// "WxH", each side at least 1 pixel.
std::pair<int, int> ParseBox(const std::string& option, const std::string& text)
{
    // Cuts at the first x of either case. "1920x1080" splits into "1920" and "1080"; "x1080"
    // leaves an empty width and "1920x1080x2" a height of "1080x2", and ParseInteger refuses both.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        Refuse(option + " needs a size like 1920x1080, not \"" + text + "\"");
    return {ParseInteger(option, text.substr(0, x), 1, INT32_MAX), ParseInteger(option, text.substr(x + 1), 1, INT32_MAX)};
}

bool ParseGifPalette(const std::string& text)
{
    const std::string name = LowerCase(text);
    if (name != "fixed" && name != "adaptive")
        Refuse("--gif-palette needs fixed or adaptive, not \"" + text + "\"");
    return name == "adaptive";
}

// The options that set how outputs are sized, named and encoded; false for
// any other argument.
bool ParseOutputOption(const std::string& argument, const std::function<std::string()>& value,
                       TBatchCommand& command, bool& resizeGiven)
{
    // value() may consume the next argument, so a branch calls it exactly once and only when its
    // option takes a value. A flag that called it would swallow a file name, and a value option
    // that did not would leave its value to be read as a file.
    TConversionOptions& options = command.Options;
    if (argument == "--width") {
        SetBound(command, resizeGiven, argument, TSizeBound::Width, ParseInteger(argument, value(), 1, INT32_MAX));
    } else if (argument == "--fit") {
        const auto [width, height] = ParseBox(argument, value());
        SetBound(command, resizeGiven, argument, TSizeBound::Box, width, height);
    } else if (argument == "--long-edge") {
        SetBound(command, resizeGiven, argument, TSizeBound::LongEdge, ParseInteger(argument, value(), 1, INT32_MAX));
    } else if (argument == "--quality" || argument == "-q") {
        // CheckOptionsFitFormat reads a Quality of 0 as not given, so MinQuality has to stay above
        // 0.
        options.Encoder.Quality = ParseInteger(argument, value(), MinQuality, MaxQuality);
    } else if (argument == "--lossless") {
        options.Encoder.Lossless = true;
    } else if (argument == "--speed") {
        // Here 0 is a real setting, so a negative Speed is what marks the option as absent.
        options.Encoder.Speed = ParseInteger(argument, value(), 0, MaxAvifSpeed);
    } else if (argument == "--gif-palette") {
        options.Encoder.AdaptiveGifPalette = ParseGifPalette(value());
    } else if (argument == "--keep-transparency") {
        options.KeepTransparency = true;
    } else if (argument == "--suffix") {
        options.Suffix = value();
        // The suffix becomes part of a file name, and a slash in it would turn that name into a
        // path through another folder. An empty suffix is accepted.
        if (options.Suffix.find('/') != std::string::npos)
            Refuse("--suffix cannot hold a \"/\", not \"" + options.Suffix + "\"");
    } else if (argument == "--skip-existing") {
        options.SkipExisting = true;
    } else {
        return false;
    }
    return true;
}

// Where more names of files come from.
struct TFileListSource {
    // Holds a value once --files-from was seen, which is how a second one, and --null without a
    // list, are recognised.
    std::optional<std::string> Path;  // --files-from
    bool NullSeparated = false;       // --null, -0
};

// The options that choose the files the run converts; false for any other
// argument.
bool ParseListOption(const std::string& argument, const std::function<std::string()>& value,
                     TBatchCommand& command, TFileListSource& list)
{
    if (argument == "--files-from") {
        if (list.Path)
            Refuse("Give --files-from only once");
        list.Path = value();
        if (list.Path->empty())
            Refuse("--files-from needs a file name, or - for standard input");
    } else if (argument == "--null" || argument == "-0") {
        list.NullSeparated = true;
    } else if (argument == "--shard") {
        command.Shard = ParseShard(value());
    } else {
        return false;
    }
    return true;
}

// The names of --files-from follow those of the command line. --help and
// --version read none: they convert nothing.
void AddListedFiles(TBatchCommand& command, const TFileListSource& list, std::istream& standardInput)
{
    if (!list.Path) {
        if (list.NullSeparated)
            Refuse("--null (-0) applies to the list of --files-from, which is not given");
        return;
    }
    if (command.ShowHelp || command.ShowVersion)
        return;
    // With - as the path this may wait until standard input ends. A NUL separator lets a name hold
    // a line break, since no path can contain a NUL byte.
    const std::vector<std::string> names = ReadFileList(*list.Path, list.NullSeparated ? '\0' : '\n', standardInput);
    command.Files.insert(command.Files.end(), names.begin(), names.end());
}

// Encoder options that the chosen format would not use are refused rather
// than silently ignored.
void CheckOptionsFitFormat(const TConversionOptions& options)
{
    // Works on the finished options, so the order of the arguments does not matter: --quality 80
    // --format png and the reverse are both refused. Without --format, the options are held
    // against the default format.
    const TTargetFormat format = options.Format;
    const std::string name = TargetFormatInfo(format).ShortName;
    const bool lossy = format == TTargetFormat::Jpeg || format == TTargetFormat::WebP || format == TTargetFormat::Avif;
    if (options.Encoder.Quality != 0 && !lossy)
        Refuse("--quality applies to jpg, webp and avif outputs, not " + name);
    if (options.Encoder.Lossless && format != TTargetFormat::WebP)
        Refuse("--lossless applies to webp outputs, not " + name);
    if (options.Encoder.Lossless && options.Encoder.Quality != 0)
        Refuse("--lossless and --quality do not go together");
    if (options.Encoder.Speed >= 0 && format != TTargetFormat::Avif)
        Refuse("--speed applies to avif outputs, not " + name);
    if (options.Encoder.AdaptiveGifPalette && format != TTargetFormat::Gif)
        Refuse("--gif-palette applies to gif outputs, not " + name);
    if (options.KeepTransparency && (format == TTargetFormat::Bitmap || format == TTargetFormat::Jpeg))
        Refuse("--keep-transparency needs a format that holds transparency (png, gif, webp or avif), not " + name);
}

}  // namespace

// Flags may be repeated, and the last --format, --quality, --jobs or --shard wins, whereas a
// resize option or --files-from may come just once. Names keep the order in which they were given.
// On a refusal the exception discards the half-filled command.
TBatchCommand ParseBatchCommandLine(const std::vector<std::string>& arguments, std::istream& standardInput)
{
    TBatchCommand command;
    TFileListSource list;
    bool resizeGiven = false;
    bool optionsEnded = false;
    std::string outputDir;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // empty() is tested before the first character is read. An empty argument and a lone - are
        // taken as names, and after -- so is everything, which is how a file called -x.png can be
        // given.
        if (optionsEnded || arguments[i].empty() || arguments[i][0] != '-' || arguments[i] == "-") {
            command.Files.push_back(arguments[i]);
            continue;
        }
        const TSplitOption split = SplitOption(arguments[i]);
        const std::string& argument = split.Name;
        const std::optional<std::string>& inlineValue = split.InlineValue;
        bool valueTaken = false;
        // Hands out the text after the equals sign if there is one, otherwise the next argument.
        // That argument is taken whatever it looks like, so --suffix -web works and --files-from -
        // reaches standard input.
        auto value = [&]() -> std::string {
            valueTaken = true;
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= arguments.size())
                Refuse(argument + " needs a value");
            // Advancing the loop's own index makes the loop skip the value, which would otherwise
            // be parsed as a file or an option.
            return arguments[++i];
        };
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            command.ShowHelp = true;
        } else if (argument == "--version") {
            command.ShowVersion = true;
        } else if (argument == "--format") {
            command.Options.Format = ParseFormat(value());
        } else if (argument == "--preset") {
            SetResize(command, resizeGiven, argument);
            // The highest valid index is the number of target heights minus one, so the range
            // follows the table when presets are added.
            command.Options.PresetIndex =
                ParseInteger(argument, value(), 0, static_cast<int>(TargetHeights.size()) - 1);
        } else if (argument == "--reduce") {
            SetResize(command, resizeGiven, argument);
            command.Options.UseCustomOptions = true;
            command.Options.ReducePercent = ParseInteger(argument, value(), 0, MaxReducePercent);
        } else if (argument == "--height") {
            SetResize(command, resizeGiven, argument);
            command.Options.UseCustomOptions = true;
            // Height and percentage share the custom options, so choosing a fixed height switches
            // the percentage off.
            command.Options.Reduce = false;
            command.Options.FixHeight = true;
            command.Options.FixedHeight = ParseInteger(argument, value(), 1, INT32_MAX);
        } else if (argument == "--no-overwrite") {
            command.Options.Overwrite = false;
        } else if (argument == "--delete-originals") {
            command.Options.DeleteOriginals = true;
        } else if (argument == "--delete-permanently") {
            // Sets both flags, so it works without --delete-originals; given together in either
            // order, the permanent deletion stands.
            command.Options.DeleteOriginals = true;
            command.Options.DeletePermanently = true;
        } else if (argument == "--in-place") {
            command.InPlace = true;
        } else if (argument == "--recursive" || argument == "-r") {
            command.Recursive = true;
        } else if (argument == "--output-dir") {
            outputDir = value();
            // A path that does not exist yet is accepted, an existing non-folder is not. An empty
            // value has to be refused here because an empty outputDir means further down that no
            // folder was asked for.
            if (outputDir.empty() || (std::filesystem::exists(outputDir) && !std::filesystem::is_directory(outputDir)))
                Refuse("--output-dir needs a folder, not \"" + outputDir + "\"");
        } else if (argument == "--dry-run") {
            command.DryRun = true;
        } else if (argument == "--keep-going") {
            command.KeepGoing = true;
        } else if (argument == "--jobs" || argument == "-j") {
            // The cast loses nothing because ParseInteger lets through 1 to MaxJobs. A 0 is
            // refused, as Jobs uses that value for an option not given.
            command.Jobs = static_cast<unsigned>(ParseInteger(argument, value(), 1, MaxJobs));
        } else if (argument == "--strip") {
            command.Options.StripMetadata = true;
        } else if (argument == "--keep-dates") {
            command.Options.KeepDates = true;
        } else if (argument == "--verbose" || argument == "-v") {
            command.Verbose = true;
        } else if (argument == "--report") {
            command.ReportFile = value();
            if (command.ReportFile.empty())
                Refuse("--report needs a file name");
        } else if (!ParseOutputOption(argument, value, command, resizeGiven) &&
                   !ParseListOption(argument, value, command, list)) {
            // Reached when both helpers have returned false. Neither touches the value of an
            // option it does not know, so the next argument is still unread when the second helper
            // is asked.
            Refuse("Unknown option " + argument);
        }
        // Catches "--lossless=yes": the flag's branch ran but never asked for a value. The test
        // comes after the branches because they alone know which options take one.
        if (inlineValue && !valueTaken)
            Refuse(argument + " takes no value");
    }
    CheckOptionsFitFormat(command.Options);
    if (command.DryRun && !command.ReportFile.empty())
        Refuse("--report has nothing to report in a --dry-run, which converts nothing");
    // Last, so that a mistyped option is told before a list is waited for.
    AddListedFiles(command, list, standardInput);
    // Has to follow the reading of the list, which may have supplied the only names. --help and
    // --version need no files.
    if (!command.ShowHelp && !command.ShowVersion && command.Files.empty())
        Refuse(list.Path ? "No files given: the list of --files-from is empty" : "No files given");
    // Needs the final list, since the common parent depends on all the names in it. Without
    // --output-dir, OutputFolders keeps its default.
    if (!outputDir.empty())
        command.Options.OutputFolders = MirrorBelowCommonParent(outputDir, command.Files);
    return command;
}

TBatchCommand ParseBatchCommandLine(const std::vector<std::string>& arguments)
{
    // An empty stream is at its end from the start, so --files-from - cannot wait for input here.
    std::istringstream nothing;
    return ParseBatchCommandLine(arguments, nothing);
}

std::string BatchUsage()
{
    std::string presets;
    // PresetItems and TargetHeights are read with the same index, so they must match entry by
    // entry, and the index shown is the one --preset accepts. Numbers below 10 get one more space,
    // so that "9   " and "10  " are both four characters wide and the names line up.
    for (size_t i = 0; i < PresetItems.size(); ++i)
        presets += "    " + std::to_string(i) + (i < 10 ? "   " : "  ") + PresetItems[i] + " (height " +
                   std::to_string(TargetHeights[i]) + ")\n";
    // Neighbouring literals are joined first, so the two plus signs insert the presets right under
    // the --preset line. Limits and defaults in the text are typed in by hand: a change to
    // MaxReducePercent, MaxAvifSpeed, the quality range or the list of formats has to be repeated
    // here, and for formats in the message of ParseFormat too.
    return "Usage: zavoruvor-batch [OPTION]... FILE|FOLDER...\n"
           "  or:  zavoruvor-batch [OPTION]... --files-from LIST [FILE|FOLDER]...\n"
           "Converts each FILE, in order, into the target format and writes the result\n"
           "next to it under the same base name: photo.tif becomes photo.jpg. A FOLDER\n"
           "stands for the files in it whose extension the program reads, in name order.\n"
           "\n"
           "  --format bmp|gif|jpg|png|webp|avif\n"
           "                            target format (default jpg; jpeg and upper case too)\n"
           "  --quality N, -q N         jpg, webp and avif: quality from 1 to 100 (default\n"
           "                            90 for jpg and webp, 60 for avif), e.g.\n"
           "                            --format webp --quality 80 photos/\n"
           "  --lossless                webp: compress without loss\n"
           "  --speed N                 avif: encoder speed from 0 (slowest, smallest) to 9\n"
           "                            (default: the encoder's own), e.g. --format avif --speed 8\n"
           "  --gif-palette fixed|adaptive\n"
           "                            gif: the fixed 216-colour cube (default), or 256\n"
           "                            colours chosen for each picture, dithered\n"
           "  --keep-transparency       png and gif: keep the sources' transparency (png as\n"
           "                            RGBA, gif with a transparent colour) instead of\n"
           "                            laying it over white; webp and avif always keep it\n"
           "  --preset INDEX            reduce to a preset height, keeping the aspect ratio:\n" +
           presets +
           "  --reduce PERCENT          reduce the height by 0 to 80 percent\n"
           "  --height PIXELS           reduce to this height in pixels (at least 1)\n"
           "  --width PIXELS            reduce to at most this width\n"
           "  --fit WxH                 reduce to fit inside W x H pixels, e.g. --fit 1920x1080\n"
           "  --long-edge PIXELS        reduce so that the longer side is at most PIXELS.\n"
           "                            Pictures are only ever made smaller, keeping their\n"
           "                            aspect ratio; one already small enough is converted\n"
           "                            at its own size (--verbose says so). Give at most one\n"
           "                            of --preset, --reduce, --height, --width, --fit and\n"
           "                            --long-edge.\n"
           "  --suffix TEXT             add TEXT to each output's base name, e.g. --suffix\n"
           "                            _web writes photo_web.jpg for photo.tif\n"
           "  --skip-existing           leave alone each file whose output already exists and\n"
           "                            is not older than it, printed as \"(up to date)\": a\n"
           "                            run started again redoes nothing; its original is\n"
           "                            kept even with --delete-originals\n"
           "  --no-overwrite            keep existing files: write \"name (2).ext\" and so on\n"
           "                            up to (100) instead (default: overwrite)\n"
           "  --delete-originals        move each source file to the trash after its output\n"
           "                            is saved (deleted where its file system has no trash)\n"
           "  --delete-permanently      delete each source file after its output is saved,\n"
           "                            without the trash\n"
           "  --in-place                let an output replace its own source (photo.jpg\n"
           "                            converted to JPEG); without it such a run stops\n"
           "                            before converting anything\n"
           "  --recursive, -r           folders: also the files in their subfolders; each\n"
           "                            subfolder comes after the files of its folder\n"
           "  --files-from LIST         also convert the files and folders that the file\n"
           "                            LIST names, one a line (- reads standard input),\n"
           "                            after those of the command line; empty lines are\n"
           "                            skipped, e.g. --files-from todo.txt\n"
           "  --null, -0                the names in LIST end with a NUL byte, not a line\n"
           "                            end, as find -print0 writes them, e.g.\n"
           "                            find -print0 | zavoruvor-batch -0 --files-from -\n"
           "  --shard K/N               convert only part K (0 to N-1) of the list split\n"
           "                            into N parts, so that N runs, at once and on\n"
           "                            several machines, do what one run does: files\n"
           "                            whose outputs could take one name (same output\n"
           "                            folder and base name) share a part, and are named\n"
           "                            and numbered as in one run; e.g. --shard 2/4\n"
           "                            --files-from list.txt. The summary, the dry run\n"
           "                            and the report cover the part.\n"
           "  --output-dir DIR          write the outputs under DIR instead of beside their\n"
           "                            sources, mirroring the folders below the common\n"
           "                            parent folder of the FILEs and FOLDERs (a FOLDER\n"
           "                            keeps its name); missing folders are made, and\n"
           "                            DIR is never searched for sources\n"
           "  --dry-run                 decode, write and delete nothing; print per file\n"
           "                            \"SOURCE -> OUTPUT\", then \"(W x H)\" when a reduction\n"
           "                            is set (or \"(size known after decoding)\" where the\n"
           "                            header does not tell) and \"[original deleted]\"\n"
           "                            when --delete-originals would delete it (unless the\n"
           "                            file turns out damaged). The names are those of a\n"
           "                            real run in which every file converts; a file that\n"
           "                            fails to decode leaves its name to later files.\n"
           "  --keep-going              after a failure, convert the remaining files and end\n"
           "                            with a summary (default: stop at the first failure)\n"
           "  --jobs N, -j N            convert N files at once (default: one per processor);\n"
           "                            the results are those of converting them in turn\n"
           "  --strip                   write none of the sources' metadata into the outputs\n"
           "                            (default: JPEG and PNG outputs keep EXIF, XMP and\n"
           "                            IPTC, with the output's size, and the orientation\n"
           "                            upright where the pixels were turned by it), e.g.\n"
           "                            --strip --format jpg photos/\n"
           "  --keep-dates              give each output its source's modification time,\n"
           "                            e.g. --keep-dates --reduce 50 holiday/\n"
           "  --verbose, -v             also print, per file, what its target could not keep\n"
           "                            (\"Note: FILE: transparency laid over white\"),\n"
           "                            e.g. --verbose --format gif logo.png\n"
           "  --report FILE             write FILE with one JSON object per line for each\n"
           "                            listed file: source, output, status (converted,\n"
           "                            failed, repeated, not converted), message, bytes_in,\n"
           "                            bytes_out, warnings, notes, milliseconds; e.g.\n"
           "                            --report run.jsonl --keep-going scans/\n"
           "  --help                    show this help\n"
           "  --version                 show the program's version\n"
           "Options that take a value also take it as --option=VALUE.\n"
           "\n"
           "Prints one line \"SOURCE -> OUTPUT\" per converted file, marked \"(converted\n"
           "with warnings)\" when the file was damaged: such a file's original is never\n"
           "deleted or replaced. A file listed twice is converted once. Failures and\n"
           "warnings go to standard error, followed by a summary of the run; on a\n"
           "terminal a line there shows how far the run has come. The exit status is 1\n"
           "when any file failed, an original could not be deleted or the list could not\n"
           "be written, 2 when the command line is wrong or there is nothing to convert,\n"
           "0 otherwise.\n";
}
