/*
 * Turns the texts of the entry fields into transformation parameters and the texts displayed for
 * them. Recalculate reads the conditional pair first, then the reduced pair, then derives the
 * rotation, since each stage uses the angles before it. A reduced angle or rotation that the
 * points do not give is read from its own field instead.
 */
#include "core/recalculation.h"

#include "core/numeric_text.h"

namespace tabtransform {

namespace {

// Only a text of length zero counts as empty here; a blank one still reaches the strict parser and
// throws.
double Read(const FieldTexts& fields, Field field, bool emptyIsZero, char separator) {
    const std::string& text = fields[static_cast<std::size_t>(field)];
    if (emptyIsZero && text.empty())
        return 0.0;
    return StoreDouble(ParseFloatStrict(text, separator));
}

void Show(const AngleDms& dms, AngleShown& shown, char separator) {
    shown.value = dms;
    shown.degrees = std::to_string(dms.Degrees);
    shown.minutes = std::to_string(dms.Minutes);
    shown.seconds = ShowAtStep(dms.Seconds, 100, separator);
}

}  // namespace

FieldTexts InitialFieldTexts() {
    FieldTexts texts;
    texts.fill("0");
    return texts;
}

std::string ShowAtStep(double value, int factor, char separator) {
    // Halves go to the even step, and the division brings the value back: 22.804 with factor 100
    // gives 2280.4, then 2280, shown as "22.8".
    const Extended whole =
        static_cast<Extended>(RoundToWhole(static_cast<Extended>(value) * factor));
    return FormatGeneral(whole / factor, separator);
}

AngleShown ShowAngle(double degrees, char separator) {
    AngleShown shown;
    Show(AngleToDms(degrees), shown, separator);
    return shown;
}

// A field that fails to parse throws midway, leaving in p and d whatever was set before it.
void Recalculate(const FieldTexts& fields, char separator, TransformParameters& p, Displays& d) {
    auto read = [&](Field field, bool emptyIsZero) {
        return Read(fields, field, emptyIsZero, separator);
    };
    MapPoint& station = p.conditional.station;
    MapPoint& sighting = p.conditional.sighting;
    station.x = read(Field::ConditionalStationX, false);
    station.y = read(Field::ConditionalStationY, false);
    station.z = read(Field::ConditionalStationZ, true);
    sighting.x = read(Field::ConditionalSightingX, false);
    sighting.y = read(Field::ConditionalSightingY, false);
    sighting.z = read(Field::ConditionalSightingZ, true);

    p.conditionalAngle = 0;
    AngleDms conditional;
    // Coinciding points have no direction, so the angle stays 0.
    if (station.x != sighting.x || station.y != sighting.y) {
        p.conditionalAngle = DirectionAngle(station, sighting);
        conditional = AngleToDms(p.conditionalAngle);
    }
    d.conditionalAngle = ShowAtStep(p.conditionalAngle, 1000, separator);
    Show(conditional, d.conditional, separator);

    MapPoint& reducedStation = p.reduced.station;
    MapPoint& reducedSighting = p.reduced.sighting;
    reducedStation.x = read(Field::ReducedStationX, true);
    reducedStation.y = read(Field::ReducedStationY, true);
    reducedStation.z = read(Field::ReducedStationZ, true);
    reducedSighting.x = read(Field::ReducedSightingX, true);
    reducedSighting.y = read(Field::ReducedSightingY, true);
    reducedSighting.z = read(Field::ReducedSightingZ, true);

    // A reduced sighting with neither coordinate above zero, such as (0, 0), leaves the angle to
    // its field, and d.reducedAngle is then not written.
    if ((reducedStation.x != reducedSighting.x || reducedStation.y != reducedSighting.y) &&
        (reducedSighting.x > 0 || reducedSighting.y > 0)) {
        p.reducedAngle = DirectionAngle(reducedStation, reducedSighting);
        d.reducedAngle = ShowAtStep(p.reducedAngle, 1000, separator);
    } else {
        p.reducedAngle = read(Field::ReducedAngle, true);
    }
    Show(AngleToDms(p.reducedAngle), d.reduced, separator);

    // The difference is not brought into a range: reduced 30 and conditional 90 give -60.
    if (p.reducedAngle != 0) {
        p.rotation = StoreDouble(static_cast<Extended>(p.reducedAngle) - p.conditionalAngle);
        d.rotation = ShowAtStep(p.rotation, 1000, separator);
    } else {
        p.rotation = read(Field::Rotation, true);
    }
    Show(AngleToDms(p.rotation), d.rotationShown, separator);
}

}  // namespace tabtransform
