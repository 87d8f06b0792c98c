#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "formats/plane_map.h"

namespace tabtransform {

// Rewrites a world file for a new frame. Its first six lines hold A, D, B, E, C, F of
//   x = A·col + B·row + C,   y = D·col + E·row + F   (col, row of a pixel's centre),
// one number on each line, blanks (space, tab) around it allowed. The new file describes the key
// T after that map: (C, F) is carried as a control point is, rounded to the run's places and
// written as CoordinateText; A, B, D, E are multiplied by T's linear part L:
//   A' = L.a·A + L.b·D   D' = L.d·A + L.e·D   B' = L.a·B + L.b·E   E' = L.d·B + L.e·E
// and written as ExactText, never rounded to the run's places; a term whose value does not
// change keeps its text. Everything else stays byte for byte: the blanks around each number,
// every line break as it was (CR LF, LF or CR; a missing last one stays missing) and any line
// after the sixth.
// Shift +1000 in X and +2000 in Y, rounding "1":
//   "0.5\r\n0\r\n0\r\n-0.5\r\n100.25\r\n200.75\r\n" ->
//   "0.5\r\n0\r\n0\r\n-0.5\r\n1100.2\r\n2200.8\r\n"
// Rotation 30 about station (0, 0), no reduced station, rounding "2":
//   "2\n0\n0\n-2\n10\n0" -> "1.7320508075688772\n1\n1\n-1.7320508075688772\n8.66\n5"
// Throws UnreadableFile with the reason when there are fewer than six lines or one of the six
// does not hold exactly one number; the failures of carrying the point pass through.
RewrittenText RewriteWorldFile(std::string_view text, PlaneMap& map);

// Where each of the six numbers stands in the text and what it is, in the file's order A, D, B,
// E, C, F; throws UnreadableFile as RewriteWorldFile does.
//   "2\n0\n0\n-2\n 10 \n0" -> ..., {offset 10, length 2, value 10}, {offset 14, length 1, value 0}
struct WorldFileNumber {
    std::size_t offset = 0;
    std::size_t length = 0;
    double value = 0;
};
std::array<WorldFileNumber, 6> ReadWorldFileNumbers(std::string_view text);

}  // namespace tabtransform
