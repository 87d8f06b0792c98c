/*
 * Checks how Recalculate turns the typed field texts into numeric parameters and into the texts
 * shown for three angles: conditional, reduced and rotation. Tests build their input from the
 * initial texts plus a few changes, then compare the displayed rows, the stored numbers or the
 * exception message. A SeparatorGuard comes first in each test, because both the typed and the
 * shown numbers depend on the decimal separator.
 */
#include "core/recalculation.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "core/errors.h"
#include "separator_guard.h"

using namespace tabtransform;

namespace {

// Each Field value doubles as an index into the texts. Fields not listed keep their initial text,
// and if a field is listed twice the last text wins.
FieldTexts With(std::initializer_list<std::pair<Field, const char*>> changes) {
    FieldTexts fields = InitialFieldTexts();
    for (const auto& [field, text] : changes)
        fields[static_cast<std::size_t>(field)] = text;
    return fields;
}

// Joins a decimal angle with its degrees, minutes and seconds, which lie in three consecutive LD
// entries, so from + 2 must still be a valid index.
std::string Row(const Displays& d, const std::string& first, int from) {
    return first + " " + d.LD[from] + " " + d.LD[from + 1] + " " + d.LD[from + 2];
}

struct Shown {
    std::string conditional, reduced, rotation;
};

// LD[0] holds the conditional decimal angle and LD[1] to LD[3] its parts. The other two decimals
// are in ED1 and ED2, with their parts from LD[4] and LD[7].
Shown Show(const Displays& d) {
    return {Row(d, d.LD[0], 1), Row(d, d.ED1, 4), Row(d, d.ED2, 7)};
}

}  // namespace

TEST(Recalculate, WorkedExamples) {
    SeparatorGuard dot('.');
    using F = Field;
    // The parts come from the unrounded angle, so 90 stands beside 89 59 59.79. Rotation is
    // reduced minus conditional without wrapping: 0.573 - 359.427 gives -358.854. A minus sign
    // goes on the first part that is not zero, hence 0 -30 0 for -0.5. Seconds are rounded without
    // a carry: 10.999999 leaves 59.9964 seconds, shown as 60.
    const struct {
        const char* name;
        FieldTexts fields;
        Shown shown;
    } cases[] = {
        {"both pairs",
         With({{F::LX2, "3"},
               {F::LY2, "4"},
               {F::EX1, "10"},
               {F::EY1, "10"},
               {F::EX2, "10"},
               {F::EY2, "20"}}),
         {"53.13 53 7 48.37", "90 89 59 59.79", "36.87 36 52 11.43"}},
        {"zero Y difference", With({{F::LX2, "5"}}), {"0 0 0 0.41", "0 0 0 0", "0 0 0 0"}},
        {"rotation not reduced",
         With({{F::LX2, "100"}, {F::LY2, "-1"}, {F::EX2, "100"}, {F::EY2, "1"}}),
         {"359.427 359 25 37.42", "0.573 0 34 22.58", "-358.854 -358 51 14.84"}},
        {"identical conditional points", With({{F::LZ2, "9"}}), {"0 0 0 0", "0 0 0 0", "0 0 0 0"}},
        {"sighting point not above 0 uses ED1",
         With({{F::EX1, "5"}, {F::EY1, "5"}, {F::EX2, "-3"}, {F::EY2, "-4"}, {F::ED1, "12.5"}}),
         {"0 0 0 0", "12.5 12 30 0", "12.5 12 30 0"}},
        {"rotation typed", With({{F::ED2, "-0.5"}}), {"0 0 0 0", "0 0 0 0", "-0.5 0 -30 0"}},
        {"seconds reaching 60 stay",
         With({{F::ED2, "10.999999"}}),
         {"0 0 0 0", "0 0 0 0", "10.999999 10 59 60"}},
        {"empty optional fields",
         With({{F::LZ1, ""}, {F::EX1, ""}, {F::ED1, ""}, {F::ED2, ""}}),
         {"0 0 0 0", " 0 0 0", " 0 0 0"}},
    };
    for (const auto& c : cases) {
        TransformParameters p;
        Displays d;
        // The typed texts are put in first, so a decimal that Recalculate does not overwrite shows
        // exactly what was typed, even when that is empty.
        d.ED1 = c.fields[static_cast<std::size_t>(F::ED1)];
        d.ED2 = c.fields[static_cast<std::size_t>(F::ED2)];
        Recalculate(c.fields, p, d);
        const Shown s = Show(d);
        EXPECT_EQ(s.conditional, c.shown.conditional) << c.name;
        EXPECT_EQ(s.reduced, c.shown.reduced) << c.name;
        EXPECT_EQ(s.rotation, c.shown.rotation) << c.name;
    }
}

TEST(Recalculate, KeepsFullValuesBehindRoundedTexts) {
    SeparatorGuard dot('.');
    TransformParameters p;
    Displays d;
    Recalculate(With({{Field::LX2, "3"},
                      {Field::LY2, "4"},
                      {Field::EX1, "10"},
                      {Field::EY1, "10"},
                      {Field::EX2, "10"},
                      {Field::EY2, "20"}}),
                p, d);
    EXPECT_NEAR(p.AlphaCond, 53.13010235415598, 1e-9);
    EXPECT_NEAR(p.AlphaRed, 89.99994270422049, 1e-9);
    // Subtracting the rounded texts would give 36.87 instead of about 36.86984.
    EXPECT_DOUBLE_EQ(p.Rotation, p.AlphaRed - p.AlphaCond);
    EXPECT_EQ(p.EX1, 10);
    EXPECT_EQ(p.EY2, 20);
}

TEST(Recalculate, ShowsTheUsersSeparator) {
    SeparatorGuard comma(',');
    TransformParameters p;
    Displays d;
    // The typed 0,5 has to be accepted here, while a comma is rejected when the separator is a
    // point.
    Recalculate(With({{Field::LX2, "3"}, {Field::LY2, "4"}, {Field::ED2, "0,5"}}), p, d);
    EXPECT_EQ(d.LD[0], "53,13");
    EXPECT_EQ(d.LD[3], "48,37");
}

TEST(Recalculate, ARejectedFieldLeavesWhatCameBefore) {
    SeparatorGuard dot('.');
    TransformParameters p;
    // These starting values differ from anything the input would produce, so an overwrite would
    // show.
    p.EY1 = 77;
    p.AlphaRed = 5;
    Displays d;
    d.LD[4] = "old";
    const FieldTexts fields = With({{Field::LX2, "3"},
                                    {Field::LY2, "4"},
                                    {Field::EX1, "6"},
                                    {Field::EY1, "1,5"},
                                    {Field::EX2, "9"}});
    try {
        Recalculate(fields, p, d);
        FAIL() << "accepted a comma";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'1,5' is not a valid floating point value");
    }
    EXPECT_EQ(p.X2, 3);           // before the failing field
    EXPECT_EQ(d.LD[0], "53.13");  // the conditional row is already shown
    EXPECT_EQ(p.EX1, 6);
    EXPECT_EQ(p.EY1, 77);  // the failing field keeps its old value
    EXPECT_EQ(p.EX2, 0);   // and so does everything after it
    EXPECT_EQ(p.AlphaRed, 5);
    EXPECT_EQ(d.LD[4], "old");
}

TEST(Recalculate, RejectedTexts) {
    SeparatorGuard dot('.');
    // An empty text is an error for the coordinates here, though LZ1 may be empty; a lone space is
    // rejected even there. 1e400 exceeds a double, whereas 1e19 fits one and fails with a
    // different message.
    const struct {
        Field field;
        const char* text;
        const char* message;
    } cases[] = {
        {Field::LX1, "", "'' is not a valid floating point value"},
        {Field::LY2, "", "'' is not a valid floating point value"},
        {Field::LZ1, " ", "' ' is not a valid floating point value"},
        {Field::EX2, "-", "'-' is not a valid floating point value"},
        {Field::LX1, "1e400", "Floating point overflow"},
        {Field::ED2, "1e19", "Invalid floating point operation"},
    };
    for (const auto& c : cases) {
        TransformParameters p;
        Displays d;
        FieldTexts fields = InitialFieldTexts();
        fields[static_cast<std::size_t>(c.field)] = c.text;
        try {
            Recalculate(fields, p, d);
            ADD_FAILURE() << c.text << " accepted";
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
}
