#pragma once

#include "sockets/exception.h"

#include <cstdint>
#include <string>

namespace net {

/// Optionally signed decimal digits after optional leading blanks, as a signed 32-bit value.
/// Anything else, a value out of that range included, raises EConvertError with
/// "'<text>' is not a valid integer value".
int StrToInt(const std::string& text);

/// The low 16 bits of the value of a port text, in network byte order.
std::uint16_t portFromText(const std::string& text);

/// "'<text>' is not a valid integer value".
std::string notAnIntegerMessage(const std::string& text);

} // namespace net
