#pragma once
// Collects the warnings shown through the program's hook while it lives.
#include <string>
#include <vector>

#include "platform/warning.h"

class TShownWarnings {
public:
    TShownWarnings() : FPrevious(SetWarningHandler([this](const std::string& text) { Texts.push_back(text); })) {}
    ~TShownWarnings() { SetWarningHandler(FPrevious); }
    TShownWarnings(const TShownWarnings&) = delete;
    TShownWarnings& operator=(const TShownWarnings&) = delete;

    std::vector<std::string> Texts;

private:
    TWarningHandler FPrevious;
};
