#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/moved_items.h"
#include "formats/tab_line.h"
#include "core/errors.h"
#include "core/extended.h"
#include "core/fit.h"
#include "core/key.h"
#include "core/transform.h"

namespace tabtransform {

// The linear part of an affine map of the plane: x' = a·x + b·y (+ shift), y' = d·x + e·y
// (+ shift). Held in the extended format, so that composing it with a raster's own terms rounds
// once, when the product is stored.
struct LinearPart {
    Extended a = 1, b = 0;
    Extended d = 0, e = 1;
};

// What a key does to the plane, as far as a georeferencing file needs it. Every kind of key
// provides it: the two-point key (shift and rotation about the station) and a fitted affine key.
class PlaneMap {
  public:
    virtual ~PlaneMap() = default;
    // Carries one point exactly as a control point of a raster table is carried, rounded to the
    // run's decimal places: CoordinateText of each value is what a table line would hold.
    // Throws what the control point would throw (the rounding text, the floating-point failures).
    virtual PlanePoint Carry(PlanePoint point) = 0;
    // The linear part of the key: applied to a difference of two points, it gives the difference
    // of the carried points (before rounding).
    virtual LinearPart Linear() const = 0;
};

// A conversion key as a plane map. Carry is TransformWithKey, each coordinate then rounded to
// ParseDigits(rounding) places. The linear part
// - of the two-point key is the turn by its rotation in degrees from +X toward +Y:
//     a = cos r, b = -sin r, d = sin r, e = cos r   (exactly the identity when the rotation is 0)
//     rotation 90: (1, 0) -> (0, 1) and (0, 1) -> (-1, 0)
// - of a fitted key is its a, b, d, e.
// The rounding text is read at the first Carry, not before; `rounding` must outlive the map.
// `separator` is the user's decimal separator (RoundingText).
class KeyMap : public PlaneMap {
  public:
    KeyMap(const Key& key, std::string_view rounding, char separator = '.');
    PlanePoint Carry(PlanePoint point) override;
    LinearPart Linear() const override;

  private:
    Key key_;
    RoundingText rounding_;
};

// A number as a coordinate is written into a control-point line: FormatGeneral with '.'.
//   1150.2 -> "1150.2"   7519 -> "7519"
std::string CoordinateText(double value);

// A number written so that reading it back gives the same double: 17 significant digits, plain
// for decimal exponents from -4 to 16 and in exponent form otherwise, no trailing zeros, '.'
// whatever the locale.
//   0.5 -> "0.5"   -0.1 -> "-0.10000000000000001"   1e-7 -> "9.9999999999999995e-08"
std::string ExactText(double value);

// Reads one number of a georeferencing file: an optional sign, digits with at most one '.', an
// optional exponent; nothing else, no blanks. nullopt for anything else and for numbers beyond a
// double.
//   "0.5" -> 0.5   "-1.25E+02" -> -125   "+3" -> 3   ".5" -> 0.5
//   "", "1,5", "abc", "1e999", "inf", "nan", " 1" -> nullopt
std::optional<double> ReadPlainNumber(std::string_view text);

// A georeferencing file that cannot be read as its kind; what() says why, and the file is left as
// it was.
class UnreadableFile : public ConversionError {
  public:
    using ConversionError::ConversionError;
};

// The new text of a georeferencing file and what was moved in it.
struct RewrittenText {
    std::string text;
    MovedItems moved;
};

// Replaces byte ranges of a text; the ranges are in order and do not overlap. Every byte outside
// them is kept.
struct TextEdit {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::string replacement;
};
std::string ApplyEdits(std::string_view text, const std::vector<TextEdit>& edits);

// A line of a georeferencing file shown in a reason: at most 40 bytes, then "...".
std::string Excerpt(std::string_view text);

}  // namespace tabtransform
