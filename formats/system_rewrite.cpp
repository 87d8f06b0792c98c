#include "formats/system_rewrite.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <utility>
#include <string>
#include <vector>

#include "core/numeric_text.h"
#include "formats/line_model.h"
#include "formats/plane_map.h"
#include "formats/tab_line.h"
#include "formats/text_failure.h"
#include "formats/world_file.h"

namespace tabtransform {

namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr const char* kTextTooLong = "Text exceeds memo capacity";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string ReadAll(const TextSource& read) {
    std::string text;
    std::vector<char> buffer(kChunk);
    for (;;) {
        const std::size_t got = read(buffer.data(), buffer.size());
        if (got == 0)
            break;
        text.append(buffer.data(), got);
    }
    return text;
}

bool SameLetters(std::string_view text, std::string_view word) {
    if (text.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = text[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        const char w = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a')
                                                        : word[i];
        if (lower != w)
            return false;
    }
    return true;
}

}  // namespace

std::string_view CoordSysClause(std::string_view line) {
    constexpr std::string_view kWord = "CoordSys";
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first]))
        ++first;
    const std::string_view rest = line.substr(first);
    if (!SameLetters(rest, kWord))
        return {};
    if (rest.size() > kWord.size() && !IsBlank(rest[kWord.size()]))
        return {};
    return rest;
}

std::optional<std::string> AuxXmlSrs(std::string_view text) {
    std::size_t at = 0;
    while ((at = text.find("<SRS", at)) != std::string_view::npos) {
        const std::size_t after = at + 4;
        if (after < text.size() && (text[after] == '>' || text[after] == ' ' ||
                                    text[after] == '\t' || text[after] == '\r' ||
                                    text[after] == '\n'))
            break;
        at = after;
    }
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t open = text.find('>', at);
    if (open == std::string_view::npos || text[open - 1] == '/')
        return std::nullopt;
    const std::size_t close = text.find("</SRS>", open);
    if (close == std::string_view::npos)
        return std::nullopt;
    const std::string_view raw = text.substr(open + 1, close - open - 1);
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            value += raw[i];
            continue;
        }
        static constexpr std::pair<std::string_view, char> kEntities[] = {
            {"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}};
        bool known = false;
        for (const auto& [entity, c] : kEntities) {
            if (raw.substr(i, entity.size()) == entity) {
                value += c;
                i += entity.size() - 1;
                known = true;
                break;
            }
        }
        if (!known)
            value += '&';
    }
    return value;
}

RewriteStats RewriteTabTextMoved(const TextSource& read, const TextSink& write,
                                 std::string_view rounding, char separator, const Key& key,
                                 SystemMove& move, const std::string& path) {
    RewriteStats stats;
    try {
        const std::string text = ReadAll(read);
        const std::vector<std::string_view> lines = [&] {
            std::vector<std::string_view> all;
            LineSplitter splitter;
            // The splitter hands out views into its chunk, which is the whole text here; a last
            // line without a break it keeps in a buffer of its own, and it is the text's tail.
            splitter.Feed(text, [&](std::string_view line) { all.push_back(line); });
            splitter.Finish([&](std::string_view line) {
                all.push_back(std::string_view(text).substr(text.size() - line.size()));
            });
            return all;
        }();
        std::size_t clauseLine = lines.size();
        for (std::size_t i = 0; i < lines.size() && clauseLine == lines.size(); ++i) {
            if (!CoordSysClause(lines[i]).empty())
                clauseLine = i;
        }
        const std::string_view declared =
            clauseLine < lines.size() ? CoordSysClause(lines[clauseLine]) : std::string_view();
        const std::unique_ptr<FileMove> fileMove = move.ForFile(path, FileKind::RasterTable,
                                                                declared);

        // The key first, point by point; then every point moved at once.
        RoundingText roundingText(rounding, separator);
        std::vector<PlanePoint> points;
        std::vector<std::size_t> pointLines;
        std::string scratch;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i == clauseLine)
                continue;
            scratch.clear();
            MapPoint carried;
            try {
                if (!AppendRewrittenTabLine(scratch, lines[i], roundingText, key, &carried))
                    continue;
            } catch (const ConversionError& e) {
                throw TextFailure(e.what(), i + 1);
            }
            points.push_back({carried.x, carried.y});
            pointLines.push_back(i);
        }
        fileMove->Carry(points);

        std::string out;
        out.reserve(text.size() + text.size() / 8 + 256);
        std::size_t next = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i == clauseLine) {
                const std::string_view line = lines[i];
                out.append(line.substr(0, line.size() - declared.size()));
                out.append(fileMove->Declaration());
            } else if (next < pointLines.size() && pointLines[next] == i) {
                try {
                    AppendTabLineWithPoint(out, lines[i], roundingText, points[next]);
                } catch (const ConversionError& e) {
                    throw TextFailure(e.what(), i + 1);
                }
                ++next;
            } else {
                out.append(lines[i]);
            }
            out += "\r\n";
            if (out.size() >= kChunk) {
                write(out);
                out.clear();
            }
        }
        if (!out.empty())
            write(out);
        stats.lines = lines.size();
        stats.controlPoints = points.size();
    } catch (const std::bad_alloc&) {
        throw TextFailure(kTextTooLong, 0);
    }
    stats.moved.controlPoints = stats.controlPoints;
    return stats;
}

MovedTerms FitMovedTerms(const AffineKey& terms, double first, const Key& key, FileMove& move,
                         std::int32_t digits) {
    const ImageSize size = move.Image();
    std::vector<PlanePoint> pixels;
    std::vector<PlanePoint> points;
    pixels.reserve(kFitGrid * kFitGrid);
    for (int row = 0; row < kFitGrid; ++row) {
        for (int col = 0; col < kFitGrid; ++col) {
            const double c = first + size.width * col / (kFitGrid - 1);
            const double r = first + size.height * row / (kFitGrid - 1);
            pixels.push_back({c, r});
            const PlanePoint source = ApplyAffineKey(terms, c, r);
            const MapPoint carried = TransformWithKey(key, MapPoint{source.x, source.y, 0.0});
            points.push_back({carried.x, carried.y});
        }
    }
    move.Carry(points);
    std::vector<CommonPoint> common;
    common.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        common.push_back({std::to_string(i), pixels[i].x, pixels[i].y, points[i].x, points[i].y});
    }
    const FitResult fit = FitKey(FitModel::Affine, common);
    MovedTerms moved;
    moved.a = StoreDouble(fit.key.a);
    moved.b = StoreDouble(fit.key.b);
    moved.c = RoundToDigits(StoreDouble(fit.key.c), digits);
    moved.d = StoreDouble(fit.key.d);
    moved.e = StoreDouble(fit.key.e);
    moved.f = RoundToDigits(StoreDouble(fit.key.f), digits);
    moved.points = points.size();
    // The misfit of the terms as written: each map difference taken back into pixels through
    // the inverse of the linear part.
    const Extended det = static_cast<Extended>(moved.a) * moved.e -
                         static_cast<Extended>(moved.b) * moved.d;
    if (det == 0)
        throw MoveRefused("the moved terms of the image are degenerate");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Extended dx = static_cast<Extended>(points[i].x) -
                            (static_cast<Extended>(moved.a) * pixels[i].x +
                             static_cast<Extended>(moved.b) * pixels[i].y + moved.c);
        const Extended dy = static_cast<Extended>(points[i].y) -
                            (static_cast<Extended>(moved.d) * pixels[i].x +
                             static_cast<Extended>(moved.e) * pixels[i].y + moved.f);
        const Extended pc = (moved.e * dx - moved.b * dy) / det;
        const Extended pr = (-moved.d * dx + moved.a * dy) / det;
        const double length = static_cast<double>(std::sqrt(pc * pc + pr * pr));
        if (length > moved.misfit)
            moved.misfit = length;
    }
    return moved;
}

namespace {

std::string PixelsText(double pixels) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", pixels);
    return text;
}

}  // namespace

RewriteStats RewriteWorldFileMoved(const TextSource& read, const TextSink& write,
                                   std::string_view rounding, char separator, const Key& key,
                                   SystemMove& move, const std::string& path) {
    RewriteStats stats;
    try {
        const std::string text = ReadAll(read);
        RewrittenText out;
        try {
            const std::array<WorldFileNumber, 6> numbers = ReadWorldFileNumbers(text);
            const std::unique_ptr<FileMove> fileMove =
                move.ForFile(path, FileKind::WorldFile, {});
            RoundingText roundingText(rounding, separator);
            const AffineKey terms{numbers[0].value, numbers[2].value, numbers[4].value,
                                  numbers[1].value, numbers[3].value, numbers[5].value};
            const MovedTerms moved =
                FitMovedTerms(terms, -0.5, key, *fileMove, roundingText.Digits());
            if (!(moved.misfit <= fileMove->MaxError())) {
                throw MoveRefused("the affine terms fitted to the move miss it by up to " +
                                  PixelsText(moved.misfit) + " pixels, more than the " +
                                  PixelsText(fileMove->MaxError()) + " allowed");
            }
            const std::array<std::string, 6> written = {
                ExactText(moved.a), ExactText(moved.d), ExactText(moved.b),
                ExactText(moved.e), CoordinateText(moved.c), CoordinateText(moved.f)};
            std::vector<TextEdit> edits;
            for (std::size_t i = 0; i < numbers.size(); ++i)
                edits.push_back({numbers[i].offset, numbers[i].length, written[i]});
            out.text = ApplyEdits(text, edits);
            out.moved.worldFile = true;
            out.moved.fittedPoints = moved.points;
            out.moved.misfit = moved.misfit;
        } catch (const MoveRefused&) {
            throw;
        } catch (const UnreadableFile& e) {
            throw TextFailure(e.what(), 0);
        }
        write(out.text);
        stats.moved = out.moved;
    } catch (const std::bad_alloc&) {
        throw TextFailure(kTextTooLong, 0);
    }
    return stats;
}

MovedRewriter MovedRewriterFor(FileKind kind) {
    switch (kind) {
        case FileKind::RasterTable:
            return RewriteTabTextMoved;
        case FileKind::WorldFile:
            return RewriteWorldFileMoved;
        case FileKind::AuxXml:
        case FileKind::Other:
            break;
    }
    return nullptr;
}

}  // namespace tabtransform
