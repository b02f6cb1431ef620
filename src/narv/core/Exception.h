// The exception family of the support library.
//
// Every exception records where it was raised (std::source_location), so the
// top-level handler can print it as "ClassName@file(line): message".
#pragma once

#include <exception>
#include <source_location>
#include <string>

namespace narv::core {

// The root of every exception the program raises: a message and where it
// was raised. Its text form is the message.
class Exception : public std::exception {
public:
    explicit Exception(std::string message, std::source_location where = std::source_location::current());

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }
    const char* file() const noexcept { return where_.file_name(); }
    unsigned line() const noexcept { return where_.line(); }

    // The dynamic class name, qualified ("narv::core::Win32Exception").
    std::string className() const;
    // "ClassName@file(line): message", as written when an exception ends the process.
    std::string describe() const;

private:
    std::string message_;
    std::source_location where_;
};

// Writes describe() of any exception (or the what() of a foreign one) to
// standard output, followed by a line end.
void printUncaught(const std::exception& e);

// General exceptions the rest of the family stands on.
class TextException : public Exception {
public:
    explicit TextException(std::string message, std::source_location where = std::source_location::current())
        : Exception(std::move(message), where) {}
};

class IllegalArgumentException : public Exception {
public:
    explicit IllegalArgumentException(std::string message,
                                      std::source_location where = std::source_location::current())
        : Exception(std::move(message), where) {}
};

// An input or output failed: a file or folder operation ("<path> :: <system
// message>"), or a byte stream.
class IOException : public Exception {
public:
    explicit IOException(std::string message, std::source_location where = std::source_location::current())
        : Exception(std::move(message), where) {}
};

// Text that is not well-formed UTF-8 or UTF-16.
class UnicodeException : public Exception {
public:
    explicit UnicodeException(std::string message, std::source_location where = std::source_location::current())
        : Exception(std::move(message), where) {}
};

// The support library's own classes. Most are declared for the library's
// users and raised nowhere in the program.
class FormatException : public TextException {
public:
    explicit FormatException(std::string message = {}, std::source_location where = std::source_location::current())
        : TextException(std::move(message), where) {}
};

class NotImplementedException : public Exception {
public:
    explicit NotImplementedException(std::string message = {},
                                     std::source_location where = std::source_location::current())
        : Exception(std::move(message), where) {}
};

class InvalidCastException : public Exception {
public:
    explicit InvalidCastException(std::string message = {},
                                  std::source_location where = std::source_location::current())
        : Exception(std::move(message), where) {}
};

class InvalidOperationException : public TextException {
public:
    explicit InvalidOperationException(std::source_location where = std::source_location::current())
        : TextException(std::string(), where) {}
};

class UnauthorizedAccessException : public Exception {
public:
    explicit UnauthorizedAccessException(std::string message = {},
                                         std::source_location where = std::source_location::current())
        : Exception(std::move(message), where) {}
};

class NullReferenceException : public Exception {
public:
    explicit NullReferenceException(std::string message = {},
                                    std::source_location where = std::source_location::current())
        : Exception(std::move(message), where) {}
};

class ArgumentOutOfRangeException : public IllegalArgumentException {
public:
    explicit ArgumentOutOfRangeException(std::string message = {},
                                         std::source_location where = std::source_location::current())
        : IllegalArgumentException(std::move(message), where) {}
};

class ArgumentException : public Exception {
public:
    explicit ArgumentException(std::string message, std::source_location where = std::source_location::current())
        : Exception(std::move(message), where) {}

    // Free for the library's users; nothing in the program sets or reads it.
    std::string paramName;
};

class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(std::source_location where = std::source_location::current())
        : ArgumentException("Specified argument was out of the range of valid values.", where) {}
};

class Win32Exception : public Exception {
public:
    explicit Win32Exception(std::string message, std::source_location where = std::source_location::current())
        : Exception(std::move(message), where) {}
};

class MissingMemberException : public Exception {
public:
    MissingMemberException(const std::string& owner, const std::string& member,
                           std::source_location where = std::source_location::current())
        : Exception("Member '" + owner + "." + member + "' not found.", where) {}
};

} // namespace narv::core
