/*
 * Keeps the open logs of each thread as a chain, where opening one puts it in front and closing it
 * restores the one before.
 */
#include "platform/conversion_notes.h"

#include <algorithm>
#include <utility>

namespace {

// Files converted on other threads keep their own notes.
thread_local TNoteLog* InnermostNoteLog = nullptr;

}  // namespace

void NoteConversion(const std::string& text)
{
    TNoteLog* log = InnermostNoteLog;
    if (log == nullptr || std::find(log->FTexts.begin(), log->FTexts.end(), text) != log->FTexts.end())
        return;
    log->FTexts.push_back(text);
}

TNoteLog::TNoteLog() : FOuter(std::exchange(InnermostNoteLog, this)) {}

TNoteLog::~TNoteLog()
{
    // Logs must therefore close in reverse order of opening, on their own thread.
    InnermostNoteLog = FOuter;
}
