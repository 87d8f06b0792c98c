#pragma once

#include <stdexcept>
#include <string>

namespace tabtransform {

// Every failure of the arithmetic travels as one of these; the text is what the user reads.
class ConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Failures of the arithmetic itself: an invalid operation, a division by zero, an overflow.
class FloatingPointError : public ConversionError {
  public:
    using ConversionError::ConversionError;
};

inline constexpr const char* kInvalidOperation = "Invalid floating point operation";
inline constexpr const char* kDivisionByZero = "Floating point division by zero";
inline constexpr const char* kOverflow = "Floating point overflow";

[[noreturn]] inline void ThrowInvalidOperation() {
    throw FloatingPointError(kInvalidOperation);
}
[[noreturn]] inline void ThrowOverflow() {
    throw FloatingPointError(kOverflow);
}

// "'%s' is not a valid floating point value"
[[noreturn]] inline void ThrowNotAFloat(const std::string& text) {
    throw ConversionError("'" + text + "' is not a valid floating point value");
}

// The text an error box shows: the message with a full stop appended when its last character has
// a higher code than the full stop itself.
//   "'x' is not a valid floating point value" -> "'x' is not a valid floating point value."
//   "Cannot open file \"a\". (a)"             -> unchanged
inline std::string WithFullStop(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

}  // namespace tabtransform
