#pragma once
// Exceptions of the platform layer. Every failure carries a finished message
// text, because the window shows exactly that text to the user.
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const noexcept { return FMessage; }

private:
    std::string FMessage;
};

#define ZV_DECLARE_EXCEPTION(Name, Base)  \
    class Name : public Base {            \
    public:                               \
        using Base::Base;                 \
    }

ZV_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
ZV_DECLARE_EXCEPTION(EInvalidOperation, Exception);
ZV_DECLARE_EXCEPTION(EConvertError, Exception);
ZV_DECLARE_EXCEPTION(EOutOfMemory, Exception);
ZV_DECLARE_EXCEPTION(EStreamError, Exception);
ZV_DECLARE_EXCEPTION(EFOpenError, EStreamError);
ZV_DECLARE_EXCEPTION(EFCreateError, EStreamError);
ZV_DECLARE_EXCEPTION(EReadError, EStreamError);
ZV_DECLARE_EXCEPTION(EWriteError, EStreamError);

#undef ZV_DECLARE_EXCEPTION

// Fills the placeholders "%s" and "%d" of a message in order with the given
// texts; "%%" is a literal percent sign. Missing arguments leave the rest empty.
std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args);
