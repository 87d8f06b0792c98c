/*
 * Checks how text is cut into lines, both at once with SplitLines and in pieces with LineSplitter,
 * which must agree wherever the pieces are cut. CR LF, LF and CR each end a line.
 */
#include "formats/line_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tabtransform;

namespace {

std::vector<std::string> SplitInChunks(const std::string& text, std::size_t chunk) {
    std::vector<std::string> lines;
    LineSplitter splitter;
    auto keep = [&](std::string_view line) { lines.emplace_back(line); };
    for (std::size_t i = 0; i < text.size(); i += chunk) {
        splitter.Feed(std::string_view(text).substr(i, chunk), keep);
    }
    // Without Finish a last line that has no break, such as the B of "A\nB", would not be
    // delivered.
    splitter.Finish(keep);
    return lines;
}

}  // namespace

TEST(LineModel, BreaksAndLines) {
    using L = std::vector<std::string>;
    // LF CR is two breaks, so "A\n\rB" has an empty line in the middle; a break at the very end
    // starts no further line.
    const struct {
        std::string text;
        L lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"\r\n", {""}},
        {"A", {"A"}},
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\nB", {"A", "B"}},
        {"A\rB\r", {"A", "B"}},
        {"A\r\n\r\n", {"A", ""}},
        {"A\n\rB", {"A", "", "B"}},
        {"A\r\r\nB", {"A", "", "B"}},
        {"\t x \t\r\n", {"\t x \t"}},
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
        {"\xCF\xF0\xE8\n\xFF", {"\xCF\xF0\xE8", "\xFF"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
        // Where the chunks are cut changes nothing, a CR LF split across two included.
        for (std::size_t chunk : {1, 2, 3})
            EXPECT_EQ(SplitInChunks(c.text, chunk), c.lines);
    }
}

TEST(LineModel, NoLineIsTooLong) {
    const std::string longLine(10 * 1024 * 1024, 'x');
    // The long line fills exactly 160 chunks of 65536, so its CR LF arrives only with the 161st.
    const auto lines = SplitInChunks(longLine + "\r\nend", 65536);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), longLine.size());
    EXPECT_EQ(lines[1], "end");
}
