/*
 * Runs the fit subcommand: reads one points file, fits a key to it with FitKey, and writes either
 * a report for people or one JSON object. RunFitCommand drives these steps and turns the failures
 * it catches into a message on err and status 2. Both writers take the fit and the points as
 * parallel lists in which residual i belongs to point i, so the points passed must be those the
 * fit was made from, in the same order. The report rounds residuals to four decimals, while its
 * coefficients and the JSON numbers carry 17 significant digits.
 */
#include "cli/fit_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>

#include "cli/option_table.h"
#include "core/errors.h"
#include "core/numeric_text.h"
#include "run/points_files.h"

namespace tabtransform {

namespace {

constexpr const char* kProgram = "tabtransform-cli fit";

// The format must hold exactly one conversion, and that for a double; the callers here pass
// literals only.
std::string Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Four decimals; a value that rounds to zero is shown without a sign.
std::string Fixed(Extended value) {
    std::string text = Printf("%.4f", static_cast<double>(value));
    // "-0.0000" consists of nothing but '-', '0' and '.', so it loses its sign; "-0.0001" contains
    // a 1 and keeps it.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

// 17 significant digits: the double reads back exactly.
std::string Number(Extended value) {
    return Printf("%.17g", static_cast<double>(value));
}

// A number of the JSON object, as Number writes it. JSON has no infinity and no NaN: FitKey gives
// neither, and a result that holds one all the same is refused here rather than written as a
// bare "inf" that no JSON reader takes.
std::string JsonNumber(const std::string& what, Extended value) {
    // The test is made on the double and not on the Extended, because the double is what gets
    // printed, and a finite value of a wider type can become infinite when narrowed.
    if (!std::isfinite(static_cast<double>(value))) {
        // A FitError is caught in RunFitCommand, so this ends as a message with the file's name
        // and status 2.
        throw FitError(FitProblem::KeyNotFinite,
                       what + " is not a finite number, and JSON has no other kind");
    }
    return Number(value);
}

std::string JsonNumber(const std::string& what, const std::optional<Extended>& value) {
    // A missing value is written as null, so a reader finds the same members in every object.
    return value ? JsonNumber(what, *value) : "null";
}

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing past
// U+10FFFF.
bool IsUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t length;
        // The smallest code that needs a sequence of this length, and the code gathered so far,
        // which starts with the payload bits of the first byte.
        unsigned min, code;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            length = 2, min = 0x80, code = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3, min = 0x800, code = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, code = b & 0x07;
        } else {
            // A continuation byte without a first byte (0x80 to 0xBF), or 0xF8 and above, which
            // begins no sequence.
            return false;
        }
        // Must come before the loop, which reads up to s[i + length - 1]; a sequence cut off by
        // the end of the text is refused here.
        if (i + length > s.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits at the low end.
            code = code << 6 | (c & 0x3F);
        }
        // C1 81 gives 0x41, below the 0x80 that two bytes need, so it is an overlong form; ED A0
        // 80 gives 0xD800, a surrogate.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string JsonString(std::string_view s) {
    const bool utf8 = IsUtf8(s);
    std::string out = "\"";
    for (char ch : s) {
        // Where char is signed, a byte from 0x80 up would be negative, pass the test for control
        // characters and print wrongly with %04x.
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out += "\\\"";
                // Inside the switch, continue goes on with the next character of the loop, so the
                // escaped one is not added a second time below.
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (c < 0x20 || (c >= 0x80 && !utf8)) {
            // The escape is six characters long, and with the closing zero it takes 7 of the 8
            // bytes.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// The number of characters a terminal shows for the name: UTF-8 sequences count once.
std::size_t Width(std::string_view s) {
    if (!IsUtf8(s))
        return s.size();
    // Counts the bytes that are not continuation bytes, which is one for each character. Text that
    // is not UTF-8 counts by bytes instead.
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Pads by shown characters and not by bytes, so names with letters beyond ASCII keep the columns
// straight. Text that is already wide enough is returned whole, never cut; that early return also
// keeps the subtraction below from wrapping around.
std::string Pad(std::string text, std::size_t width, bool right) {
    const std::size_t shown = Width(text);
    if (shown >= width)
        return text;
    const std::string fill(width - shown, ' ');
    return right ? fill + text : text + fill;
}

std::string Dms(double degrees) {
    const AngleDms dms = AngleToDms(degrees);
    // The sign is looked for in all three parts, because an angle such as -0.5 has 0 whole degrees
    // and an integer 0 cannot carry a minus. It is written once in front, and the parts follow as
    // absolute values.
    const bool negative = dms.Degrees < 0 || dms.Minutes < 0 || dms.Seconds < 0;
    return std::string(negative ? "-" : "") + std::to_string(std::abs(dms.Degrees)) + "° " +
           std::to_string(std::abs(dms.Minutes)) + "′ " + Printf("%.4f", std::abs(dms.Seconds)) +
           "″";
}

// What the arguments of `fit` ask for.
struct FitOptions {
    // Stays empty unless --model is given; RunFitCommand then takes the rigid model.
    std::optional<FitModel> model;
    bool json = false;
    bool help = false;
    std::vector<std::string> files;
};

void SetModel(FitOptions& options, const std::string& value) {
    // The name is judged while the arguments are read, so an unknown model ends the command before
    // the points file is opened.
    options.model = FitModelFromName(value);
    if (!options.model)
        throw UsageError("unknown model '" + value + "' (rigid, similarity or affine)");
}

// The usage text of `fit --help` above the options and below them.
constexpr const char* kFitUsageHead =
    "Usage: tabtransform-cli fit [--model rigid|similarity|affine] [--json] POINTS\n"
    "\n"
    "Fits a key by least squares to the common points of POINTS and prints it with the\n"
    "residual of every point. POINTS holds one point a line: NAME X Y X' Y' (the\n"
    "conditional pair, then the reduced one; NAME may be left out), fields separated by\n"
    "blanks, tabs or ';', decimals with '.' or ','; '#' starts a comment.\n"
    "\n";
constexpr const char* kFitUsageTail =
    "\n"
    "The key is X' = a*X + b*Y + c, Y' = d*X + e*Y + f. A residual is the given reduced\n"
    "point minus the fitted one; the largest is marked when it exceeds 3 x sigma0.\n"
    "Exit status: 0 done; 2 bad arguments, or a points file that cannot be read or gives\n"
    "no key.\n";

using Rule = OptionRule<FitOptions>;

// The options, in the order `fit --help` shows them.
std::vector<Rule> FitOptionRules() {
    return {
        Rule::Value("--model", SetModel,
                    {{"--model rigid", "rotation and shift (the default; at least 2 points)"},
                     {"--model similarity", "rotation, one scale and shift (at least 2 points)"},
                     {"--model affine", "six free coefficients (at least 3 points off one line)"}}),
        Rule::Flag("--json", [](FitOptions& o, const std::string&) { o.json = true; },
                   {{"--json", "print one JSON object instead of the report"}}),
        Rule::Flag("--help", [](FitOptions& o, const std::string&) { o.help = true; },
                   {{"--help", "print this text"}}),
    };
}

// One table, built at the first call, serves both the parsing and the help text, so the two show
// the same options.
const CommandTable<FitOptions>& FitTable() {
    static const CommandTable<FitOptions> table{kFitUsageHead, 20, FitOptionRules(), kFitUsageTail};
    return table;
}

}  // namespace

// Gives a phrase without a line break, so the caller can set it inside a line of its own. The
// number of points comes from the caller, since it is not taken from the fit.
std::string FitSummary(const FitResult& fit, std::size_t points) {
    return std::string(FitModelName(fit.model)) + " fit of " + std::to_string(points) +
           " common points, RMS " + Fixed(fit.rms);
}

std::string FitUsageText() {
    return CommandUsage(FitTable());
}

std::string FitReport(const FitResult& fit, std::span<const CommonPoint> points) {
    std::string out = "Key: " + std::string(FitModelName(fit.model)) + ", " +
                      std::to_string(points.size()) + " common points\n";
    out += "  X' = a*X + b*Y + c\n  Y' = d*X + e*Y + f\n";
    const std::pair<const char*, Extended> coefficients[] = {{"a", fit.key.a}, {"b", fit.key.b},
                                                             {"c", fit.key.c}, {"d", fit.key.d},
                                                             {"e", fit.key.e}, {"f", fit.key.f}};
    // Four decimals would not do here: an error of 0.00005 in a, multiplied by an X of 6000000,
    // moves the result by 300. Hence the full precision of Number.
    for (const auto& [name, value] : coefficients)
        out += std::string("  ") + name + " = " + Number(value) + "\n";
    // Rotation and scale are optional in the result; the report leaves out the line of a missing
    // one, where the JSON writes null.
    if (fit.rotation) {
        const double degrees = static_cast<double>(*fit.rotation);
        out += "Rotation: " + Printf("%.10f", degrees) + " degrees = " + Dms(degrees) + "\n";
    }
    if (fit.scale) {
        const double scale = static_cast<double>(*fit.scale);
        // The deviation from 1 in millionths, with its sign: a scale of 1.000025 shows as +25.000
        // ppm.
        out += "Scale: " + Printf("%.12f", scale) + " (" + Printf("%+.3f", (scale - 1) * 1e6) +
               " ppm)\n";
    }
    out += "RMS: " + Fixed(fit.rms) + "\n";
    out +=
        "sigma0: " +
        (fit.sigma0 ? Fixed(*fit.sigma0) : std::string("none (the points only just fix the key)")) +
        "\n";

    // Sorts indices and leaves both lists as they are, because the index is all that ties a
    // residual to its point.
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The stable sort keeps points with equal residuals in the order of the list, so the same
    // input gives the same report.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) {
        return fit.residuals[l].length > fit.residuals[r].length;
    });
    // Starts at the width of the heading NAME, so short names do not make the column narrower than
    // its title.
    std::size_t nameWidth = 4;
    for (const CommonPoint& p : points)
        nameWidth = std::max(nameWidth, Width(p.name));
    out += "Residuals (given minus fitted), largest first:\n";
    out += "  " + Pad("NAME", nameWidth, false) + "  " + Pad("dX", 12, true) + "  " +
           Pad("dY", 12, true) + "  " + Pad("length", 12, true) + "\n";
    // A number longer than its 12 columns pushes the rest of its row to the right and is not cut.
    // The star follows the last column, so it does not shift the others.
    for (std::size_t i : order) {
        const Residual& r = fit.residuals[i];
        out += "  " + Pad(points[i].name, nameWidth, false) + "  " + Pad(Fixed(r.dx), 12, true) +
               "  " + Pad(Fixed(r.dy), 12, true) + "  " + Pad(Fixed(r.length), 12, true) +
               (r.flagged ? "  *" : "") + "\n";
    }
    // Holds the index of a point in the unsorted list, so it is used on points directly and not
    // through the sorted order.
    if (fit.flagged) {
        out += "* " + points[*fit.flagged].name +
               ": the residual exceeds 3 x sigma0; check this point\n";
    }
    return out;
}

// Keeps the residuals in the order of the points, unlike the report. The text is returned whole or
// not at all, since JsonNumber throws on a value that is not finite.
std::string FitJson(const FitResult& fit, std::span<const CommonPoint> points) {
    std::string out = "{\"model\": " + JsonString(FitModelName(fit.model)) +
                      ", \"points\": " + std::to_string(points.size());
    const std::pair<const char*, Extended> coefficients[] = {{"a", fit.key.a}, {"b", fit.key.b},
                                                             {"c", fit.key.c}, {"d", fit.key.d},
                                                             {"e", fit.key.e}, {"f", fit.key.f}};
    for (const auto& [name, value] : coefficients)
        out += std::string(", \"") + name + "\": " + JsonNumber(name, value);
    out += ", \"rotation\": " + JsonNumber("rotation", fit.rotation);
    out += ", \"scale\": " + JsonNumber("scale", fit.scale);
    out += ", \"rms\": " + JsonNumber("rms", fit.rms);
    out += ", \"sigma0\": " + JsonNumber("sigma0", fit.sigma0);
    out += ", \"residuals\": [";
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Residual& r = fit.residuals[i];
        // Used only in the message of a refused number, which then reads like: dx of the point "A"
        // is not a finite number.
        const std::string of = " of the point \"" + points[i].name + "\"";
        out += (i ? ", " : "");
        out += "{\"name\": " + JsonString(points[i].name) +
               ", \"dx\": " + JsonNumber("dx" + of, r.dx) +
               ", \"dy\": " + JsonNumber("dy" + of, r.dy) +
               ", \"flagged\": " + (r.flagged ? "true" : "false") + "}";
    }
    return out + "]}\n";
}

int RunFitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    FitOptions options;
    try {
        ReadCommandLine(FitTable(), args, options);
    } catch (const UsageError& e) {
        err << UsageFailure(kProgram, e.what());
        return 2;
    }
    // Comes before the count of files, so that --help works without a POINTS argument.
    if (options.help) {
        out << FitUsageText();
        return 0;
    }
    const std::vector<std::string>& files = options.files;
    if (files.size() != 1) {
        err << UsageFailure(
            kProgram, files.empty() ? "no POINTS file given" : "only one POINTS file is read");
        return 2;
    }

    try {
        const std::vector<CommonPoint> points = ReadPointsFile(files.front());
        // The rigid default is applied here, so an unset model remains visible in the options
        // until this point.
        const FitResult fit = FitKey(options.model.value_or(FitModel::Rigid), points);
        // The whole text is built before anything is written, so a FitError thrown by FitJson
        // leaves out without half an object.
        out << (options.json ? FitJson(fit, points) : FitReport(fit, points));
        out.flush();
        return 0;
    } catch (const PointsFileError& e) {
        // A file that cannot be read says so with its path; a line names the file here.
        err << kProgram << ": " << (e.Line() ? files.front() + ": " : "") << e.what() << '\n';
    } catch (const FitError& e) {
        // This exception does not name the file, so the path is put in front; both kinds of
        // failure then read alike.
        err << kProgram << ": " << files.front() << ": " << e.what() << '\n';
    } catch (const ConversionError& e) {
        err << kProgram << ": " << files.front() << ": " << e.what() << '\n';
    }
    // Reached only after one of the handlers above has written its message.
    return 2;
}

}  // namespace tabtransform
