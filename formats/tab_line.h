#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/fit.h"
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

// The rounding text of a run and the user's decimal separator, with the number of decimal places
// they give. ParseDigits depends on nothing but the two, so its first answer stands for every later
// control point; a text that fails is read again at each use and fails there just the same. The
// separator also shapes the texts that failures of coordinates quote (ParseCoordinate).
class RoundingText {
  public:
    explicit RoundingText(std::string_view text, char separator = '.')
        : text_(text), separator_(separator) {}
    std::string_view Text() const { return text_; }
    char Separator() const { return separator_; }
    // ParseDigits(Text(), Separator()), or its failure.
    std::int32_t Digits();

  private:
    std::string_view text_;
    char separator_;
    bool known_ = false;
    std::int32_t digits_ = 0;
};

// Rewrites one line: its map coordinate pair is carried with `key` (TransformWithKey), each
// coordinate rounded to the rounding text's places and written with '.', and the line is rebuilt
// as "  (" X "," Y ") (" rest. The lead-in before the opener is dropped; the rest after the closer
// is kept byte for byte. The closer is ")" plus blanks plus "(" where the pair and the image
// position are separated by blanks (or by nothing), else ")" and the next two bytes, which the
// rebuilt ") (" stands for. A missing "," or ")" makes that coordinate "0". Lines without a control
// point come back as they are, and the rounding text is then not read.
// Shift +1000 in X and +2000 in Y, rounding "1":
//   "  (150.25,250.75) (0,0) P1"   -> "  (1150.2,2250.8) (0,0) P1"
//   "  (1,2)  (3,4) L"             -> "  (1001,2002) (3,4) L"
// With every parameter 0:
//   "  (100,200"                   -> "  (100,0) (200"
//   "  (100) (0,0)"                -> "  (1000,0) (" (the first "," lies in the image position)
// AffineKey{0, -1, 1000, 1, 0, 2000}, rounding "0":
//   "  (150,250) (0,0) A" -> "  (750,2150) (0,0) A"
// Throws the failures of ParseCoordinate (second coordinate first), ParseDigits and
// RoundToDigits; a failure leaves `out` as it was.
std::string RewriteTabLine(std::string_view line, std::string_view rounding, const Key& key);

// The same, appended to `out`; returns whether the line held a control point. `carried`, when
// given, receives the point as the key carried it, before rounding.
bool AppendRewrittenTabLine(std::string& out, std::string_view line, RoundingText& rounding,
                            const Key& key, MapPoint* carried = nullptr);
bool AppendRewrittenTabLine(std::string& out, std::string_view line, RoundingText& rounding,
                            const TransformParameters& params, MapPoint* carried = nullptr);
bool AppendRewrittenTabLine(std::string& out, std::string_view line, RoundingText& rounding,
                            const AffineKey& key, MapPoint* carried = nullptr);
// The same with the line's pair replaced by `point`, rounded and written as above: for a move
// that carries every point of a text at once. The line's own pair is still read, and fails as
// above.
//   "  (1,2) (3,4) L", point (7.25, 8), rounding "1" -> "  (7.2,8) (3,4) L"
bool AppendTabLineWithPoint(std::string& out, std::string_view line, RoundingText& rounding,
                            PlanePoint point);

}  // namespace tabtransform
