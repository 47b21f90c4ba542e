#include <gtest/gtest.h>

#include "app/user_message.h"
#include "app/window/open_dialog_filter.h"

namespace {

TEST(OpenDialogFilter, ListsEveryTypeInOrder)
{
    const QString filter = OpenDialogFilterString();
    EXPECT_TRUE(filter.startsWith("Todas os formatos|*.rla; *.rpf; *.cel; *.pic; *.cut; *.eps; *.jfif;"));
    EXPECT_TRUE(filter.contains("; *.emf; *.wmf; *.pcc; *.pcx; *.scr|Alias/Wavefront images (*.rla; *.rpf)|*.rla; *.rpf|"));
    EXPECT_TRUE(filter.endsWith("|ZSoft Paintbrush images (*.pcc; *.pcx; *.scr)|*.pcc; *.pcx; *.scr"));
    EXPECT_EQ(filter.count('|'), 35);

    const QStringList nameFilters = OpenDialogNameFilters();
    ASSERT_EQ(nameFilters.size(), 18);
    EXPECT_EQ(nameFilters[1], "Alias/Wavefront images (*.rla *.rpf)");
    EXPECT_EQ(nameFilters[15], "Windows icons (*.ico)");
}

TEST(UserMessage, EndsWithAFullStopOnlyAfterCharactersSortingAfterIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Stream read error", "Stream read error."}, {"Done.", "Done."},     {"Wait...", "Wait..."},
        {"(100)", "(100)"},                        {"100 %", "100 %"},     {"", ""},
        {"quoted \"x\"", "quoted \"x\""},           {"No!", "No!"},         {"size 5", "size 5."},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(AsSentence(message), shown) << message;
}

}  // namespace
