/*
 * Feeds field texts to Recalculate and checks the two things it fills: TransformParameters with
 * full values and Displays with rounded texts. The conditional pair is handled first, then the
 * reduced pair, then the rotation, and a text that cannot be read throws ConversionError partway,
 * leaving earlier results in place. Cases start from the initial field texts and change a few of
 * them. ShowAngle is checked at the end on its own.
 */
#include "core/recalculation.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "core/errors.h"

using namespace tabtransform;

namespace {

// The enumerator's value is the index into the array, so each case names just the fields that
// differ from the initial texts.
FieldTexts With(std::initializer_list<std::pair<Field, const char*>> changes) {
    FieldTexts fields = InitialFieldTexts();
    for (const auto& [field, text] : changes)
        fields[static_cast<std::size_t>(field)] = text;
    return fields;
}

// An empty first text still leaves its space, which is why some expected rows read " 0 0 0".
std::string Row(const std::string& first, const AngleShown& angle) {
    return first + " " + angle.degrees + " " + angle.minutes + " " + angle.seconds;
}

struct Shown {
    std::string conditional, reduced, rotation;
};

Shown Show(const Displays& d) {
    return {Row(d.conditionalAngle, d.conditional), Row(d.reducedAngle, d.reduced),
            Row(d.rotation, d.rotationShown)};
}

}  // namespace

// In the first case atan(4 / 3) is 53.1301 degrees: 0.1301 times 60 is 7.806 minutes, leaving
// 48.37 seconds. A zero difference on one axis acts as 0.00001, so X 5 with equal Y gives
// atan(0.00001 / 5), or 0.41 seconds, while identical points give plain 0. The rotation is reduced
// minus conditional and is not brought into 0 to 360: 0.573 - 359.427 is -358.854.
TEST(Recalculate, WorkedExamples) {
    using F = Field;
    const struct {
        const char* name;
        FieldTexts fields;
        Shown shown;
    } cases[] = {
        {"both pairs",
         With({{F::ConditionalSightingX, "3"},
               {F::ConditionalSightingY, "4"},
               {F::ReducedStationX, "10"},
               {F::ReducedStationY, "10"},
               {F::ReducedSightingX, "10"},
               {F::ReducedSightingY, "20"}}),
         {"53.13 53 7 48.37", "90 89 59 59.79", "36.87 36 52 11.43"}},
        {"zero Y difference",
         With({{F::ConditionalSightingX, "5"}}),
         {"0 0 0 0.41", "0 0 0 0", "0 0 0 0"}},
        {"rotation not reduced",
         With({{F::ConditionalSightingX, "100"},
               {F::ConditionalSightingY, "-1"},
               {F::ReducedSightingX, "100"},
               {F::ReducedSightingY, "1"}}),
         {"359.427 359 25 37.42", "0.573 0 34 22.58", "-358.854 -358 51 14.84"}},
        {"identical conditional points",
         With({{F::ConditionalSightingZ, "9"}}),
         {"0 0 0 0", "0 0 0 0", "0 0 0 0"}},
        {"sighting point not above 0 uses the typed angle",
         With({{F::ReducedStationX, "5"},
               {F::ReducedStationY, "5"},
               {F::ReducedSightingX, "-3"},
               {F::ReducedSightingY, "-4"},
               {F::ReducedAngle, "12.5"}}),
         {"0 0 0 0", "12.5 12 30 0", "12.5 12 30 0"}},
        {"rotation typed", With({{F::Rotation, "-0.5"}}), {"0 0 0 0", "0 0 0 0", "-0.5 0 -30 0"}},
        {"seconds reaching 60 stay",
         With({{F::Rotation, "10.999999"}}),
         {"0 0 0 0", "0 0 0 0", "10.999999 10 59 60"}},
        {"empty optional fields",
         With({{F::ConditionalStationZ, ""},
               {F::ReducedStationX, ""},
               {F::ReducedAngle, ""},
               {F::Rotation, ""}}),
         {"0 0 0 0", " 0 0 0", " 0 0 0"}},
    };
    for (const auto& c : cases) {
        TransformParameters p;
        Displays d;
        // Both angles start as the typed text, which is what the rows expect where no angle is
        // computed: "10.999999" in full, or an empty text.
        d.reducedAngle = c.fields[static_cast<std::size_t>(F::ReducedAngle)];
        d.rotation = c.fields[static_cast<std::size_t>(F::Rotation)];
        Recalculate(c.fields, '.', p, d);
        const Shown s = Show(d);
        EXPECT_EQ(s.conditional, c.shown.conditional) << c.name;
        EXPECT_EQ(s.reduced, c.shown.reduced) << c.name;
        EXPECT_EQ(s.rotation, c.shown.rotation) << c.name;
    }
}

TEST(Recalculate, KeepsFullValuesBehindRoundedTexts) {
    TransformParameters p;
    Displays d;
    Recalculate(With({{Field::ConditionalSightingX, "3"},
                      {Field::ConditionalSightingY, "4"},
                      {Field::ReducedStationX, "10"},
                      {Field::ReducedStationY, "10"},
                      {Field::ReducedSightingX, "10"},
                      {Field::ReducedSightingY, "20"}}),
                '.', p, d);
    EXPECT_NEAR(p.conditionalAngle, 53.13010235415598, 1e-9);
    // Shown as 90 in the angle field, yet as 89 59 59.79 in the parts, which are split from the
    // full value.
    EXPECT_NEAR(p.reducedAngle, 89.99994270422049, 1e-9);
    // The difference is taken from the full angles, not from the shown 90 and 53.13.
    EXPECT_DOUBLE_EQ(p.rotation, p.reducedAngle - p.conditionalAngle);
    EXPECT_EQ(p.reduced.station.x, 10);
    EXPECT_EQ(p.reduced.sighting.y, 20);
}

TEST(Recalculate, ShowsTheUsersSeparator) {
    TransformParameters p;
    Displays d;
    Recalculate(With({{Field::ConditionalSightingX, "3"},
                      {Field::ConditionalSightingY, "4"},
                      {Field::Rotation, "0,5"}}),
                ',', p, d);
    EXPECT_EQ(d.conditionalAngle, "53,13");
    EXPECT_EQ(d.conditional.seconds, "48,37");
    EXPECT_EQ(d.rotationShown.seconds, "0");
    // With no reduced angle to subtract from, the typed rotation is used although the conditional
    // angle is not 0.
    EXPECT_EQ(p.rotation, 0.5);
}

TEST(Recalculate, ARejectedFieldLeavesWhatCameBefore) {
    TransformParameters p;
    // The values 77, 5 and "old" differ from what the fields would give, so an unwanted write
    // would be noticed.
    p.reduced.station.y = 77;
    p.reducedAngle = 5;
    Displays d;
    d.reduced.degrees = "old";
    // The reduced station's Y holds a comma while the separator is '.', so reading stops there:
    // the 6 before it is stored, the 9 after it is not.
    const FieldTexts fields = With({{Field::ConditionalSightingX, "3"},
                                    {Field::ConditionalSightingY, "4"},
                                    {Field::ReducedStationX, "6"},
                                    {Field::ReducedStationY, "1,5"},
                                    {Field::ReducedSightingX, "9"}});
    try {
        Recalculate(fields, '.', p, d);
        FAIL() << "accepted a comma";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'1,5' is not a valid floating point value");
    }
    EXPECT_EQ(p.conditional.sighting.x, 3);  // before the failing field
    EXPECT_EQ(d.conditionalAngle, "53.13");  // the conditional row is already shown
    EXPECT_EQ(p.reduced.station.x, 6);
    EXPECT_EQ(p.reduced.station.y, 77);  // the failing field keeps its old value
    EXPECT_EQ(p.reduced.sighting.x, 0);  // and so does everything after it
    EXPECT_EQ(p.reducedAngle, 5);
    EXPECT_EQ(d.reduced.degrees, "old");
}

// Z of the conditional station may be empty, as the worked examples show, but a single space is
// refused; X has to hold a number. 1e400 can be parsed but not stored as a double, and 1e19 can be
// stored but its whole degrees do not fit the integer field.
TEST(Recalculate, RejectedTexts) {
    const struct {
        Field field;
        const char* text;
        const char* message;
    } cases[] = {
        {Field::ConditionalStationX, "", "'' is not a valid floating point value"},
        {Field::ConditionalSightingY, "", "'' is not a valid floating point value"},
        {Field::ConditionalStationZ, " ", "' ' is not a valid floating point value"},
        {Field::ReducedSightingX, "-", "'-' is not a valid floating point value"},
        {Field::ConditionalStationX, "1e400", "Floating point overflow"},
        {Field::Rotation, "1e19", "Invalid floating point operation"},
    };
    for (const auto& c : cases) {
        TransformParameters p;
        Displays d;
        FieldTexts fields = InitialFieldTexts();
        fields[static_cast<std::size_t>(c.field)] = c.text;
        try {
            Recalculate(fields, '.', p, d);
            // ADD_FAILURE does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.text << " accepted";
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
}

// The angle texts the window shows for a key it did not compute from the fields.
TEST(ShowAngle, WorkedExamples) {
    // 10.999999 leaves 59.9964 seconds, which round to 60 at two places and are not carried into
    // the minutes. For -0.5 the degrees are 0, so the minutes take the sign.
    const struct {
        double degrees;
        char separator;
        const char* shown;
    } cases[] = {
        {36.86984035006451, '.', "36 52 11.43"},
        {-0.5, '.', "0 -30 0"},
        {10.999999, '.', "10 59 60"},
        {0.0001, ',', "0 0 0,36"},
    };
    // Row is given an empty first text here, and substr(1) drops the space that follows it.
    for (const auto& c : cases)
        EXPECT_EQ(Row("", ShowAngle(c.degrees, c.separator)).substr(1), c.shown) << c.degrees;
}
