/*
 * Checks the texts of the open dialog's file filter, once against fixed wording and order and once
 * against the registered readers, and then the rule that ends a message with a full stop.
 */
#include <gtest/gtest.h>

#include "app/imaging_session.h"
#include "app/user_message.h"
#include "app/window/open_dialog_filter.h"
#include "imaging/format_registry.h"

namespace {

TEST(OpenDialogFilter, ListsEveryTypeInOrder)
{
    const QString filter = OpenDialogFilterString();
    EXPECT_TRUE(filter.startsWith("Todas os formatos|*.rla; *.rpf; *.cel; *.pic; *.avif; *.cut; *.eps; *.heic; *.heif; "
                                  "*.hif; *.jfif;"));
    EXPECT_TRUE(filter.contains("; *.win; *.webp; *.bmp;"));
    EXPECT_TRUE(filter.contains("; *.emf; *.wmf; *.pcc; *.pcx; *.scr|Alias/Wavefront images (*.rla; *.rpf)|*.rla; *.rpf|"));
    EXPECT_TRUE(filter.endsWith("|ZSoft Paintbrush images (*.pcc; *.pcx; *.scr)|*.pcc; *.pcx; *.scr"));
    // Names and patterns alternate between the bars, so 41 bars make 42 parts, or 21 entries, the
    // same number as the name filters below.
    EXPECT_EQ(filter.count('|'), 41);

    const QStringList nameFilters = OpenDialogNameFilters();
    ASSERT_EQ(nameFilters.size(), 21);
    EXPECT_EQ(nameFilters[1], "Alias/Wavefront images (*.rla *.rpf)");
    EXPECT_EQ(nameFilters[3], "AVIF images (*.avif)");
    EXPECT_EQ(nameFilters[6], "HEIF images (*.heic *.heif *.hif)");
    EXPECT_EQ(nameFilters[16], "WebP images (*.webp)");
    EXPECT_EQ(nameFilters[18], "Windows icons (*.ico)");
}

// A reader registered without its extension in the first entry could only be
// reached by typing the name.
TEST(OpenDialogFilter, TheFirstEntryOffersEveryRegisteredExtension)
{
    const TImagingSession session;
    // Part 0 is the first entry's name and part 1 its patterns, split here into single ones such
    // as "*.rla".
    const QStringList offered = OpenDialogFilterString().section('|', 1, 1).split("; ");
    for (const auto& entry : GlobalFormatList->Extensions())
        EXPECT_TRUE(offered.contains("*." + QString::fromStdString(entry->ExtText))) << entry->ExtText;
}

TEST(UserMessage, EndsWithAFullStopOnlyAfterCharactersSortingAfterIt)
{
    // The last character decides by its code: "5" sorts after the full stop and gets one, while
    // "%", ")", "!" and the quote sort before it and don't. An empty text stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Stream read error", "Stream read error."}, {"Done.", "Done."},     {"Wait...", "Wait..."},
        {"(100)", "(100)"},                        {"100 %", "100 %"},     {"", ""},
        {"quoted \"x\"", "quoted \"x\""},           {"No!", "No!"},         {"size 5", "size 5."},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(AsSentence(message), shown) << message;
}

}  // namespace
