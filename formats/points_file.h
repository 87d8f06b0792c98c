#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/fit.h"

namespace tabtransform {

// A points file that cannot be read or written. Line() is the line the fault is on (from 1), or
// 0 for the file as a whole; the message starts with "line N: " where there is a line.
class PointsFileError : public std::runtime_error {
  public:
    PointsFileError(std::size_t line, const std::string& message)
        : std::runtime_error(line ? "line " + std::to_string(line) + ": " + message : message),
          line_(line) {}
    std::size_t Line() const { return line_; }

  private:
    std::size_t line_;
};

// Reads common points, one a line: NAME X Y X' Y', the conditional pair first, then the reduced.
//
// Fields: a line holding ';' is cut at every ';' and each field is trimmed of blanks (spaces and
// tabs), so names may hold blanks; empty fields at the end of such a line are dropped (what
// spreadsheets write). Any other line is cut at runs of blanks. A line of four fields has no
// name: the point is named by its number among the points ("1", "2", ...); so is a line whose
// name field is empty.
// Numbers: an optional sign, digits with at most one decimal separator, '.' or ',' (',' is never
// a field separator, so both are read on every line), an optional exponent; no thousands
// separators, no blanks inside. The nearest double is taken.
// Skipped: blank lines; a comment from '#' at the start of the line or after a blank or ';' to the
// end of the line ("P#1" is a name, "1 2 3 4 # ok" a point with a comment); a UTF-8 byte order
// mark at the start;
// the first line that holds fields when none of them is a number (a header such as
// "Name X Y X' Y'"). Lines end at LF, CR LF or CR.
// Names are kept byte for byte (UTF-8 or a single-byte code page alike).
//   "P1 100 200 1100 2200"              -> {"P1", 100, 200, 1100, 2200}
//   "Пункт 7; 100,5; 200; 1100; 2200;"  -> {"Пункт 7", 100.5, 200, 1100, 2200}
//   "100\t200\t1100\t2200" as the 3rd point -> {"3", 100, 200, 1100, 2200}
// Errors, each naming its line:
//   "line 4: expected NAME X Y X' Y' or X Y X' Y', found 3 fields"
//   "line 5: expected NAME X Y X' Y', found a name and 3 numbers"
//   "line 2: '12.5.1' is not a number (X)"       "line 6: the field X' is empty"
//   "line 7: '1e999' is beyond the range of numbers (Y)"
//   "line 9: the name \"P2\" is already used on line 3"
std::vector<CommonPoint> ReadPoints(std::string_view text);

// One number as a points file writes it (sign, digits, one '.' or ',', exponent): the nearest
// double, or nothing for any other text and for a number beyond a double.
//   "100,5" -> 100.5   "-2." -> -2   "1e-999" -> 0   "1 000", "1e999", "abc", "" -> nothing
std::optional<double> ReadPointNumber(std::string_view text);

// The text ReadPoints gives the same points back from, every coordinate in the shortest form that
// reads back as the same double. A comment line "# NAME X Y X' Y'" comes first; fields are
// separated by a tab, or by "; " when a name holds a blank or a tab. An empty name is left out
// (the point is numbered again when read). Lines end with LF.
//   {"P1", 100, 200.5, 1100, 2200} -> "P1\t100\t200.5\t1100\t2200\n"
//   {"Пункт 7", 1, 2, 3, 4}       -> "Пункт 7; 1; 2; 3; 4\n"
// A name that no line could carry (holding ';', CR, LF or a blank before '#', starting with '#',
// with blanks at either end) throws PointsFileError(0, "the name \"...\" cannot be written to a
// points file").
std::string WritePoints(std::span<const CommonPoint> points);

}  // namespace tabtransform
