// A whole raster table text through the line model and the rewrite, read in chunks.
// Input: see fuzz_input.h; after the rounding text comes the chunk plan (each byte b gives a
// chunk of b % 32 + 1 bytes, in turn), then the text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "formats/line_model.h"
#include "formats/tab_line.h"
#include "formats/text_rewrite.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace tabtransform;
using fuzz::Require;

namespace {

using ChunkSize = std::function<std::size_t(std::size_t step)>;

// The line model read off directly: CR LF, a lone CR and a lone LF each end a line; bytes
// after the last break make one more line.
std::vector<std::string> ReferenceLines(std::string_view text) {
    // Serves as the yardstick for the splitters under test, so it shares no code with them. It
    // looks at one character at a time and knows nothing of chunks.
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            // The LF of a CR LF pair is skipped here. Otherwise "a\r\nb" would give "a", an empty
            // line and "b" instead of two lines.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current += c;
        }
    }
    // A text that ends with a break gets no extra empty line: "a\n" gives one line and "\n\n"
    // gives two empty ones.
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

// Feeds the splitter piece by piece and calls Finish once after the last piece, so that a tail
// without a break still arrives as a line. The lines are copied into strings before they are
// compared.
std::vector<std::string> SplitInChunks(std::string_view text, const ChunkSize& chunkSize) {
    std::vector<std::string> lines;
    LineSplitter splitter;
    auto keep = [&](std::string_view line) { lines.emplace_back(line); };
    for (std::size_t at = 0, step = 0; at < text.size(); ++step) {
        // The chunk size must be at least 1, or the loop would never advance. A size beyond the
        // end is cut to what is left.
        const std::size_t n = std::min(chunkSize(step), text.size() - at);
        splitter.Feed(text.substr(at, n), keep);
        at += n;
    }
    splitter.Finish(keep);
    return lines;
}

// What one rewrite left behind. On a failure, message and line are set and stats keeps its
// defaults, while written still holds the bytes handed over before the failure.
struct Run {
    bool failed = false;
    std::string written;
    RewriteStats stats;
    std::string message;
    std::size_t line = 0;
};

Run RewriteInChunks(std::string_view text, const ChunkSize& chunkSize, const fuzz::Header& h) {
    Run run;
    std::size_t at = 0;
    std::size_t step = 0;
    auto read = [&](char* buffer, std::size_t capacity) -> std::size_t {
        // A read gives the smallest of the planned chunk, the caller's buffer and the rest of the
        // text. At the end of the text that is 0.
        const std::size_t n = std::min({chunkSize(step++), capacity, text.size() - at});
        // An empty text may have a null data pointer, which memcpy must not be given even for zero
        // bytes.
        if (n > 0)
            std::memcpy(buffer, text.data() + at, n);
        at += n;
        return n;
    };
    auto write = [&](std::string_view bytes) { run.written.append(bytes); };
    try {
        // Only TextFailure counts as an expected failure; another exception leaves this function
        // and ends the fuzz run.
        run.stats = RewriteTabText(read, write, h.rounding, h.separator, h.params);
    } catch (const TextFailure& e) {
        run.failed = true;
        run.message = e.Message();
        run.line = e.Line();
    }
    return run;
}

// Every line break of a rewritten text is CR LF, and the text ends with one.
bool OnlyCrLf(std::string_view text) {
    // Both tests are needed: the first catches the lone CR in "a\rb", the second the lone LF in
    // "a\nb".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    }
    return text.empty() || text.ends_with("\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Header header = fuzz::ReadHeader(data, size);
    // The plan has to be taken before the text, because both come out of header.rest.
    const std::string_view plan = fuzz::TakeUntilBar(header.rest, 32);
    const std::string_view text = header.rest;

    // The largest size_t stands for everything at once; the min at each use cuts it down.
    const ChunkSize whole = [](std::size_t) { return std::size_t(-1); };
    const ChunkSize single = [](std::size_t) { return std::size_t(1); };
    // The plan is used in a circle, so a plan of the one byte 'A' (65) gives chunks of 65 % 32 + 1
    // = 2 bytes. An empty plan needs its own answer, since step % 0 is undefined. The cast to
    // unsigned char keeps bytes above 127 from giving a negative remainder.
    const ChunkSize planned = [plan](std::size_t step) {
        if (plan.empty())
            return std::size_t(7);
        return static_cast<std::size_t>(static_cast<unsigned char>(plan[step % plan.size()]) % 32) +
               1;
    };

    const std::vector<std::string> lines = ReferenceLines(text);
    Require(SplitLines(text) == lines, "SplitLines cut the text otherwise than the line model",
            text);
    Require(SplitInChunks(text, planned) == lines, "LineSplitter depends on the chunks it is fed",
            text);
    Require(SplitInChunks(text, single) == lines, "LineSplitter fed byte by byte cut otherwise",
            text);

    // What the rewrite must give: each line rewritten on its own and ended with CR LF, up to the
    // first line whose rewrite fails.
    std::string expected;
    std::vector<std::string> rewritten;
    // Lines are counted from 1, so 0 can mean that no line failed.
    std::size_t failedLine = 0;
    std::string failure;
    std::size_t controlPoints = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each line gets a new buffer and a new RoundingText, so nothing can carry over from the
        // line before it.
        const fuzz::Outcome outcome = fuzz::Capture([&] {
            std::string out;
            RoundingText rounding(header.rounding, header.separator);
            AppendRewrittenTabLine(out, lines[i], rounding, header.params);
            return out;
        });
        if (outcome.failed) {
            failedLine = i + 1;
            failure = outcome.text;
            break;
        }
        controlPoints += FindControlPointOpener(lines[i]) != std::string_view::npos;
        rewritten.push_back(outcome.text);
        expected += outcome.text;
        expected += "\r\n";
    }

    // The same expected result is held against all three ways of reading, so a result that depends
    // on where a chunk ends shows up.
    for (const ChunkSize* chunks : {&whole, &planned, &single}) {
        const Run run = RewriteInChunks(text, *chunks, header);
        if (failedLine != 0) {
            Require(run.failed, "the text was rewritten although a line fails", failure);
            Require(run.line == failedLine, "the failure names another line", run.message);
            Require(run.message == failure, "the failure carries another message", run.message);
            // Only a prefix is asked for, since finished lines may not have been handed to write
            // yet when the failure is thrown.
            Require(expected.starts_with(run.written),
                    "what was written before the failure is not the lines before it", run.written);
            continue;
        }
        Require(!run.failed, "the text failed although every line rewrites", run.message);
        Require(run.written == expected, "the text is not its lines rewritten, each with CR LF",
                run.written);
        Require(run.stats.lines == lines.size(), "the line count is wrong");
        Require(run.stats.controlPoints == controlPoints, "the control-point count is wrong");
    }
    if (failedLine != 0)
        return 0;

    Require(OnlyCrLf(expected), "a rewritten text holds a break that is not CR LF", expected);
    // Splitting the result again shows that no rewritten line holds a break of its own and that
    // empty lines survive.
    Require(SplitLines(expected) == rewritten,
            "the rewritten text does not split into the rewritten lines", expected);
    return 0;
}
