// The warning hook: standard error by default, a handler while installed.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/warning.h"

TEST(Warning, GoesToTheInstalledHandlerAndBackToStandardError)
{
    // The handler holds a reference to this vector, so it must be uninstalled before the vector
    // goes out of scope.
    std::vector<std::string> shown;
    const TWarningHandler previous = SetWarningHandler([&](const std::string& text) { shown.push_back(text); });
    ShowWarning("first");
    EXPECT_EQ(shown, std::vector<std::string>{"first"});

    // An empty handler restores the default, not silence.
    SetWarningHandler(nullptr);
    testing::internal::CaptureStderr();
    ShowWarning("second");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("second"), std::string::npos);
    // The count is still 1: the replaced handler did not see "second".
    EXPECT_EQ(shown.size(), 1u);
    SetWarningHandler(previous);
}

TEST(Warning, LogsKeepWhatTheirThreadShowedWhileTheyLived)
{
    // A handler that drops the text keeps the output quiet, and the logs collect regardless of it.
    const TWarningHandler previous = SetWarningHandler([](const std::string&) {});
    ShowWarning("before");
    {
        TWarningLog outer;
        ShowWarning("one");
        // Joining at once makes the other thread's warning fall within the outer log's life, so
        // only the thread can be why it is absent.
        std::thread([] { ShowWarning("other thread"); }).join();
        {
            TWarningLog inner;
            ShowWarning("two");
            EXPECT_EQ(inner.Texts(), std::vector<std::string>{"two"});
        }
        EXPECT_EQ(outer.Texts(), (std::vector<std::string>{"one", "two"}));
    }
    SetWarningHandler(previous);
}
