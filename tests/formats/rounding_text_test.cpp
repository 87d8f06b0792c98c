/*
 * Compares two ways of rewriting table lines: with one RoundingText shared by many lines, and with
 * a new one for each line. The lines and rounding texts include ones that fail, and both ways must
 * give the same text or the same failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/tab_line.h"
#include "core/errors.h"

using namespace tabtransform;

namespace {

// What one line gives: the text written, or the failure's message.
std::string Outcome(std::string_view line, RoundingText* shared, std::string_view rounding,
                    char separator, const TransformParameters& params) {
    // The string starts with text so that the comparison also covers what stood there before the
    // call. After a failure the result holds both the message and whatever had been appended by
    // then.
    std::string out = "kept:";
    try {
        if (shared != nullptr) {
            AppendRewrittenTabLine(out, line, *shared, params);
        } else {
            RoundingText own(rounding, separator);
            AppendRewrittenTabLine(out, line, own, params);
        }
    } catch (const ConversionError& e) {
        return std::string("failed: ") + e.what() + " / " + out;
    }
    return out;
}

}  // namespace

TEST(RoundingText, SharedByManyLinesAsEachLineAlone) {
    // Lines of a run share one reading of the rounding text; every line, failing ones included,
    // must come out as if it had read the text itself.
    const std::vector<std::string> lines = {
        "  (150.25,250.75) (0,0) Label \"Pt 1\",",
        "!table",
        "  (7519345.125,522341.5)  (4000,0)",
        "  (1,2,3) (0,0)",
        "  (100) (5 6)",
        "  (",
        "",
        "  (-0.5,0.5) (1,1)",
    };
    TransformParameters params;
    params.conditional.station.x = 100;
    params.conditional.station.y = 200;
    params.reduced.station.x = 1100;
    params.reduced.station.y = 2200;
    params.rotation = 30;
    for (const char separator : {'.', ','}) {
        for (const char* rounding : {"0", "2", "5", " 3 ", "2.5", "2,5", "-1", "abc", "1e19", "",
                                     "1.2.3", "12", "19", "1e3"}) {
            // Made once for all lines and both passes: in the second pass the first line too meets
            // a RoundingText that other lines, failing ones among them, have already used.
            RoundingText shared(rounding, separator);
            for (int pass = 0; pass < 2; ++pass) {
                for (const std::string& line : lines) {
                    EXPECT_EQ(Outcome(line, &shared, rounding, separator, params),
                              Outcome(line, nullptr, rounding, separator, params))
                        << "rounding \"" << rounding << "\", separator " << separator << ", line \""
                        << line << "\"";
                }
            }
        }
    }
}
