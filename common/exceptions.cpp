#include "common/exceptions.h"

#include <fmt/format.h>

namespace skt {

UserErrorException::UserErrorException(int code, const std::string& message)
    : std::runtime_error(code == 99 ? message : fmt::format("{}: {}", code, message)) {}

SysErrorException::SysErrorException(int code, const std::string& message)
    : std::runtime_error(fmt::format("sys error {}: {}", code, message)) {}

}  // namespace skt

namespace win32 {

Utf8ConversionException::Utf8ConversionException(const char* message, int errorCode, int direction)
    : std::runtime_error(message), errorCode_(errorCode), direction_(direction) {}

}  // namespace win32
