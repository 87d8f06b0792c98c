/*
 * Feeds the text to a LineSplitter as one chunk and copies each line, since the views do not last.
 */
#include "formats/line_model.h"

namespace tabtransform {

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    LineSplitter splitter;
    auto keep = [&](std::string_view line) { lines.emplace_back(line); };
    splitter.Feed(text, keep);
    splitter.Finish(keep);
    return lines;
}

}  // namespace tabtransform
