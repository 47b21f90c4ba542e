/*
 * Copies a format text and puts the arguments in place of its placeholders; the arguments are text
 * already, so "%s" and "%d" are treated alike.
 */
#include "platform/exceptions.h"

std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args)
{
    std::string result;
    result.reserve(format.size() + 32);
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            result += c;
            continue;
        }
        const char placeholder = format[i + 1];
        if (placeholder == '%') {
            result += '%';
            ++i;
        } else if (placeholder == 's' || placeholder == 'd') {
            if (next != args.end())
                result += *next++;
            ++i;
        } else {
            // Just the percent sign is copied; the character after it follows as ordinary text.
            result += c;
        }
    }
    return result;
}
