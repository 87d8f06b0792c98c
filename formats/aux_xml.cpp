/*
 * Moves the coordinates in a GDAL auxiliary XML text in one forward scan, without building a tree.
 * Run hops from one '<' to the next, and each handler returns the position where the scan resumes,
 * so markup inside comments or quoted values is not taken for a tag. The handlers for coordinates
 * send their numbers through the PlaneMap and record replacements as offsets into the original
 * text. That text stays untouched until the scan ends, when ApplyEdits makes the new one from all
 * the replacements.
 */
#include "formats/aux_xml.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace tabtransform {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reading a name up to one of these takes "<GCPList>" whole, so it does not match GCP.
bool IsNameEnd(char c) {
    return IsSpace(c) || c == '/' || c == '>';
}

// Compares the sign too, because 0.0 == -0.0 holds: a term that turns from 0 into -0 counts as
// changed. A NaN equals nothing, itself included.
bool SameDouble(double a, double b) {
    return a == b && std::signbit(a) == std::signbit(b);
}

// A number in the text: where it stands and what it is.
struct Number {
    std::size_t offset = 0;
    std::size_t length = 0;
    double value = 0;
};

// The number in text[offset, offset + length), blanks around it passed over; nullopt when that is
// not exactly one number.
std::optional<Number> ReadNumberAt(std::string_view text, std::size_t offset, std::size_t length) {
    // For the text "a, 5 ,b", offset 2 and length 3, the result is offset 3, length 1, value 5, so
    // an edit built from it leaves both blanks in place. When all is blank, first meets last and
    // ReadPlainNumber gets an empty view.
    std::size_t first = offset;
    std::size_t last = offset + length;
    while (first < last && IsSpace(text[first]))
        ++first;
    while (last > first && IsSpace(text[last - 1]))
        --last;
    const auto value = ReadPlainNumber(text.substr(first, last - first));
    if (!value)
        return std::nullopt;
    return Number{first, last - first, *value};
}

// One object serves one Run, since edits_ and moved_ are only ever added to. It holds a view of
// the text and a reference to the map, so both must outlive it.
class AuxXmlRewriter {
  public:
    AuxXmlRewriter(std::string_view text, PlaneMap& map) : text_(text), map_(map) {}

    RewrittenText Run() {
        std::size_t at = 0;
        while ((at = text_.find('<', at)) != std::string_view::npos) {
            const std::string_view rest = text_.substr(at);
            // The longer prefixes are tested before the "<!" they share; otherwise a '>' inside a
            // comment would end it early.
            if (rest.starts_with("<!--")) {
                at = Skip(at, "-->", "A comment");
            } else if (rest.starts_with("<![CDATA[")) {
                at = Skip(at, "]]>", "A CDATA section");
            } else if (rest.starts_with("<?")) {
                at = Skip(at, "?>", "A processing instruction");
            } else if (rest.starts_with("<!")) {
                at = Skip(at, ">", "A declaration");
            } else {
                at = Tag(at);
            }
        }
        // An empty <GCPList> is enough to pass, with no edits made; <GCP> tags alone, with neither
        // element in the text, are not.
        if (moved_.geoTransforms == 0 && !moved_.gcpList)
            throw UnreadableFile("The file holds neither a <GeoTransform> nor a <GCPList>");
        return {ApplyEdits(text_, edits_), moved_};
    }

  private:
    // The position after `closer`, searched from `at`.
    std::size_t Skip(std::size_t at, std::string_view closer, const char* what) {
        const std::size_t end = text_.find(closer, at);
        if (end == std::string_view::npos)
            throw UnreadableFile(std::string(what) + " is not closed");
        return end + closer.size();
    }

    // The position after the '>' that ends a tag, searched from `from`, a place inside the tag
    // outside any attribute value: a '>' inside a quoted value (`Id="a>b"`) does not end it.
    // `selfClosing` tells whether the tag ended with "/>".
    std::size_t TagEnd(std::size_t from, bool& selfClosing) {
        char quote = 0;
        for (std::size_t i = from; i < text_.size(); ++i) {
            const char c = text_[i];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                // The test i > from keeps the look back inside the searched range: in "</>" the
                // '/' before `from` opens a closing tag and is no "/>".
                selfClosing = i > from && text_[i - 1] == '/';
                return i + 1;
            }
        }
        throw UnreadableFile("A tag is not closed");
    }

    // The tag at `at` (its '<'); returns the position after it.
    std::size_t Tag(std::size_t at) {
        std::size_t nameStart = at + 1;
        const bool closing = nameStart < text_.size() && text_[nameStart] == '/';
        if (closing)
            ++nameStart;
        std::size_t nameEnd = nameStart;
        while (nameEnd < text_.size() && !IsNameEnd(text_[nameEnd]))
            ++nameEnd;
        const std::string_view name = text_.substr(nameStart, nameEnd - nameStart);
        if (!closing && name == "GCP")
            return Gcp(nameEnd);
        bool selfClosing = false;
        const std::size_t end = TagEnd(nameEnd, selfClosing);
        // Closing tags leave here, so "</GeoTransform>" is not read as the start of another
        // element.
        if (closing)
            return end;
        if (name == "GeoTransform") {
            // A self-closing tag has no content, and reading on would take the text after it for
            // the six numbers.
            if (selfClosing)
                throw UnreadableFile("The <GeoTransform> is empty");
            return GeoTransform(end);
        }
        if (name == "GCPList")
            moved_.gcpList = true;
        return end;
    }

    // The content of a <GeoTransform> that begins at `at`; returns the position after it.
    std::size_t GeoTransform(std::size_t at) {
        const std::size_t end = text_.find('<', at);
        const std::string_view content =
            text_.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        const auto malformed = [&] {
            return UnreadableFile(
                "The <GeoTransform> does not hold six numbers separated by "
                "commas: '" +
                Excerpt(content) + "'");
        };
        // The next '<' has to open the closing tag, so a comment or child element among the
        // numbers is refused. The npos test comes first because substr(npos) would throw
        // std::out_of_range.
        if (end == std::string_view::npos || !text_.substr(end).starts_with("</GeoTransform"))
            throw malformed();

        std::array<Number, 6> terms;
        std::size_t count = 0;
        std::size_t from = at;
        while (true) {
            std::size_t comma = text_.find(',', from);
            // A comma beyond the closing tag belongs to later text; using end instead marks the
            // last piece.
            if (comma == std::string_view::npos || comma > end)
                comma = end;
            // Checked before the store, so a seventh number throws instead of being written past
            // the array.
            if (count == terms.size())
                throw malformed();
            const auto number = ReadNumberAt(text_, from, comma - from);
            if (!number)
                throw malformed();
            terms[count++] = *number;
            if (comma == end)
                break;
            from = comma + 1;
        }
        if (count != terms.size())
            throw malformed();

        // GDAL's order: c, a, b, f, d, e.
        const Number& c = terms[0];
        const Number& f = terms[3];
        const double a = terms[1].value, b = terms[2].value, d = terms[4].value, e = terms[5].value;
        std::array<double, 6> values;
        // CarryTerms takes a, b, c, d, e, f, so the terms are reordered on the way in and put back
        // into file order on the way out. Without a result from it, the corner is carried as a
        // point and the other four go through the linear part alone: they are steps per pixel,
        // which a shift does not touch.
        if (const auto whole = map_.CarryTerms({a, b, c.value, d, e, f.value}, 0.0)) {
            values = {whole->c, whole->a, whole->b, whole->f, whole->d, whole->e};
        } else {
            const PlanePoint corner = map_.Carry({c.value, f.value});
            const LinearPart L = map_.Linear();
            // With L.a = 0, L.b = -1, L.d = 1, L.e = 0 and the terms a = 0.5, b = 0, d = 0, e =
            // -0.5, the sums give a = 0, b = 0.5, d = 0.5, e = 0.
            values = {
                corner.x, StoreDouble(L.a * a + L.b * d), StoreDouble(L.a * b + L.b * e),
                corner.y, StoreDouble(L.d * a + L.e * d), StoreDouble(L.d * b + L.e * e),
            };
        }
        for (std::size_t i = 0; i < terms.size(); ++i) {
            // The corner terms c and f are written anew even when their values are unchanged.
            // Going up through i also keeps the edits in the order of the text.
            if (i == 0 || i == 3) {
                edits_.push_back({terms[i].offset, terms[i].length, CoordinateText(values[i])});
            } else if (!SameDouble(values[i], terms[i].value)) {
                edits_.push_back({terms[i].offset, terms[i].length, ExactText(values[i])});
            }
        }
        ++moved_.geoTransforms;
        return end;
    }

    // The attributes of a <GCP> tag, from `from`; returns the position after the tag.
    std::size_t Gcp(std::size_t from) {
        // Counted from 1 for the messages; moved_.gcps itself grows only once the point has been
        // carried.
        const std::size_t index = moved_.gcps + 1;
        const std::string which = "GCP " + std::to_string(index);
        std::optional<Number> x, y;
        std::size_t i = from;
        while (true) {
            while (i < text_.size() && IsSpace(text_[i]))
                ++i;
            if (i >= text_.size())
                throw UnreadableFile("The tag of " + which + " is not closed");
            if (text_[i] == '>' || text_[i] == '/')
                break;
            const std::size_t nameStart = i;
            while (i < text_.size() && !IsSpace(text_[i]) && text_[i] != '=' && text_[i] != '>' &&
                   text_[i] != '/')
                ++i;
            const std::string_view name = text_.substr(nameStart, i - nameStart);
            while (i < text_.size() && IsSpace(text_[i]))
                ++i;
            if (name.empty() || i >= text_.size() || text_[i] != '=')
                throw UnreadableFile("The attributes of " + which + " cannot be read");
            ++i;
            while (i < text_.size() && IsSpace(text_[i]))
                ++i;
            if (i >= text_.size() || (text_[i] != '"' && text_[i] != '\''))
                throw UnreadableFile("The attributes of " + which + " cannot be read");
            const char quote = text_[i];
            const std::size_t valueStart = i + 1;
            const std::size_t valueEnd = text_.find(quote, valueStart);
            if (valueEnd == std::string_view::npos)
                throw UnreadableFile("The attributes of " + which + " cannot be read");
            i = valueEnd + 1;
            if (name != "X" && name != "Y")
                continue;
            const auto number = ReadNumberAt(text_, valueStart, valueEnd - valueStart);
            if (!number) {
                throw UnreadableFile(
                    "The " + std::string(name) + " of " + which + " is not a number: '" +
                    Excerpt(text_.substr(valueStart, valueEnd - valueStart)) + "'");
            }
            (name == "X" ? x : y) = number;
        }
        if (!x || !y)
            throw UnreadableFile(which + " has no " + (x ? "Y" : "X"));

        const PlanePoint carried = map_.Carry({x->value, y->value});
        // Edits stay in the order of the text.
        if (x->offset < y->offset) {
            edits_.push_back({x->offset, x->length, CoordinateText(carried.x)});
            edits_.push_back({y->offset, y->length, CoordinateText(carried.y)});
        } else {
            edits_.push_back({y->offset, y->length, CoordinateText(carried.y)});
            edits_.push_back({x->offset, x->length, CoordinateText(carried.x)});
        }
        ++moved_.gcps;
        // The scan resumes from the '/' or '>' that stopped the attribute loop. How the tag ended
        // does not matter here, because Tag passes over a separate "</GCP>".
        bool selfClosing = false;
        return TagEnd(i, selfClosing);
    }

    std::string_view text_;
    PlaneMap& map_;
    std::vector<TextEdit> edits_;
    MovedItems moved_;
};

}  // namespace

RewrittenText RewriteAuxXml(std::string_view text, PlaneMap& map) {
    return AuxXmlRewriter(text, map).Run();
}

}  // namespace tabtransform
