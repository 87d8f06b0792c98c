#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/key.h"
#include "core/transform.h"

namespace tabtransform {

// Where the control point of a MapInfo raster table line opens: the first "  (" (two blanks and
// an opening parenthesis) that does not stand inside a double-quoted text. npos for any other
// line, which is never changed.
//   "  (1,2) (0,0) Label \"a\""   -> 0
//   "xx  (1,2) (0,0)"             -> 2
//   "  File \"plan  (2).tif\""    -> npos
std::size_t FindControlPointOpener(std::string_view line);

// The rounding text of a run, with the number of decimal places it gives. ParseDigits depends on
// nothing but the text and the user's decimal separator, so its first answer stands for every
// later control point while the separator stays the same; a text that fails is read again at
// each use and fails there just the same.
class RoundingText {
  public:
    explicit RoundingText(std::string_view text) : text_(text) {}
    std::string_view Text() const { return text_; }
    // ParseDigits(Text()), or its failure.
    std::int32_t Digits();

  private:
    std::string_view text_;
    bool known_ = false;
    char separator_ = 0;
    std::int32_t digits_ = 0;
};

// Rewrites one line: its map coordinate pair is carried through TransformPoint with `params`,
// each coordinate rounded to ParseDigits(rounding) places and written with '.', and the line is
// rebuilt as "  (" X "," Y ") (" rest. The lead-in before the opener is dropped; the rest after
// the closer is kept byte for byte. The closer is ")" plus blanks plus "(" where the pair and
// the image position are separated by blanks (or by nothing), else ")" and the next two bytes.
// A missing "," or ")" makes that coordinate "0". Lines without a control point come back as
// they are, and the rounding text is then not read.
// Shift +1000 in X and +2000 in Y, rounding "1":
//   "  (150.25,250.75) (0,0) P1"   -> "  (1150.2,2250.8) (0,0) P1"
//   "  (1,2)  (3,4) L"             -> "  (1001,2002) (3,4) L"
// With every parameter 0:
//   "  (100,200"                   -> "  (100,0) (200"
//   "  (100) (0,0)"                -> "  (1000,0) (" (the first "," lies in the image position)
// Throws the failures of ParseCoordinate (second coordinate first), ParseDigits and
// RoundToDigits.
std::string RewriteTabLine(std::string_view line, std::string_view rounding, TMapPoint& point,
                           const TransformParameters& params);

// The same, appended to `out`; returns whether the line held a control point.
bool AppendRewrittenTabLine(std::string& out, std::string_view line, std::string_view rounding,
                            TMapPoint& point, const TransformParameters& params);
// The same again, for a run of lines that share one rounding text.
bool AppendRewrittenTabLine(std::string& out, std::string_view line, RoundingText& rounding,
                            TMapPoint& point, const TransformParameters& params);
// The same with either kind of key (TransformWithKey); with two-point parameters the bytes are
// those of the overload above.
// AffineKey{0, -1, 1000, 1, 0, 2000}, rounding "0":
//   "  (150,250) (0,0) A" -> "  (750,2150) (0,0) A"
bool AppendRewrittenTabLine(std::string& out, std::string_view line, RoundingText& rounding,
                            TMapPoint& point, const Key& key);
bool AppendRewrittenTabLine(std::string& out, std::string_view line, RoundingText& rounding,
                            TMapPoint& point, const AffineKey& key);

}  // namespace tabtransform
