#pragma once
// Warnings that do not stop the work but that the user should see. The
// window shows them in a modal box titled "Warning", the command line prints
// them; whoever runs the program installs the matching handler. Handlers
// must not throw: decoders warn from inside C libraries' callbacks.
#include <functional>
#include <string>
#include <vector>

using TWarningHandler = std::function<void(const std::string& text)>;

// Installs the handler and answers the one it replaces. An empty handler
// restores the default, which prints the text to standard error.
TWarningHandler SetWarningHandler(TWarningHandler handler);

void ShowWarning(const std::string& text);

// Keeps every warning shown on its thread while it lives, besides passing it
// to the handler, so that whoever converts a file knows that the file warned.
// Logs nest: a warning goes to every log open on the thread. While a log
// that holds warnings back is open, they reach the logs only: files
// converted several at once report theirs later, in list order.
class TWarningLog {
public:
    enum TPassing { PassOn, HoldBack };
    explicit TWarningLog(TPassing passing = PassOn);
    ~TWarningLog();
    TWarningLog(const TWarningLog&) = delete;
    TWarningLog& operator=(const TWarningLog&) = delete;

    const std::vector<std::string>& Texts() const { return FTexts; }

private:
    friend void ShowWarning(const std::string& text);
    std::vector<std::string> FTexts;
    TPassing FPassing;
    TWarningLog* FOuter;
};
