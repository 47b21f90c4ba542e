#pragma once
// Warnings that do not stop the work but that the user should see. The
// window shows them in a modal box titled "Warning", the command line prints
// them; whoever runs the program installs the matching handler. Handlers
// must not throw: decoders warn from inside C libraries' callbacks.
#include <functional>
#include <string>

using TWarningHandler = std::function<void(const std::string& text)>;

// Installs the handler and answers the one it replaces. An empty handler
// restores the default, which prints the text to standard error.
TWarningHandler SetWarningHandler(TWarningHandler handler);

void ShowWarning(const std::string& text);
