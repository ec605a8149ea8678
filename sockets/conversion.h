#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace net {

/// The base of the exceptions whose message the window shows to the operator.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EConvertError final : public Exception {
public:
    using Exception::Exception;
};

/// Optionally signed decimal digits after optional leading blanks, as a signed 32-bit value.
/// Anything else, a value out of that range included, raises EConvertError with
/// "'<text>' is not a valid integer value".
int StrToInt(const std::string& text);

/// The low 16 bits of the value of a port text, in network byte order.
std::uint16_t portFromText(const std::string& text);

/// "'<text>' is not a valid integer value".
std::string notAnIntegerMessage(const std::string& text);

} // namespace net
