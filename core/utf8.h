#pragma once

// UTF-8 as the program writes it for others to read: names in JSON, texts in an SVG document, and
// the width of a name in a terminal. One decoder for all of them, strict as Unicode defines
// well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. (File names between
// the program and Windows are another matter: files/win32_text.h carries lone surrogates through.)

#include <cstddef>
#include <string>
#include <string_view>

namespace tabtransform {

// The length of the well-formed sequence that starts at `at` (1 to 4), or 0 where the bytes
// there are no such sequence; `code` gets its code point.
//   "Ж" (D0 96) at 0 -> 2, U+0416     "\xC0\x80" -> 0 (overlong)     "\xED\xA0\x80" -> 0
std::size_t Utf8Sequence(std::string_view text, std::size_t at, char32_t& code);

// Whether every byte belongs to a well-formed sequence.
//   "Пункт 7" -> true     "\xE2\x86" (cut short) -> false     "" -> true
bool IsWellFormedUtf8(std::string_view text);

// The text with every byte that belongs to no well-formed sequence replaced by U+FFFD.
//   "a\xC0 b" -> "a\uFFFD b"     "\xE2\x86" -> "\uFFFD\uFFFD"
std::string WellFormedUtf8(std::string_view text);

// The number of code points of a well-formed text; its bytes for any other text.
//   "Пункт" -> 5     "\xFF\xFF" -> 2
std::size_t CodePoints(std::string_view text);

// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or a value past U+10FFFF).
void AppendUtf8(std::string& out, char32_t code);

}  // namespace tabtransform
