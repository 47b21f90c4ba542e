#pragma once
#include <string>

// A failure's message as the user reads it: a "." is added when the last
// character sorts after "." (so "...", "?" and ")" stay as they are).
inline std::string AsSentence(std::string message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}
