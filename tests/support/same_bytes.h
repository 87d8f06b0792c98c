#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// Whether two texts hold the same bytes. A failure names the two sizes and the first offset where
// they differ, with a few bytes of each around it, escaped: GoogleTest's own message for
// EXPECT_EQ prints both texts whole and a line-by-line difference of them, which for texts of
// megabytes takes minutes, so that the test times out instead of failing.
//   EXPECT_TRUE(SameBytes(TempDir::Read(path), expected)) << path;
// A text of ten megabytes of L ending in "\r\n" against the same ending in "\n" fails with
//   differ at byte 10485780 of 10485782 and 10485781: ..."LLLLLLLLLLLLLLLL\r\n" against
//   ..."LLLLLLLLLLLLLLLL\n"
inline ::testing::AssertionResult SameBytes(std::string_view got, std::string_view want) {
    const std::size_t common = std::min(got.size(), want.size());
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(common), want.begin())
            .first -
        got.begin());
    if (at == common && got.size() == want.size())
        return ::testing::AssertionSuccess();
    const auto around = [at](std::string_view text) {
        const std::size_t from = at < 16 ? 0 : at - 16;
        std::string shown = from > 0 ? "..." : "";
        shown += '"';
        for (const char c : text.substr(from, std::min<std::size_t>(48, text.size() - from))) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                shown += '\\';
                shown += c;
            } else if (c == '\n') {
                shown += "\\n";
            } else if (c == '\r') {
                shown += "\\r";
            } else if (byte < 0x20 || byte >= 0x7f) {
                static const char kHex[] = "0123456789abcdef";
                shown += "\\x";
                shown += kHex[byte >> 4];
                shown += kHex[byte & 15];
            } else {
                shown += c;
            }
        }
        shown += '"';
        if (from + 48 < text.size())
            shown += "...";
        return shown;
    };
    return ::testing::AssertionFailure()
           << "differ at byte " << at << " of " << got.size() << " and " << want.size() << ": "
           << around(got) << " against " << around(want);
}
