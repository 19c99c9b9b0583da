#pragma once
// The program's own exception types. All derive from std::runtime_error and
// keep their code only inside their text, so a handler that must tell them
// apart tests them before std::runtime_error.
#include <stdexcept>
#include <string>

namespace skt {

// A condition the user must fix. Code 99 carries its message alone.
class UserErrorException : public std::runtime_error {
public:
    UserErrorException(int code, const std::string& message);
};

// A failed system call or a bad input field: "sys error {code}: {message}".
class SysErrorException : public std::runtime_error {
public:
    SysErrorException(int code, const std::string& message);
};

}  // namespace skt

namespace win32 {

// A failed UTF-8/UTF-16 conversion with the platform's error code.
class Utf8ConversionException : public std::runtime_error {
public:
    enum Direction : int { kFromUtf8 = 0, kFromUtf16 = 1 };
    Utf8ConversionException(const char* message, int errorCode, int direction);
    int errorCode() const noexcept { return errorCode_; }
    int direction() const noexcept { return direction_; }

private:
    int errorCode_;
    int direction_;
};

}  // namespace win32
