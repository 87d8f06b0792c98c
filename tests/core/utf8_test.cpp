// The one UTF-8 decoder: the examples of core/utf8.h, and the edges where a lax decoder lets
// ill-formed bytes through (overlong forms, surrogates, code points past U+10FFFF, cut-short
// sequences).
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace tabtransform;

namespace {

const std::string kFffd = "\xEF\xBF\xBD";

}  // namespace

TEST(Utf8, WellFormedOrNot) {
    const struct {
        const char* bytes;
        bool wellFormed;
        std::size_t codePoints;  // its bytes where it is not well formed
        std::string shown;       // as WellFormedUtf8 gives it
    } cases[] = {
        {"", true, 0, ""},
        {"Pt 1", true, 4, "Pt 1"},
        {"Пункт", true, 5, "Пункт"},
        {"a\xD0\x96"
         "b",
         true, 3, "a\xD0\x96"
                  "b"},
        {"\xF0\x9F\x98\x80", true, 1, "\xF0\x9F\x98\x80"},       // four bytes
        {"\xF4\x8F\xBF\xBF", true, 1, "\xF4\x8F\xBF\xBF"},       // U+10FFFF, the last
        {"\xC0\x80", false, 2, kFffd + kFffd},                   // overlong NUL
        {"\xE0\x80\xAF", false, 3, kFffd + kFffd + kFffd},       // overlong '/'
        {"\xED\xA0\x80", false, 3, kFffd + kFffd + kFffd},       // a surrogate
        {"\xF4\x90\x80\x80", false, 4, kFffd + kFffd + kFffd + kFffd},  // past U+10FFFF
        {"\xE2\x86", false, 2, kFffd + kFffd},                   // cut short
        {"\xC0 x", false, 3, kFffd + " x"},
        {"\xFF\xFF", false, 2, kFffd + kFffd},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWellFormedUtf8(c.bytes), c.wellFormed) << c.bytes;
        EXPECT_EQ(CodePoints(c.bytes), c.codePoints) << c.bytes;
        EXPECT_EQ(WellFormedUtf8(c.bytes), c.shown) << c.bytes;
    }
}

TEST(Utf8, SequenceGivesTheCodePoint) {
    char32_t code = 0;
    EXPECT_EQ(Utf8Sequence("\xD0\x96", 0, code), 2u);
    EXPECT_EQ(code, U'\u0416');
    EXPECT_EQ(Utf8Sequence("x\xE2\x80\xB2", 1, code), 3u);
    EXPECT_EQ(code, U'\u2032');
    EXPECT_EQ(Utf8Sequence("\xF0\x9F\x98\x80", 0, code), 4u);
    EXPECT_EQ(code, U'\U0001F600');
    EXPECT_EQ(Utf8Sequence("\xC0\x80", 0, code), 0u);
}
