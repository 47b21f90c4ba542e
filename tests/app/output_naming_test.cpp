/*
 * Pins down how an output gets its name: the source's base name plus the new extension, beside the
 * source, with a number added when that name is taken. The tests use real files in a temporary
 * folder, because whether a name is free depends on what the folder holds at that moment.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/conversion_options.h"
#include "app/output_naming.h"
#include "tests/test_files.h"

namespace {

TEST(BaseFileName, DropsOnlyTheTrailingExtension)
{
    // Only the last dot of the last path part counts: "x.png.bak.png" loses one ".png", and the
    // dot in "/a.b/readme" belongs to the folder. A name that is all extension gives an empty
    // base.
    const std::pair<const char*, const char*> cases[] = {
        {"/pics/photo.tif", "photo"},  {"/pics/x.png.bak.png", "x.png.bak"}, {"/pics/readme", "readme"},
        {"/pics/.png", ""},            {"photo.tif", "photo"},               {"/a.b/readme", "readme"},
        {"/pics/photo (2).png", "photo (2)"},
    };
    for (const auto& [path, base] : cases)
        EXPECT_EQ(BaseFileName(path), base) << path;
}

TEST(ChooseOutputPath, NumbersFromTwoWhenTheNameIsTakenAndOverwritingIsOff)
{
    TTemporaryFolder folder;
    const std::string source = folder.File("photo.tif");
    EXPECT_EQ(ChooseOutputPath(source, ".png", false), folder.File("photo.png"));
    WriteWholeFile(folder.File("photo.png"), {});
    EXPECT_EQ(ChooseOutputPath(source, ".png", true), folder.File("photo.png"));
    EXPECT_EQ(ChooseOutputPath(source, ".png", false), folder.File("photo (2).png"));
    WriteWholeFile(folder.File("photo (2).png"), {});
    EXPECT_EQ(ChooseOutputPath(source, ".png", false), folder.File("photo (3).png"));
    // A folder of that name is taken too: writing over it could only fail.
    std::filesystem::create_directory(folder.File("photo (3).png"));
    EXPECT_EQ(ChooseOutputPath(source, ".png", false), folder.File("photo (4).png"));
}

TEST(ChooseOutputPath, FailsNamingTheFileWhenAllHundredNamesAreTaken)
{
    TTemporaryFolder folder;
    // The base of ".gif" is empty, so the candidates are ".png", " (2).png" and so on: this file
    // and the 99 from the loop take all hundred.
    WriteWholeFile(folder.File(".png"), {});
    for (int n = 2; n <= 100; ++n)
        WriteWholeFile(folder.File(" (" + std::to_string(n) + ").png"), {});
    try {
        ChooseOutputPath(folder.File(".gif"), ".png", false);
        FAIL();
    } catch (const EConversionError& error) {
        EXPECT_EQ(error.Message(), "Cannot write \"" + folder.File(".png") +
                                       "\": that name and the numbered names up to (100) are all taken");
    }
}

}  // namespace
