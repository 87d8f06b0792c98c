#pragma once

#include <cstddef>
#include <string>

#include "core/errors.h"

namespace tabtransform {

// A text that cannot be rewritten as its kind, with the line that stopped it (counted from 1; 0
// where no one line is to blame: a world file short of lines, a text too long for memory). The
// rewriters know no paths: whoever read the text from a file names it.
//   "  (abc,2) (0,0)" on line 7 -> Message() "'abc' is not a valid floating point value", Line() 7
class TextFailure : public ConversionError {
  public:
    TextFailure(const std::string& message, std::size_t line)
        : ConversionError(message), line_(line) {}
    std::string Message() const { return what(); }
    std::size_t Line() const { return line_; }

  private:
    std::size_t line_;
};

}  // namespace tabtransform
