/*
 * Delivers each warning to the logs open on the calling thread and then, unless one of them holds
 * it back, to the one handler shared by all threads. The logs form a linked list through FOuter,
 * innermost first.
 */
#include "platform/warning.h"

#include <iostream>
#include <utility>

namespace {

void PrintToStandardError(const std::string& text)
{
    std::cerr << "Warning: " << text << std::endl;
}

TWarningHandler& CurrentHandler()
{
    static TWarningHandler handler = PrintToStandardError;
    return handler;
}

// The innermost log open on this thread; files converted on other threads
// keep their own.
thread_local TWarningLog* InnermostLog = nullptr;

}  // namespace

TWarningHandler SetWarningHandler(TWarningHandler handler)
{
    if (!handler)
        handler = PrintToStandardError;
    return std::exchange(CurrentHandler(), std::move(handler));
}

void ShowWarning(const std::string& text)
{
    bool passOn = true;
    for (TWarningLog* log = InnermostLog; log != nullptr; log = log->FOuter) {
        log->FTexts.push_back(text);
        passOn = passOn && log->FPassing == TWarningLog::PassOn;
    }
    if (passOn)
        CurrentHandler()(text);
}

// Each log links itself in front of the previous one and its destructor restores that one, so logs
// must end in reverse order on the thread that opened them.
TWarningLog::TWarningLog(TPassing passing) : FPassing(passing), FOuter(std::exchange(InnermostLog, this)) {}

TWarningLog::~TWarningLog()
{
    InnermostLog = FOuter;
}
