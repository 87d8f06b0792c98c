/*
 * Rewrites the text of a georeferencing file so that its coordinates go through a key and then
 * into another coordinate system. Each rewriter reads the whole text, finds the system the file
 * declares, if its kind can declare one, and asks SystemMove::ForFile for the move of that file.
 * Points pass through the key, then through FileMove::Carry, and are rounded last. Affine terms
 * cannot be carried one by one, so FitMovedTerms fits new ones over a grid of image points, and
 * the callers refuse them when the misfit exceeds MaxError. MovedRewriterFor chooses the rewriter
 * by file kind.
 */
#include "formats/system_rewrite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/numeric_text.h"
#include "formats/aux_xml.h"
#include "formats/line_model.h"
#include "formats/plane_map.h"
#include "formats/tab_line.h"
#include "formats/text_failure.h"
#include "formats/world_file.h"

namespace tabtransform {

namespace {

// Both the size of one read and the amount of output the table rewriter gathers before passing it
// on.
constexpr std::size_t kChunk = 1 << 16;
constexpr const char* kTextTooLong = "Text exceeds memo capacity";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A read of 0 bytes means the end; shorter reads than asked for are fine. The rewriters need the
// whole text at once, as they keep views and offsets into it.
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

// Tests only whether the text begins with the word, ignoring the case of ASCII letters; what
// follows the word is left to the caller. Other bytes must match exactly.
bool SameLetters(std::string_view text, std::string_view word) {
    if (text.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = text[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        const char w =
            word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
        if (lower != w)
            return false;
    }
    return true;
}

}  // namespace

// The result is a view of the end of the line, with nothing cut off at the back.
// RewriteTabTextMoved relies on this when it works out the length of the indent from the two
// sizes.
std::string_view CoordSysClause(std::string_view line) {
    constexpr std::string_view kWord = "CoordSys";
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first]))
        ++first;
    const std::string_view rest = line.substr(first);
    if (!SameLetters(rest, kWord))
        return {};
    // The word must end here, so "CoordSysX" is not a clause while "COORDSYS Earth" is.
    if (rest.size() > kWord.size() && !IsBlank(rest[kWord.size()]))
        return {};
    return rest;
}

std::optional<std::string> AuxXmlSrs(std::string_view text) {
    std::size_t at = 0;
    while ((at = text.find("<SRS", at)) != std::string_view::npos) {
        const std::size_t after = at + 4;
        // The byte after the name tells an SRS element, with or without attributes, from a longer
        // name that merely starts with the same letters.
        if (after < text.size() &&
            (text[after] == '>' || text[after] == ' ' || text[after] == '\t' ||
             text[after] == '\r' || text[after] == '\n'))
            break;
        at = after;
    }
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t open = text.find('>', at);
    // An element closed in its own tag has no content, so it counts as no declaration.
    if (open == std::string_view::npos || text[open - 1] == '/')
        return std::nullopt;
    const std::size_t close = text.find("</SRS>", open);
    if (close == std::string_view::npos)
        return std::nullopt;
    const std::string_view raw = text.substr(open + 1, close - open - 1);
    std::string value;
    // Entities are decoded in a single pass, so the result of one is never read as the start of
    // another: "&amp;lt;" becomes "&lt;", not "<". An '&' that opens none of the five is kept as
    // it is.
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
                // One less than the entity's length, because the loop itself steps over the last
                // byte.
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

// Works in two passes over the lines: the first collects the points after the key, the second
// writes the text with the moved points put back. Between them all points go through the move in
// one call, so a point that cannot be moved stops the run before anything is written.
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
        // The number of lines stands for "no clause"; the loop stops at the first clause it finds.
        std::size_t clauseLine = lines.size();
        for (std::size_t i = 0; i < lines.size() && clauseLine == lines.size(); ++i) {
            if (!CoordSysClause(lines[i]).empty())
                clauseLine = i;
        }
        const std::string_view declared =
            clauseLine < lines.size() ? CoordSysClause(lines[clauseLine]) : std::string_view();
        // Asked before any point is worked on, so a refused move ends here. The declared text is
        // empty when the table has no clause.
        const std::unique_ptr<FileMove> fileMove =
            move.ForFile(path, FileKind::RasterTable, declared);

        // The key first, point by point; then every point moved at once.
        RoundingText roundingText(rounding, separator);
        std::vector<PlanePoint> points;
        std::vector<std::size_t> pointLines;
        std::string scratch;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i == clauseLine)
                continue;
            // The rewritten line in scratch is thrown away; the call is made for the carried point
            // and to learn whether the line is a control point at all.
            scratch.clear();
            MapPoint carried;
            try {
                if (!AppendRewrittenTabLine(scratch, lines[i], roundingText, key, &carried))
                    continue;
            } catch (const ConversionError& e) {
                throw TextFailure(e.what(), i + 1);
            }
            points.push_back({carried.x, carried.y});
            // Runs parallel to the points and in rising order, which lets the second pass match
            // lines to points with the single index next.
            pointLines.push_back(i);
        }
        fileMove->Carry(points);

        std::string out;
        out.reserve(text.size() + text.size() / 8 + 256);
        std::size_t next = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i == clauseLine) {
                const std::string_view line = lines[i];
                // Since the clause reaches to the end of its line, the difference in length is the
                // indent: for "  CoordSys Earth" two bytes are kept and the rest gives way to the
                // target's clause.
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
            // The lines were cut without their breaks, so every line gets CR LF here, whatever the
            // source used and also when its last line had none.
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

// Takes a grid of image points through the old terms, the key and the move, then fits an affine
// map from pixels straight to the moved points. The key and the move are thus absorbed into one
// set of terms, and the misfit tells how far a curved move departs from them.
MovedTerms FitMovedTerms(const AffineKey& terms, double first, const Key& key, FileMove& move,
                         std::int32_t digits) {
    const ImageSize size = move.Image();
    std::vector<PlanePoint> pixels;
    std::vector<PlanePoint> points;
    pixels.reserve(kFitGrid * kFitGrid);
    for (int row = 0; row < kFitGrid; ++row) {
        for (int col = 0; col < kFitGrid; ++col) {
            // The grid runs from one edge of the image to the other: with a width of 100 and first
            // -0.5 the columns go from -0.5 to 99.5. The divisor requires kFitGrid to be at least
            // 2.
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
        // Pixels take the place of the conditional pair and moved points that of the reduced pair,
        // which sets the direction of the fit: from column and row to map coordinates.
        common.push_back({std::to_string(i), pixels[i].x, pixels[i].y, points[i].x, points[i].y});
    }
    const FitResult fit = FitKey(FitModel::Affine, common);
    MovedTerms moved;
    moved.a = StoreDouble(fit.key.a);
    moved.b = StoreDouble(fit.key.b);
    // Only the two shifts are rounded to the run's places, as coordinates are. The other four are
    // multiplied by column and row, so rounding them would grow into a large error across the
    // image.
    moved.c = RoundToDigits(StoreDouble(fit.key.c), digits);
    moved.d = StoreDouble(fit.key.d);
    moved.e = StoreDouble(fit.key.e);
    moved.f = RoundToDigits(StoreDouble(fit.key.f), digits);
    moved.points = points.size();
    // The misfit of the terms as written: each map difference taken back into pixels through
    // the inverse of the linear part.
    const Extended det =
        static_cast<Extended>(moved.a) * moved.e - static_cast<Extended>(moved.b) * moved.d;
    // The inverse below divides by this determinant; at zero the image would collapse onto a line
    // or a point.
    if (det == 0)
        throw MoveRefused("the moved terms of the image are degenerate");
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Measured against the stored and rounded terms, not the fit's own, so the misfit includes
        // what the rounding of the shifts adds.
        const Extended dx = static_cast<Extended>(points[i].x) -
                            (static_cast<Extended>(moved.a) * pixels[i].x +
                             static_cast<Extended>(moved.b) * pixels[i].y + moved.c);
        const Extended dy = static_cast<Extended>(points[i].y) -
                            (static_cast<Extended>(moved.d) * pixels[i].x +
                             static_cast<Extended>(moved.e) * pixels[i].y + moved.f);
        // The inverse of the linear part turns a map difference into columns and rows. With a = 2,
        // e = -2, b = d = 0 the determinant is -4, and a difference of 1 in x gives -2 / -4 = 0.5
        // pixel.
        const Extended pc = (moved.e * dx - moved.b * dy) / det;
        const Extended pr = (-moved.d * dx + moved.a * dy) / det;
        const double length = static_cast<double>(std::sqrt(pc * pc + pr * pr));
        if (length > moved.misfit)
            moved.misfit = length;
    }
    return moved;
}

namespace {

// Three significant digits, used only in messages: 0.12345 is shown as 0.123.
std::string PixelsText(double pixels) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", pixels);
    return text;
}

}  // namespace

// Replaces the six numbers where they stand and keeps all other bytes of the file. The new text is
// written in one piece after the fit has been accepted, so a refusal writes nothing.
RewriteStats RewriteWorldFileMoved(const TextSource& read, const TextSink& write,
                                   std::string_view rounding, char separator, const Key& key,
                                   SystemMove& move, const std::string& path) {
    RewriteStats stats;
    try {
        const std::string text = ReadAll(read);
        RewrittenText out;
        try {
            const std::array<WorldFileNumber, 6> numbers = ReadWorldFileNumbers(text);
            // A world file states no coordinate system, hence the empty declaration.
            const std::unique_ptr<FileMove> fileMove = move.ForFile(path, FileKind::WorldFile, {});
            RoundingText roundingText(rounding, separator);
            // The file lists its terms as a, d, b, e, c, f, while AffineKey takes a, b, c, d, e,
            // f, hence the crossed indices.
            const AffineKey terms{numbers[0].value, numbers[2].value, numbers[4].value,
                                  numbers[1].value, numbers[3].value, numbers[5].value};
            // World file terms refer to pixel centres, so the image begins half a pixel before
            // column and row 0.
            const MovedTerms moved =
                FitMovedTerms(terms, -0.5, key, *fileMove, roundingText.Digits());
            // Written as a negated comparison so that a misfit that is not a number is refused as
            // well.
            if (!(moved.misfit <= fileMove->MaxError())) {
                throw MoveRefused("the affine terms fitted to the move miss it by up to " +
                                  PixelsText(moved.misfit) + " pixels, more than the " +
                                  PixelsText(fileMove->MaxError()) + " allowed");
            }
            // Back in the order of the file, so that each text meets the offset of the number it
            // replaces.
            const std::array<std::string, 6> written = {
                ExactText(moved.a), ExactText(moved.d),      ExactText(moved.b),
                ExactText(moved.e), CoordinateText(moved.c), CoordinateText(moved.f)};
            std::vector<TextEdit> edits;
            for (std::size_t i = 0; i < numbers.size(); ++i)
                edits.push_back({numbers[i].offset, numbers[i].length, written[i]});
            out.text = ApplyEdits(text, edits);
            out.moved.worldFile = true;
            out.moved.fittedPoints = moved.points;
            out.moved.misfit = moved.misfit;
        } catch (const MoveRefused&) {
            // A refusal keeps its type on the way out; an unreadable file becomes a TextFailure
            // instead.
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

namespace {

// A point moved as a GCP is: the key, then the move, then the run's rounding. The six terms of
// a geotransform are fitted whole.
class MovedMap : public PlaneMap {
  public:
    // Everything is held by reference, so the key, the move, the rounding and the counts must
    // outlive the map. The counts are how the results of a fit get back to RewritePamMoved.
    MovedMap(const Key& key, FileMove& move, RoundingText& rounding, MovedItems& moved)
        : key_(key), move_(move), rounding_(rounding), moved_(moved) {}
    PlanePoint Carry(PlanePoint point) override {
        const MapPoint carried = TransformWithKey(key_, MapPoint{point.x, point.y, 0.0});
        // The move works on a span, so a single point is passed as an array of one and changed in
        // place.
        PlanePoint one[] = {{carried.x, carried.y}};
        move_.Carry(one);
        return {RoundToDigits(one[0].x, rounding_.Digits()),
                RoundToDigits(one[0].y, rounding_.Digits())};
    }
    // Never asked: every term of a geotransform comes from CarryTerms.
    LinearPart Linear() const override { return {}; }
    std::optional<CarriedTerms> CarryTerms(const AffineKey& terms, double first) override {
        const MovedTerms fitted = FitMovedTerms(terms, first, key_, move_, rounding_.Digits());
        if (!(fitted.misfit <= move_.MaxError())) {
            throw MoveRefused("the affine terms fitted to the move miss it by up to " +
                              PixelsText(fitted.misfit) + " pixels, more than the " +
                              PixelsText(move_.MaxError()) + " allowed");
        }
        // A text may hold several geotransforms, each fitted by its own call, so the largest
        // values are kept instead of the last.
        moved_.fittedPoints = std::max(moved_.fittedPoints, fitted.points);
        moved_.misfit = std::max(moved_.misfit, fitted.misfit);
        return CarriedTerms{fitted.a, fitted.b, fitted.c, fitted.d, fitted.e, fitted.f};
    }

  private:
    const Key& key_;
    FileMove& move_;
    RoundingText& rounding_;
    MovedItems& moved_;
};

// The result goes both into element content and into an attribute value. WKT is full of double
// quotes, which would end a double-quoted attribute early if left alone.
std::string EscapedXml(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Where the content of the first <SRS> element stands; npos when there is none.
std::pair<std::size_t, std::size_t> SrsContent(std::string_view text) {
    std::size_t at = 0;
    while ((at = text.find("<SRS", at)) != std::string_view::npos) {
        const std::size_t after = at + 4;
        if (after < text.size() &&
            (text[after] == '>' || text[after] == ' ' || text[after] == '\t' ||
             text[after] == '\r' || text[after] == '\n'))
            break;
        at = after;
    }
    if (at == std::string_view::npos)
        return {std::string_view::npos, 0};
    const std::size_t open = text.find('>', at);
    const std::size_t close = open == std::string_view::npos ? open : text.find("</SRS>", open);
    // The test for npos has to come first: only then is it certain that open is a real position
    // and the byte before it can be read.
    if (close == std::string_view::npos || text[open - 1] == '/')
        return {std::string_view::npos, 0};
    return {open + 1, close - open - 1};
}

// Where the value of the Projection attribute of the first <GCPList> stands.
std::pair<std::size_t, std::size_t> GcpListProjection(std::string_view text) {
    const std::size_t list = text.find("<GCPList");
    if (list == std::string_view::npos)
        return {std::string_view::npos, 0};
    const std::size_t end = text.find('>', list);
    const std::size_t name = text.find("Projection=", list);
    // The attribute counts only inside the opening tag; one found after the '>' belongs to some
    // later element.
    if (name == std::string_view::npos || name > end)
        return {std::string_view::npos, 0};
    // 11 is the length of "Projection=", which brings the position to the opening quote.
    const std::size_t quote = name + 11;
    if (quote >= text.size() || (text[quote] != '"' && text[quote] != '\''))
        return {std::string_view::npos, 0};
    // The value ends at a quote of the same kind, so the other kind may appear inside it.
    const std::size_t close = text.find(text[quote], quote + 1);
    if (close == std::string_view::npos)
        return {std::string_view::npos, 0};
    return {quote + 1, close - quote - 1};
}

}  // namespace

namespace {

// The shared body of the two rewriters below. RewriteAuxXml moves the coordinates through a
// MovedMap; afterwards the declarations in its result are replaced by the target's.
RewriteStats RewritePamMoved(const TextSource& read, const TextSink& write,
                             std::string_view rounding, char separator, const Key& key,
                             SystemMove& move, const std::string& path, FileKind kind) {
    RewriteStats stats;
    try {
        const std::string text = ReadAll(read);
        std::optional<std::string> declared = AuxXmlSrs(text);
        // An empty SRS is treated like a missing one, and the system stated with the control
        // points is used instead.
        if (!declared || declared->empty()) {
            const auto [at, length] = GcpListProjection(text);
            // Wrapping the attribute value in an element reuses the entity decoding of AuxXmlSrs.
            // The wrapped text has both tags, so there is a value to dereference even when the
            // attribute is empty.
            if (at != std::string_view::npos)
                declared = *AuxXmlSrs("<SRS>" + text.substr(at, length) + "</SRS>");
        }
        // The view passed on points into a temporary string that lives only until the call
        // returns.
        const std::unique_ptr<FileMove> fileMove =
            move.ForFile(path, kind, declared.value_or(""));
        RoundingText roundingText(rounding, separator);
        MovedItems fit;
        MovedMap map(key, *fileMove, roundingText, fit);
        RewrittenText out;
        try {
            out = RewriteAuxXml(text, map);
        } catch (const MoveRefused&) {
            throw;
        } catch (const UnreadableFile& e) {
            throw TextFailure(e.what(), 0);
        }
        // The target's WKT where the source's stood, the later place first.
        const std::string wkt = EscapedXml(fileMove->Declaration());
        // Both places are looked up before either is changed. Working from the back keeps the
        // earlier offset valid although the new WKT has another length; a missing place carries
        // npos, sorts last and is skipped.
        std::vector<std::pair<std::size_t, std::size_t>> spans = {SrsContent(out.text),
                                                                  GcpListProjection(out.text)};
        std::sort(spans.begin(), spans.end());
        for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
            if (span->first != std::string_view::npos)
                out.text.replace(span->first, span->second, wkt);
        }
        // A geotransform whose system was given, not declared, gets the target's stated.
        if (SrsContent(out.text).first == std::string_view::npos && out.moved.geoTransforms > 0) {
            const std::size_t root = out.text.find("<PAMDataset>");
            // 12 is the length of "<PAMDataset>", so the new element becomes the first one inside
            // the root.
            if (root != std::string::npos)
                out.text.insert(root + 12, "\n  <SRS>" + wkt + "</SRS>");
        }
        write(out.text);
        stats.moved = out.moved;
        // Set after the whole of out.moved has been copied, or the copy would overwrite the values
        // gathered by the map.
        stats.moved.fittedPoints = fit.fittedPoints;
        stats.moved.misfit = fit.misfit;
    } catch (const std::bad_alloc&) {
        throw TextFailure(kTextTooLong, 0);
    }
    return stats;
}

}  // namespace

RewriteStats RewriteAuxXmlMoved(const TextSource& read, const TextSink& write,
                                std::string_view rounding, char separator, const Key& key,
                                SystemMove& move, const std::string& path) {
    return RewritePamMoved(read, write, rounding, separator, key, move, path, FileKind::AuxXml);
}

// Differs from RewriteAuxXmlMoved only in the kind handed to SystemMove::ForFile; the text is
// treated as the same XML.
RewriteStats RewriteGeoTiffMoved(const TextSource& read, const TextSink& write,
                                 std::string_view rounding, char separator, const Key& key,
                                 SystemMove& move, const std::string& path) {
    return RewritePamMoved(read, write, rounding, separator, key, move, path, FileKind::GeoTiff);
}

// Gives a null pointer for a kind that has no rewriter, so the result must be tested before it is
// called.
MovedRewriter MovedRewriterFor(FileKind kind) {
    switch (kind) {
        case FileKind::RasterTable:
            return RewriteTabTextMoved;
        case FileKind::WorldFile:
            return RewriteWorldFileMoved;
        case FileKind::AuxXml:
            return RewriteAuxXmlMoved;
        case FileKind::GeoTiff:
            return RewriteGeoTiffMoved;
        case FileKind::Other:
            break;
    }
    return nullptr;
}

}  // namespace tabtransform
