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

}  // namespace

TWarningHandler SetWarningHandler(TWarningHandler handler)
{
    if (!handler)
        handler = PrintToStandardError;
    return std::exchange(CurrentHandler(), std::move(handler));
}

void ShowWarning(const std::string& text)
{
    CurrentHandler()(text);
}
