/*
 * Turns the text of a points file into common points and back. ReadPoints takes the text line by
 * line, has SplitFields cut each line into fields and ReadNumber turn fields into doubles, and
 * reports a fault as a PointsFileError carrying the line number. WritePoints goes the other way:
 * it first checks the names with Writable, then picks one separator for the whole text and prints
 * the coordinates with AppendNumber. The two directions depend on each other: a change to what
 * SplitFields treats as a comment, blank or separator has to be matched in Writable and
 * WritePoints.
 */
#include "formats/points_file.h"

#include <charconv>
#include <map>
#include <optional>


namespace tabtransform {

namespace {

// Indexed by the position of a coordinate after the optional name, so messages name the same field
// whether a line has four or five.
constexpr const char* kFieldNames[] = {"X", "Y", "X'", "Y'"};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The fields of one line, without its comment: '#' at the start of the line or after a blank or
// a ';' opens it.
std::vector<std::string_view> SplitFields(std::string_view line) {
    // The comment goes before the separator is chosen, so a ';' inside a comment has no say in it:
    // "1 2 3 4 # a;b" is still cut at blanks.
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]) || line[i - 1] == ';')) {
            line = line.substr(0, i);
            break;
        }
    }
    std::vector<std::string_view> fields;
    // A single ';' switches the whole line to this form. Empty fields in the middle are kept, so
    // "P1;;200;1100;2200" still has five fields and the empty X can be reported by name.
    if (line.find(';') != std::string_view::npos) {
        while (true) {
            const std::size_t cut = line.find(';');
            fields.push_back(Trim(line.substr(0, cut)));
            if (cut == std::string_view::npos)
                break;
            line.remove_prefix(cut + 1);
        }
        // A line of nothing but ';' ends up with no fields at all, and ReadPoints then skips it
        // like a blank line.
        while (!fields.empty() && fields.back().empty())
            fields.pop_back();
        return fields;
    }
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i == line.size())
            break;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// Roughly the decimal exponent of a number written as [-]digits[.digits][e[+-]digits]: enough to
// tell a value beyond a double from one below the smallest.
long DecimalOrder(std::string_view plain) {
    const std::size_t e = plain.find('e');
    const std::string_view mantissa = plain.substr(0, e);
    long order = 0;
    bool nonZero = false, fraction = false;
    for (char c : mantissa) {
        if (c == '.') {
            fraction = true;
        } else if (IsDigit(c)) {
            if (!nonZero && c != '0')
                nonZero = true;
            if (nonZero && !fraction)
                ++order;
            else if (!nonZero && fraction)
                --order;
        }
    }
    if (e != std::string_view::npos) {
        long exponent = 0;
        const bool negative = e + 1 < plain.size() && plain[e + 1] == '-';
        for (char c : plain.substr(e + 1)) {
            // Digits past this limit are ignored, which keeps the exponent below ten million and
            // the sum within a long, however many digits the text has.
            if (IsDigit(c) && exponent < 1000000)
                exponent = exponent * 10 + (c - '0');
        }
        order += negative ? -exponent : exponent;
    }
    return order;
}

// Sign, digits with at most one '.' or ',', optional exponent; the nearest double. Nothing when
// the text is not of that form; throws when the value is beyond a double.
std::optional<double> ReadNumber(std::string_view text) {
    std::string plain;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            plain += '-';
        ++i;
    }
    bool digits = false, separator = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            digits = true;
            plain += c;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
            plain += '.';
        } else {
            break;
        }
    }
    // Refuses a lone sign or separator, and also words such as "inf" and "nan", which
    // std::from_chars would otherwise read as numbers.
    if (!digits)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            plain += text[i++];
        // An 'e' must be followed by at least one digit, so "1e" and "1e+" are not numbers.
        if (i == start)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // std::from_chars reports too large and too small values with the same error and leaves the
    // value untouched, so the size has to be judged from the text.
    if (error == std::errc::result_out_of_range) {
        // Too small a value becomes 0; only too large a value is refused.
        if (DecimalOrder(plain) > 0)
            throw std::out_of_range("out of range");
        return plain.front() == '-' ? -0.0 : 0.0;
    }
    if (error != std::errc() || end != plain.data() + plain.size())
        return std::nullopt;
    return value;
}

// Accepts just the names SplitFields would hand back unchanged. "P#1" passes, "P #1" does not,
// because '#' after a blank opens a comment. An empty name passes too, since WritePoints leaves it
// out.
bool Writable(const std::string& name) {
    if (name.find_first_of(";\r\n") != std::string::npos)
        return false;
    if (!name.empty() && (name.front() == '#' || IsBlank(name.front()) || IsBlank(name.back())))
        return false;
    return name.find(" #") == std::string::npos && name.find("\t#") == std::string::npos;
}

void AppendNumber(std::string& out, double value) {
    char buffer[32];
    // Without a precision, std::to_chars gives the shortest text that reads back as the same
    // double, with '.' whatever the locale. It writes no terminating zero, so the end comes from
    // the returned pointer; 32 bytes hold any double in this form.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace

std::vector<CommonPoint> ReadPoints(std::string_view text) {
    // Left in place, the mark would become part of the first field, spoiling a name, a number or
    // the '#' of a comment.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    std::vector<CommonPoint> points;
    std::map<std::string, std::size_t, std::less<>> seen;  // name -> line
    bool anyFields = false;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        std::size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos) {
            text = {};
        } else {
            // CR LF is removed as one break; taken as two, it would add an empty line each time
            // and the line numbers in messages would run ahead.
            text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
        }

        const std::vector<std::string_view> fields = SplitFields(line);
        if (fields.empty())
            continue;
        const bool first = !anyFields;
        anyFields = true;

        std::optional<double> values[5];
        bool anyNumber = false;
        // A trial pass that only sorts lines by kind. A number out of range counts as a number
        // here, so a first line of such values is not mistaken for a header and gets its proper
        // message below.
        for (std::size_t i = 0; i < fields.size() && i < 5; ++i) {
            try {
                values[i] = ReadNumber(fields[i]);
            } catch (const std::out_of_range&) {
                anyNumber = true;
            }
            anyNumber = anyNumber || values[i].has_value();
        }
        if (first && !anyNumber)
            continue;  // a header row

        if (fields.size() != 4 && fields.size() != 5) {
            throw PointsFileError(lineNumber, "expected NAME X Y X' Y' or X Y X' Y', found " +
                                                  std::to_string(fields.size()) + " field" +
                                                  (fields.size() == 1 ? "" : "s"));
        }
        // Without this case, "P1 100 200 1100" would be taken for four coordinates and the message
        // would blame 'P1' as X, although a missing coordinate is the likelier fault.
        if (fields.size() == 4 && !fields[0].empty() && !values[0] && values[1] && values[2] &&
            values[3]) {
            throw PointsFileError(lineNumber,
                                  "expected NAME X Y X' Y', found a name and 3 numbers");
        }
        // 0 for four fields and 1 for five, where the name comes first.
        const std::size_t offset = fields.size() - 4;
        double coordinates[4];
        for (std::size_t i = 0; i < 4; ++i) {
            const std::string_view field = fields[offset + i];
            if (field.empty()) {
                throw PointsFileError(lineNumber,
                                      std::string("the field ") + kFieldNames[i] + " is empty");
            }
            std::optional<double> value;
            try {
                value = ReadNumber(field);
            } catch (const std::out_of_range&) {
                throw PointsFileError(lineNumber, "'" + std::string(field) +
                                                      "' is beyond the range of numbers (" +
                                                      kFieldNames[i] + ")");
            }
            if (!value) {
                throw PointsFileError(lineNumber, "'" + std::string(field) + "' is not a number (" +
                                                      kFieldNames[i] + ")");
            }
            coordinates[i] = *value;
        }

        CommonPoint point;
        point.name = offset ? std::string(fields[0]) : std::string();
        // Counts points, not lines. The number then takes part in the duplicate check like a
        // written name: if the first point is called "2", an unnamed second point is refused.
        if (point.name.empty())
            point.name = std::to_string(points.size() + 1);
        // When the name is already there, emplace leaves the old entry alone, so the line in the
        // message is the one where the name was first used.
        const auto [where, added] = seen.emplace(point.name, lineNumber);
        if (!added) {
            throw PointsFileError(lineNumber, "the name \"" + point.name +
                                                  "\" is already used on line " +
                                                  std::to_string(where->second));
        }
        point.x = coordinates[0];
        point.y = coordinates[1];
        point.reducedX = coordinates[2];
        point.reducedY = coordinates[3];
        points.push_back(std::move(point));
    }
    return points;
}

// The text is not trimmed, so a blank at either end gives nothing.
std::optional<double> ReadPointNumber(std::string_view text) {
    try {
        return ReadNumber(text);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

std::string WritePoints(std::span<const CommonPoint> points) {
    // All names are looked at before any output, because one name with a blank decides the
    // separator of every line.
    bool blanks = false;
    for (const CommonPoint& p : points) {
        if (!Writable(p.name)) {
            throw PointsFileError(0,
                                  "the name \"" + p.name + "\" cannot be written to a points file");
        }
        blanks = blanks || p.name.find_first_of(" \t") != std::string::npos;
    }
    // With "; " ReadPoints cuts at ';' and trims the blank that follows, so blanks inside names
    // survive; with a tab it cuts at every run of blanks.
    const std::string_view separator = blanks ? "; " : "\t";
    std::string out = "# NAME X Y X' Y'\n";
    for (const CommonPoint& p : points) {
        if (!p.name.empty()) {
            out += p.name;
            out += separator;
        }
        AppendNumber(out, p.x);
        out += separator;
        AppendNumber(out, p.y);
        out += separator;
        AppendNumber(out, p.reducedX);
        out += separator;
        AppendNumber(out, p.reducedY);
        out += '\n';
    }
    return out;
}

}  // namespace tabtransform
