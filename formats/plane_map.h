#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/extended.h"
#include "core/fit.h"
#include "core/key.h"
#include "core/numeric_text.h"
#include "core/transform.h"
#include "formats/moved_items.h"
#include "formats/tab_line.h"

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
    // The six terms x = a·col + b·row + c, y = d·col + e·row + f of an affine georeferencing
    // carried whole, for a map that is not affine (a move between coordinate systems, whose
    // terms are fitted over the image); `first` is where the image's columns and rows begin
    // (-0.5 for pixel centres, 0 for corners). Nothing for a map that is affine itself: the
    // terms then go through Carry and Linear.
    struct CarriedTerms {
        double a = 1, b = 0, c = 0;
        double d = 0, e = 1, f = 0;
    };
    virtual std::optional<CarriedTerms> CarryTerms(const AffineKey& /*terms*/, double /*first*/) {
        return std::nullopt;
    }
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
