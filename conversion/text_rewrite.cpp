/*
 * Pulls text from a read callback, rewrites it and hands the result to a write callback. Tables
 * are streamed line by line with output gathered into chunks, while world and auxiliary files are
 * collected whole and written in one call. On both paths a failed rewrite becomes a RunFailure
 * with an empty path, which leaves naming the file to the caller.
 */
#include "conversion/text_rewrite.h"

#include <new>
#include <string>
#include <vector>

#include "conversion/aux_xml.h"
#include "conversion/line_model.h"
#include "conversion/plane_map.h"
#include "conversion/tab_line.h"
#include "conversion/world_file.h"

namespace tabtransform {

namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr const char* kTextTooLong = "Text exceeds memo capacity";

}  // namespace

RewriteStats RewriteTabText(const std::function<std::size_t(char*, std::size_t)>& read,
                            const std::function<void(std::string_view)>& write,
                            std::string_view rounding, TMapPoint& point,
                            const TransformParameters& params) {
    RewriteStats stats;
    try {
        RoundingText roundingText(rounding);
        std::string out;
        // `out` is written once it reaches kChunk, so it holds less than that when a line begins;
        // twice the size takes an ordinary line without reallocating.
        out.reserve(kChunk * 2);
        auto rewrite = [&](std::string_view line) {
            ++stats.lines;
            try {
                // Only the rewrite stands inside this try. RunFailure is itself a ConversionError,
                // so a write failure caught here would be wrapped again and given a line number.
                if (AppendRewrittenTabLine(out, line, roundingText, point, params))
                    ++stats.controlPoints;
            } catch (const ConversionError& e) {
                throw RunFailure(e.what(), "", stats.lines);
            }
            out += "\r\n";
            if (out.size() >= kChunk) {
                write(out);
                out.clear();
            }
        };
        LineSplitter splitter;
        std::vector<char> buffer(kChunk);
        for (;;) {
            const std::size_t got = read(buffer.data(), buffer.size());
            if (got == 0)
                break;
            splitter.Feed(std::string_view(buffer.data(), got), rewrite);
        }
        // Must follow the last Feed and precede the final write: a last line without a line end
        // comes out here.
        splitter.Finish(rewrite);
        if (!out.empty())
            write(out);
    } catch (const std::bad_alloc&) {
        // A line is held whole; one that memory cannot hold ends the run like a text too long for
        // the line buffer. The buffers are released by now.
        throw RunFailure(kTextTooLong, "", 0);
    }
    stats.moved.controlPoints = stats.controlPoints;
    return stats;
}

RewriteStats RewriteTextOfKind(FileKind kind,
                               const std::function<std::size_t(char*, std::size_t)>& read,
                               const std::function<void(std::string_view)>& write,
                               std::string_view rounding, TMapPoint& point,
                               const TransformParameters& params) {
    if (kind == FileKind::RasterTable)
        return RewriteTabText(read, write, rounding, point, params);
    // From here on `lines` stays 0 and `point` is not touched.
    RewriteStats stats;
    try {
        std::string text;
        std::vector<char> buffer(kChunk);
        for (;;) {
            const std::size_t got = read(buffer.data(), buffer.size());
            if (got == 0)
                break;
            text.append(buffer.data(), got);
        }
        KeyMap map(params, rounding);
        RewrittenText out;
        try {
            // Every kind but WorldFile that gets this far is treated as an auxiliary file, so the
            // caller must not pass Other.
            out = kind == FileKind::WorldFile ? RewriteWorldFile(text, map)
                                              : RewriteAuxXml(text, map);
        } catch (const ConversionError& e) {
            throw RunFailure(e.what(), "", 0);
        }
        text.clear();
        // Reached only after the whole rewrite succeeded, so a text that fails has written
        // nothing. Unlike for a table, write is called even when the result is empty.
        write(out.text);
        stats.moved = out.moved;
    } catch (const std::bad_alloc&) {
        throw RunFailure(kTextTooLong, "", 0);
    }
    return stats;
}

}  // namespace tabtransform
