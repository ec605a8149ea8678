#pragma once

#include <stdexcept>

namespace net {

/// The base of the exceptions whose message the window shows to the operator.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A text that does not convert to a number.
class EConvertError final : public Exception {
public:
    using Exception::Exception;
};

} // namespace net
