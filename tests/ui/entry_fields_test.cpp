/*
 * Tests the main window's entry fields: what is typed, the angles shown in answer, and the
 * parameters kept for a conversion. Each edit makes the form read its fields again in a fixed
 * order, conditional points before reduced ones, and then refresh the displays. A text that cannot
 * be read raises an error box and stops that pass, so earlier values are new and later ones stay
 * as they were. Two tables drive the parameterised tests, one of accepted inputs and one of
 * rejected texts; the remaining tests follow sequences of edits in which the order matters.
 */
#include <QEvent>
#include <QLocale>

#include "window_fixture.h"

using namespace tabtransform;

namespace {

using Inputs = std::vector<std::pair<const char*, QString>>;
using Expected = std::vector<std::pair<const char*, QString>>;

// Inputs are typed in the order listed, into fields that otherwise keep their starting values.
// Only the fields named in the second list are compared.
struct Example {
    const char* name;
    Inputs inputs;
    Expected shown;
};

const Example kExamples[] = {
    {"WorkedExample",
     {{"LX2", "3"}, {"LY2", "4"}, {"EX1", "10"}, {"EY1", "10"}, {"EX2", "10"}, {"EY2", "20"}},
     {{"LD1", "53.13"},
      {"LD2", "53"},
      {"LD3", "7"},
      {"LD4", "48.37"},
      {"ED1", "90"},
      {"LD5", "89"},
      {"LD6", "59"},
      {"LD7", "59.79"},
      {"ED2", "36.87"},
      {"LD8", "36"},
      {"LD9", "52"},
      {"LD10", "11.43"}}},
    {"ZeroDifferenceInY",
     {{"LX2", "5"}},
     {{"LD1", "0"},
      {"LD2", "0"},
      {"LD3", "0"},
      {"LD4", "0.41"},
      {"ED1", "0"},
      {"LD5", "0"},
      {"ED2", "0"},
      {"LD8", "0"},
      {"LD9", "0"},
      {"LD10", "0"}}},
    {"RotationIsNotBroughtIntoARange",
     {{"LX2", "100"}, {"LY2", "-1"}, {"EX2", "100"}, {"EY2", "1"}},
     {{"LD1", "359.427"},
      {"ED1", "0.573"},
      {"ED2", "-358.854"},
      {"LD8", "-358"},
      {"LD9", "51"},
      {"LD10", "14.84"}}},
    {"IdenticalConditionalPointsWhateverTheirZ",
     {{"LX1", "7"}, {"LY1", "8"}, {"LZ1", "100"}, {"LX2", "7"}, {"LY2", "8"}},
     {{"LD1", "0"}, {"LD2", "0"}, {"LD3", "0"}, {"LD4", "0"}}},
    {"NegativeSightingPointLeavesTheTypedAngle",
     {{"EX1", "5"}, {"EY1", "5"}, {"EX2", "-3"}, {"EY2", "-4"}, {"ED1", "30"}},
     {{"ED1", "30"}, {"LD5", "30"}, {"LD6", "0"}, {"LD7", "0"}, {"ED2", "30"}}},
    {"OnePositiveSightingCoordinateComputesTheAngle",
     {{"EX1", "5"}, {"EY1", "5"}, {"EX2", "3"}, {"EY2", "-4"}},
     {{"ED1", "257.471"}, {"LD5", "257"}, {"LD6", "28"}, {"LD7", "16.29"}, {"ED2", "257.471"}}},
    {"RotationTypedIntoED2CarriesItsSignOnTheMinutes",
     {{"ED2", "-0.5"}},
     {{"ED1", "0"}, {"ED2", "-0.5"}, {"LD8", "0"}, {"LD9", "-30"}, {"LD10", "0"}}},
    {"SecondsOfSixtyAreNotCarried",
     {{"ED2", "10.999999"}},
     {{"LD8", "10"}, {"LD9", "59"}, {"LD10", "60"}}},
    {"EmptyZAndReducedFieldsCountAsZero",
     {{"LX2", "3"}, {"LY2", "4"}, {"LZ1", ""}, {"LZ2", ""}, {"EX1", ""}, {"EZ2", ""}, {"ED2", ""}},
     {{"LD1", "53.13"}, {"ED1", "0"}, {"LD8", "0"}, {"LD10", "0"}}},
};

// Each table row runs as a test of its own with a fresh fixture, so no row sees what another one
// typed.
class EntryExamples : public WindowTest, public ::testing::WithParamInterface<Example> {};

}  // namespace

TEST_P(EntryExamples, DisplaysFollowEveryChange) {
    const Example& example = GetParam();
    TypeAll(example.inputs);
    for (const auto& [name, text] : example.shown)
        EXPECT_EQ(Shown(name), text) << name;
    // Every text typed last is accepted.
    main_->Form().FieldEdited(Field::ConditionalStationX, main_->Form().Fields()[0]);
    EXPECT_TRUE(sink_->boxes.empty());
}

// The row's name becomes the test's suffix, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Window, EntryExamples, ::testing::ValuesIn(kExamples),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, ValuesOfTheWorkedExampleReachTheParameters) {
    TypeAll({{"LX1", "100"},
             {"LY1", "200"},
             {"LZ1", "7"},
             {"LX2", "103"},
             {"LY2", "204"},
             {"EX1", "10"},
             {"EY1", "10"},
             {"EZ1", "3"},
             {"EX2", "10"},
             {"EY2", "20"}});
    const TransformParameters& p = main_->Parameters();
    EXPECT_EQ(p.conditional.station.x, 100);
    EXPECT_EQ(p.conditional.station.y, 200);
    EXPECT_EQ(p.conditional.station.z, 7);
    EXPECT_EQ(p.conditional.sighting.x, 103);
    EXPECT_EQ(p.conditional.sighting.y, 204);
    EXPECT_EQ(p.reduced.station.x, 10);
    EXPECT_EQ(p.reduced.station.z, 3);
    EXPECT_EQ(p.reduced.sighting.y, 20);
    EXPECT_DOUBLE_EQ(p.conditionalAngle, 53.13010235415598);
    // Not quite 90, although X is the same at both points: atan2(10, 0.00001) falls short of 90°
    // by 0.000001 radians, about 0.2″.
    EXPECT_DOUBLE_EQ(p.reducedAngle, 89.99994270422049);
    EXPECT_DOUBLE_EQ(p.rotation, 89.99994270422049 - 53.13010235415598);
    // ED1 shows the rounded angle; its degrees, minutes and seconds come from the exact one.
    EXPECT_EQ(Shown("ED1"), "90");
    EXPECT_EQ(Shown("LD5"), "89");
}

TEST_F(WindowTest, ComputedAnglesOverwriteWhatIsTypedIntoThem) {
    TypeAll(
        {{"LX2", "3"}, {"LY2", "4"}, {"EX1", "10"}, {"EY1", "10"}, {"EX2", "10"}, {"EY2", "20"}});
    // Each keystroke in ED1 or ED2 is answered with the computed angle again.
    QTest::keyClicks(Field("ED1"), "5");
    // The reduced points still qualify, so the angle is computed from them and the typed digit is
    // lost.
    EXPECT_EQ(Shown("ED1"), "90");
    QTest::keyClicks(Field("ED2"), "1");
    EXPECT_EQ(Shown("ED2"), "36.87");

    // Once the reduced points stop qualifying, the last computed text is read as a typed angle.
    Type("EX2", "0");  // (10, 10) -> (0, 20)
    // The differences are -10 and 10, and one sighting coordinate is still positive, so 135 is
    // computed. With EY2 at 0 neither is, and the 135 left in ED1 is read as if typed.
    EXPECT_EQ(Shown("ED1"), "135");
    Type("EY2", "0");
    EXPECT_EQ(Shown("ED1"), "135");
    EXPECT_EQ(main_->Parameters().reducedAngle, 135);
    EXPECT_EQ(Shown("LD5"), "135");
    EXPECT_EQ(Shown("LD6"), "0");
    // 135 - 53.1301 = 81.8699, shown with three decimals at most.
    EXPECT_EQ(Shown("ED2"), "81.87");
    EXPECT_TRUE(sink_->boxes.empty());

    // With ED1 at 0 the rotation comes from ED2.
    TypeAll({{"ED1", "0"}, {"ED2", "12.5"}});
    // ED1 has to go to 0 first: while it holds an angle, ED2 is filled with the difference, as
    // with 81.87 above. 12.5 then splits into 12° 30′.
    EXPECT_EQ(main_->Parameters().rotation, 12.5);
    EXPECT_EQ(Shown("LD8"), "12");
    EXPECT_EQ(Shown("LD9"), "30");
}

namespace {

struct Rejection {
    const char* name;
    const char* field;
    QString text;
    QString message;
};

// These rows expect a point as the separator, hence the refusal of "12,5". An empty text is
// refused in the conditional X and Y, though the examples above accept it in Z and in the reduced
// fields; blanks are refused in those as well. 1e400 exceeds the largest double, about 1.8e308.
// 1e19 does fit a double, so it gets a different message, but it is beyond a signed 64-bit
// integer, about 9.2e18.
const Rejection kRejections[] = {
    {"EmptyConditionalX", "LX1", "", "'' is not a valid floating point value."},
    {"EmptyConditionalY", "LY2", "", "'' is not a valid floating point value."},
    {"Blanks", "LZ1", " ", "' ' is not a valid floating point value."},
    {"BlanksInAReducedField", "EY1", "  ", "'  ' is not a valid floating point value."},
    {"OtherSeparator", "EX1", "12,5", "'12,5' is not a valid floating point value."},
    {"LoneMinus", "ED2", "-", "'-' is not a valid floating point value."},
    {"Letters", "EZ2", "4x", "'4x' is not a valid floating point value."},
    {"Cyrillic", "LY1", "абв", "'абв' is not a valid floating point value."},
    {"BeyondADouble", "LX2", "1e400", "Floating point overflow."},
    {"AngleTooLargeForItsDegrees", "ED1", "1e19", "Invalid floating point operation."},
};

class RejectedTexts : public WindowTest, public ::testing::WithParamInterface<Rejection> {};

}  // namespace

TEST_P(RejectedTexts, StayInTheFieldAndShowTheErrorBox) {
    const Rejection& r = GetParam();
    TypeAll({{"LX2", "3"}, {"LY2", "4"}, {"ED2", "2"}});
    // A copy, so the edits below cannot change it. ED1 is 0 here, so the rotation is the 2 typed
    // into ED2.
    const TransformParameters before = main_->Parameters();

    QLineEdit* field = Field(r.field);
    field->setFocus();
    // Selecting everything lets one change replace the whole text, and exactly one box is
    // expected. Typed key by key, "абв" would pass through three unreadable texts.
    field->selectAll();
    if (r.text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        field->insert(r.text);  // one change, as a paste makes it
    EXPECT_EQ(field->text(), r.text);
    ASSERT_EQ(sink_->boxes.size(), 1u);
    EXPECT_TRUE(sink_->boxes[0].error);
    EXPECT_EQ(sink_->boxes[0].text, r.message);
    EXPECT_TRUE(main_->isVisible());

    // The error comes back with every further change until the text is accepted.
    Type("LZ2", "1");
    // LZ2 itself is fine; the second error comes from the field still holding the bad text,
    // because any edit reads them all again.
    EXPECT_EQ(sink_->Errors().size(), 2u);
    EXPECT_EQ(sink_->Errors().back(), r.message);
    EXPECT_EQ(main_->Parameters().rotation, before.rotation);
}

INSTANTIATE_TEST_SUITE_P(Window, RejectedTexts, ::testing::ValuesIn(kRejections),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, ARejectedReducedFieldLeavesTheConditionalRowUpToDate) {
    TypeAll(
        {{"LX2", "3"}, {"LY2", "4"}, {"EX1", "10"}, {"EY1", "10"}, {"EX2", "10"}, {"EY2", "20"}});
    Type("EY2", "x");
    ASSERT_EQ(sink_->Errors().size(), 1u);

    // Values read before the failing field take their new values; those after keep theirs.
    Type("LY2", "0");
    EXPECT_EQ(sink_->Errors().size(), 2u);
    EXPECT_EQ(sink_->Errors().back(), "'x' is not a valid floating point value.");
    EXPECT_EQ(main_->Parameters().conditional.sighting.y, 0);
    // The pass stops at the "x" in EY2, so the 20 read earlier stays, while LY2 was reached before
    // it and is already 0.
    EXPECT_EQ(main_->Parameters().reduced.sighting.y, 20);
    EXPECT_EQ(Shown("LD1"), "0");
    // The conditional row is refreshed despite the error: 0.00001 over 3 is 0.0000033 radians, or
    // 0.69″.
    EXPECT_EQ(Shown("LD4"), "0.69");
    EXPECT_EQ(Shown("ED1"), "90");
    // The rotation is not recomputed: from the new conditional angle it would be close to 90, not
    // 36.87.
    EXPECT_EQ(Shown("ED2"), "36.87");
    EXPECT_EQ(Shown("LD8"), "36");
}

TEST_F(WindowTest, ARegionalSettingsChangeReadsTheSeparatorAgain) {
    main_->Form().SetSeparator(',');
    QEvent change(QEvent::LocaleChange);
    // sendEvent delivers the event before returning, so the separator can be checked at once.
    QCoreApplication::sendEvent(main_.get(), &change);
    EXPECT_EQ(main_->Form().Separator(), QLocale::system().decimalPoint().front().toLatin1());
}

// Run with the regional settings of a comma locale (see CMakeLists.txt).
class CommaLocale : public WindowTest {};

TEST_F(CommaLocale, FieldsReadAndShowTheUsersSeparator) {
    // Skips instead of failing where the system's separator is not a comma, since the texts below
    // could not be read there.
    if (QLocale::system().decimalPoint() != ",")
        GTEST_SKIP() << "the regional settings have no comma separator";
    TypeAll({{"LX2", "3"}, {"LY2", "4"}, {"ED2", "1,25"}});
    EXPECT_EQ(Shown("LD1"), "53,13");
    EXPECT_EQ(Shown("LD4"), "48,37");
    EXPECT_EQ(Shown("LD8"), "1");
    // 1.25° is 1° 15′, which shows that the part after the comma was read.
    EXPECT_EQ(Shown("LD9"), "15");
    EXPECT_EQ(main_->Parameters().rotation, 1.25);

    QLineEdit* field = Field("ED2");
    field->selectAll();
    field->insert("1.5");
    // The point is not taken as a second separator: with a comma in force, "1.5" is refused.
    ASSERT_EQ(sink_->Errors().size(), 1u);
    EXPECT_EQ(sink_->Errors()[0], "'1.5' is not a valid floating point value.");
}
