/*
 * Moves a world file into another frame by replacing only number texts inside it.
 * ReadWorldFileNumbers finds the six numbers with their byte offsets and lengths, RewriteWorldFile
 * puts the values through the PlaneMap, and ApplyEdits splices the new spellings into the original
 * text. The offsets index that very text, so both steps must work on the same view.
 */
#include "formats/world_file.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tabtransform {

namespace {

constexpr std::size_t kTerms = 6;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The text between line breaks, from `at`; `at` moves past the break (CR LF, LF or CR).
std::string_view NextLine(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    std::size_t end = start;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    at = end;
    if (at < text.size()) {
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
            at += 2;
        else
            at += 1;
    }
    return text.substr(start, end - start);
}

// Tells 0 from -0, which == alone takes as equal, so a term whose zero changes sign is written
// anew.
bool SameDouble(double a, double b) {
    return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

std::array<WorldFileNumber, 6> ReadWorldFileNumbers(std::string_view text) {
    std::array<WorldFileNumber, kTerms> terms;
    std::size_t at = 0;
    for (std::size_t i = 0; i < kTerms; ++i) {
        // A final break opens no further line: "2\n" stops at i = 1 with "this one has 1 line",
        // while a sixth line without a break is accepted.
        if (at >= text.size()) {
            throw UnreadableFile("A world file needs six lines, one number on each; this one has " +
                                 std::to_string(i) + (i == 1 ? " line" : " lines"));
        }
        const std::size_t lineStart = at;
        const std::string_view line = NextLine(text, at);
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first]))
            ++first;
        std::size_t last = line.size();
        while (last > first && IsBlank(line[last - 1]))
            --last;
        const std::string_view number = line.substr(first, last - first);
        const auto value = ReadPlainNumber(number);
        if (!value) {
            throw UnreadableFile("Line " + std::to_string(i + 1) +
                                 " of the world file is not a number: '" + Excerpt(line) + "'");
        }
        terms[i] = {lineStart + first, number.size(), *value};
    }
    return terms;
}

RewrittenText RewriteWorldFile(std::string_view text, PlaneMap& map) {
    const std::array<WorldFileNumber, kTerms> terms = ReadWorldFileNumbers(text);

    const double A = terms[0].value, D = terms[1].value, B = terms[2].value, E = terms[3].value;
    const PlanePoint origin = map.Carry({terms[4].value, terms[5].value});
    const LinearPart L = map.Linear();
    // Kept in the file's order A, D, B, E, so that linear[i] belongs to terms[i]. A pure shift has
    // L.a = L.e = 1 and L.b = L.d = 0: A = 0.5, D = 0 give 0.5 and 0 again, and no edit.
    const std::array<double, 4> linear = {
        StoreDouble(L.a * A + L.b * D),
        StoreDouble(L.d * A + L.e * D),
        StoreDouble(L.a * B + L.b * E),
        StoreDouble(L.d * B + L.e * E),
    };

    std::vector<TextEdit> edits;
    for (std::size_t i = 0; i < linear.size(); ++i) {
        if (!SameDouble(linear[i], terms[i].value))
            edits.push_back({terms[i].offset, terms[i].length, ExactText(linear[i])});
    }
    // C and F are edited even when their value stays the same, so their spelling may change.
    edits.push_back({terms[4].offset, terms[4].length, CoordinateText(origin.x)});
    edits.push_back({terms[5].offset, terms[5].length, CoordinateText(origin.y)});

    RewrittenText result;
    result.text = ApplyEdits(text, edits);
    result.moved.worldFile = true;
    return result;
}

}  // namespace tabtransform
