// The sources' metadata in JPEG and PNG outputs, read back with exiftool
// (Debian libimage-exiftool-perl), a reader that shares no code with exiv2.
//
// Fixtures (tests/data/metadata, remade by make_fixtures.sh there): one
// 32 x 24 picture drawn by ImageMagick and stored as JPEG, TIFF and PNG
// (ImageMagick), WebP (cwebp) and HEIF (heif-enc), then tagged by exiftool
// with camera EXIF (orientation 6, exposure, GPS), an XMP title and, in the
// JPEG and TIFF files, an IPTC caption; photo.jpg also has a thumbnail, and
// the XMP names an Adobe RGB profile as a photo editor records it.
// Every expected value is exiftool's reading of a fixture.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fcntl.h>

#include <map>
#include <sstream>

#include "app/conversion_job.h"
#include "app/picture_metadata.h"
#include "imaging/exif_orientation.h"
#include "tests/app/batch_output.h"
#include "tests/formats/writer_test_support.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"

namespace {

using namespace std::string_literals;
using TTags = std::map<std::string, std::string>;

std::string Fixture(const std::string& name)
{
    return std::string(ZV_TEST_DATA) + "/metadata/" + name;
}

// exiftool's values of the tags asked for (GROUP:TAG, family 0 groups),
// numbers as numbers; a tag the file lacks is missing from the map.
TTags ReadTags(const std::string& path, const std::vector<std::string>& tags)
{
    std::string command = "exiftool -args -n -G0";
    for (const std::string& tag : tags)
        command += " -" + tag;
    const TToolResult result = RunTool(command + " " + Quoted(path));
    TTags values;
    std::istringstream lines(std::string(result.Output.begin(), result.Output.end()));
    for (std::string line; std::getline(lines, line);)
        if (const size_t equals = line.find('='); line.rfind('-', 0) == 0 && equals != std::string::npos)
            values[line.substr(1, equals - 1)] = line.substr(equals + 1);
    return values;
}

std::string ValueOf(const TTags& tags, const std::string& tag)
{
    const auto found = tags.find(tag);
    return found != tags.end() ? found->second : "(missing)";
}

// Everything exiftool finds in a file's EXIF, XMP and IPTC.
TTags AllMetadata(const std::string& path)
{
    return ReadTags(path, {"EXIF:all", "XMP:all", "IPTC:all"});
}

std::string CopyIntoFolder(const TTemporaryFolder& folder, const std::string& fixture, const std::string& name)
{
    WriteWholeFile(folder.File(name), ReadWholeFile(fixture));
    return folder.File(name);
}

const std::vector<std::string> CameraTags = {
    "EXIF:Make",     "EXIF:Model", "EXIF:DateTimeOriginal", "EXIF:ExposureTime", "EXIF:FNumber",
    "EXIF:ISO",      "EXIF:GPSLatitude", "EXIF:GPSLongitude", "XMP:Title",
};

struct TSourceCase {
    const char* File;
    bool TurnedByDecoder;  // its reader turns the pixels by the EXIF orientation
    bool HasIptc;
};
const TSourceCase Sources[] = {
    {"photo.jpg", true, true},   {"photo.tif", false, true},  {"photo.png", false, false},
    {"photo.webp", true, false}, {"photo.heic", true, false},
};

struct TTargetCase {
    TTargetFormat Format;
    // Where the output keeps the source's IPTC caption: PNG and WebP have no
    // place for IPTC, so it goes into XMP as the description.
    const char* CaptionTag;
};
const TTargetCase Targets[] = {
    {TTargetFormat::Jpeg, "IPTC:Caption-Abstract"},
    {TTargetFormat::Png, "XMP:Description"},
    {TTargetFormat::WebP, "XMP:Description"},
};

bool ExiftoolAvailable()
{
    return ToolAvailable("exiftool");
}

TEST(CarriedMetadata, EverySourceKindIntoJPEGPNGAndWebPReadsBackWithExiftool)
{
    if (!ExiftoolAvailable())
        GTEST_SKIP() << "exiftool is not installed";
    for (const TSourceCase& source : Sources)
        for (const TTargetCase& target : Targets) {
            SCOPED_TRACE(std::string(source.File) + " to " + TargetFormatInfo(target.Format).Name);
            TTemporaryFolder folder;
            const std::string copy = CopyIntoFolder(folder, Fixture(source.File), source.File);
            const std::string output = ConvertFile(copy, {.Format = target.Format}).OutputPath;

            std::vector<std::string> sourceTags = CameraTags;
            sourceTags.insert(sourceTags.end(), {"EXIF:Orientation", "IPTC:Caption-Abstract"});
            const TTags expected = ReadTags(Fixture(source.File), sourceTags);
            ASSERT_EQ(ValueOf(expected, "EXIF:Make"), "Kaamos Optics") << "the fixture lost its tags";
            std::vector<std::string> outputTags = CameraTags;
            outputTags.insert(outputTags.end(), {target.CaptionTag, "EXIF:Orientation", "EXIF:ExifImageWidth",
                                                 "EXIF:ExifImageHeight", "Composite:ImageSize", "EXIF:ColorSpace",
                                                 "EXIF:ThumbnailLength", "XMP:ICCProfileName", "ExifTool:Warning"});
            const TTags written = ReadTags(output, outputTags);

            for (const std::string& tag : CameraTags)
                EXPECT_EQ(ValueOf(written, tag), ValueOf(expected, tag)) << tag;
            if (source.HasIptc)
                EXPECT_EQ(ValueOf(written, target.CaptionTag), ValueOf(expected, "IPTC:Caption-Abstract"));
            // Upright where the decoder turned the pixels; otherwise the output
            // lies as the source did, and says so as the source did.
            EXPECT_EQ(ValueOf(written, "EXIF:Orientation"),
                      source.TurnedByDecoder ? "1" : ValueOf(expected, "EXIF:Orientation"));
            EXPECT_EQ(ValueOf(written, "EXIF:ExifImageWidth") + " " + ValueOf(written, "EXIF:ExifImageHeight"),
                      ValueOf(written, "Composite:ImageSize"));
            EXPECT_EQ(ValueOf(written, "EXIF:ColorSpace"), "1") << "outputs are sRGB";
            EXPECT_EQ(ValueOf(written, "XMP:ICCProfileName"), "(missing)") << "outputs are sRGB";
            EXPECT_EQ(ValueOf(written, "EXIF:ThumbnailLength"), "(missing)") << "the thumbnail shows the old picture";
            EXPECT_EQ(ValueOf(written, "ExifTool:Warning"), "(missing)");
            if (target.Format == TTargetFormat::Png && ToolAvailable("pngcheck"))
                EXPECT_EQ(RunTool("pngcheck -q " + Quoted(output)).Status, 0) << "pngcheck refuses the chunks";
        }
}

// Outputs are read back before their originals go; an output that carries an
// orientation its pixels were not turned by (the TIFF and PNG readers keep
// pixels as stored) reads back turned by our JPEG reader, and still counts.
TEST(CarriedMetadata, OutputsKeepingTheSourcesOrientationAreProvenBeforeOriginalsGo)
{
    struct TCase {
        const char* Fixture;
        const char* Name;  // beside an output of another name, so it can go
        TTargetFormat Format;
    };
    const TCase cases[] = {
        {"photo.tif", "original.tif", TTargetFormat::Jpeg}, {"photo.png", "original.png", TTargetFormat::Jpeg},
        {"photo.jpg", "original.jpeg", TTargetFormat::Jpeg}, {"photo.tif", "original.tif", TTargetFormat::Png},
        {"photo.jpg", "original.jpeg", TTargetFormat::Png},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Fixture) + " to " + TargetFormatInfo(c.Format).Name);
        TTemporaryFolder folder;
        const std::string copy = CopyIntoFolder(folder, Fixture(c.Fixture), c.Name);
        const TConversionResult result =
            ConvertFile(copy, {.Format = c.Format, .DeleteOriginals = true, .DeletePermanently = true});
        EXPECT_EQ(result.Original.Fate, TOriginalFate::Deleted);
    }
}

TEST(CarriedMetadata, ReducedOutputsGiveTheirOwnPixelSize)
{
    if (!ExiftoolAvailable())
        GTEST_SKIP() << "exiftool is not installed";
    TTemporaryFolder folder;
    const std::string copy = CopyIntoFolder(folder, Fixture("photo.jpg"), "photo.jpeg");
    const TConversionOptions halved{.Format = TTargetFormat::Jpeg, .ChangeResolution = true, .UseCustomOptions = true,
                                    .ReducePercent = 50};
    const TTags written = ReadTags(ConvertFile(copy, halved).OutputPath,
                                   {"EXIF:ExifImageWidth", "EXIF:ExifImageHeight", "Composite:ImageSize"});
    EXPECT_EQ(ValueOf(written, "Composite:ImageSize"), "12 16");
    EXPECT_EQ(ValueOf(written, "EXIF:ExifImageWidth") + " " + ValueOf(written, "EXIF:ExifImageHeight"), "12 16");
}

// --strip writes nothing of the source's metadata: the output is the very
// file that the same pixels without any metadata give, which is what the
// writers wrote before metadata was carried. (The PNG reader keeps the
// pixels as stored, so exiftool's stripped copy has the same pixels.)
TEST(CarriedMetadata, StripWritesNoneAndGivesTheBytesOfASourceWithoutMetadata)
{
    if (!ExiftoolAvailable())
        GTEST_SKIP() << "exiftool is not installed";
    for (const char* format : {"jpg", "png"}) {
        SCOPED_TRACE(format);
        TTemporaryFolder folder;
        const std::string tagged = CopyIntoFolder(folder, Fixture("photo.png"), "tagged.png");
        const std::string plain = CopyIntoFolder(folder, Fixture("photo.png"), "plain.png");
        ASSERT_EQ(RunTool("exiftool -q -overwrite_original -all= " + Quoted(plain)).Status, 0);
        ASSERT_TRUE(AllMetadata(plain).empty());

        const std::string out = folder.File("out");
        const TBatchOutcome stripped = RunBatch({"--strip", "--format", format, "--output-dir", out, tagged});
        const TBatchOutcome kept = RunBatch({"--format", format, "--output-dir", out, plain});
        ASSERT_EQ(stripped.Status, ExitSuccess) << stripped.Err;
        ASSERT_EQ(kept.Status, ExitSuccess) << kept.Err;
        const std::string extension = std::string(".") + format;
        EXPECT_TRUE(AllMetadata(out + "/tagged" + extension).empty());
        EXPECT_EQ(ReadWholeFile(out + "/tagged" + extension), ReadWholeFile(out + "/plain" + extension));
    }
}

timespec ModificationTime(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mtim;
}

TEST(CarriedMetadata, KeepDatesGivesTheOutputTheSourcesModificationTime)
{
    TTemporaryFolder folder;
    const std::string source = CopyIntoFolder(folder, Fixture("photo.webp"), "photo.webp");
    const timespec taken[2] = {{0, UTIME_OMIT}, {1000000000, 123456789}};  // 2001-09-09, to the nanosecond
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), taken, 0), 0);

    const TBatchOutcome keeping = RunBatch({"--keep-dates", "--format", "png", source});
    ASSERT_EQ(keeping.Status, ExitSuccess) << keeping.Err;
    const timespec kept = ModificationTime(folder.File("photo.png"));
    EXPECT_EQ(kept.tv_sec, taken[1].tv_sec);
    EXPECT_EQ(kept.tv_nsec, taken[1].tv_nsec);

    ASSERT_EQ(RunBatch({"--format", "png", source}).Status, ExitSuccess);
    EXPECT_GT(ModificationTime(folder.File("photo.png")).tv_sec, taken[1].tv_sec) << "dates are kept only when asked";
}

// Metadata exiv2 cannot read never stops the conversion: the output goes
// without it, and the warning, which names the file, keeps the original.
TEST(CarriedMetadata, UnreadableMetadataIsWarnedAboutAndThePictureStillConverts)
{
    const auto damage = [](std::vector<uint8_t> file, const std::string& from, const std::string& to) {
        const std::string text(file.begin(), file.end());
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        std::copy(to.begin(), to.end(), file.begin() + static_cast<ptrdiff_t>(at));
        return file;
    };
    const std::vector<uint8_t> photo = ReadWholeFile(Fixture("photo.jpg"));
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        // The XML of the packet no longer closes what it opened.
        {"a damaged XMP packet", damage(photo, "</rdf:RDF>", "</rdf:RDX>")},
        // The EXIF block's byte order mark is neither "II" nor "MM".
        {"a damaged EXIF header", damage(photo, "Exif\0\0"s, "Exif\0\0QQ"s)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TTemporaryFolder folder;
        WriteWholeFile(folder.File("damaged.jpeg"), bytes);
        const TShownWarnings shown;
        const TConversionResult result =
            ConvertFile(folder.File("damaged.jpeg"), {.Format = TTargetFormat::Jpeg, .DeleteOriginals = true});
        ASSERT_EQ(result.Warnings.size(), 1u);
        EXPECT_NE(result.Warnings[0].find("metadata"), std::string::npos) << result.Warnings[0];
        EXPECT_NE(result.Warnings[0].find("damaged.jpeg"), std::string::npos) << result.Warnings[0];
        EXPECT_FALSE(result.Original.Removed());
        EXPECT_FALSE(ReadWholeFile(result.OutputPath).empty());
    }
}

// Files cut short anywhere, metadata included, are read without a crash or
// an exception: what cannot be read is only warned about.
TEST(CarriedMetadata, FilesCutShortAnywhereNeverThrowFromTheMetadataReader)
{
    for (const char* name : {"photo.jpg", "photo.tif", "photo.png", "photo.webp", "photo.heic"}) {
        const std::vector<uint8_t> whole = ReadWholeFile(Fixture(name));
        TTemporaryFolder folder;
        const std::string path = folder.File(name);
        for (size_t length = 0; length < whole.size(); length += 97) {
            WriteWholeFile(path, {whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length)});
            const TShownWarnings shown;
            EXPECT_NO_THROW(ReadPictureMetadata(path)) << name << " cut at " << length;
        }
    }
}

// The TIFF structure inside a file's EXIF block (or the TIFF file itself),
// found by its header.
std::optional<size_t> TIFFStructureStart(const std::vector<uint8_t>& file)
{
    for (size_t at = 0; at + 8 <= file.size(); ++at) {
        const bool little = file[at] == 'I' && file[at + 1] == 'I' && file[at + 2] == 42 && file[at + 3] == 0;
        const bool big = file[at] == 'M' && file[at + 1] == 'M' && file[at + 2] == 0 && file[at + 3] == 42;
        if (little || big)
            return at;
    }
    return std::nullopt;
}

// The JPEG, WebP and HEIF decoders turn pictures by their own small EXIF
// parser, which stays for speed only while it reads every test file that
// carries an orientation as exiv2 does. Both read the same bytes.
TEST(CarriedMetadata, TheDecodersOrientationParserAgreesWithExiv2)
{
    const char* files[] = {
        "jpeg/orientation-1.jpg", "jpeg/orientation-2.jpg", "jpeg/orientation-3.jpg", "jpeg/orientation-4.jpg",
        "jpeg/orientation-5.jpg", "jpeg/orientation-6.jpg", "jpeg/orientation-7.jpg", "jpeg/orientation-8.jpg",
        "webp/oriented.webp",     "heif/phone.heic",        "heif/exif-only.heic",    "metadata/photo.jpg",
        "metadata/photo.tif",     "metadata/photo.png",     "metadata/photo.webp",    "metadata/photo.heic",
    };
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> file = ReadWholeFile(std::string(ZV_TEST_DATA) + "/" + name);
        const std::optional<size_t> start = TIFFStructureStart(file);
        ASSERT_TRUE(start.has_value());
        const uint8_t* structure = file.data() + *start;
        const size_t size = file.size() - *start;
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, structure, static_cast<uint32_t>(size));
        const auto tag = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        ASSERT_NE(tag, exif.end());
        const long exiv2 = tag->toLong();
        const std::optional<TOrientation> ours = TIFFOrientation(structure, size);
        ASSERT_TRUE(ours.has_value());
        // Ours reads values outside 1 to 8 as the pixels stored.
        EXPECT_EQ(static_cast<long>(*ours), exiv2 >= 1 && exiv2 <= 8 ? exiv2 : 1);
    }
}

}  // namespace
