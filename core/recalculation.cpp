#include "core/recalculation.h"

#include "core/decimal_separator.h"
#include "core/numeric_text.h"

namespace tabtransform {

namespace {

double Read(const FieldTexts& fields, Field field, bool emptyIsZero) {
    const std::string& text = fields[static_cast<std::size_t>(field)];
    if (emptyIsZero && text.empty())
        return 0.0;
    return StoreDouble(ParseFloatStrict(text));
}

// Degrees, minutes and seconds of one angle row into three consecutive labels.
void ShowDms(const AngleDms& dms, std::string* labels) {
    labels[0] = std::to_string(dms.Degrees);
    labels[1] = std::to_string(dms.Minutes);
    labels[2] = ShowAtStep(dms.Seconds, 100);
}

}  // namespace

FieldTexts InitialFieldTexts() {
    FieldTexts texts;
    texts.fill("0");
    return texts;
}

std::string ShowAtStep(double value, int factor) {
    const Extended whole =
        static_cast<Extended>(RoundToWhole(static_cast<Extended>(value) * factor));
    return FormatGeneral(whole / factor, DecimalSeparator());
}

void Recalculate(const FieldTexts& fields, TransformParameters& p, Displays& d) {
    p.X1 = Read(fields, Field::LX1, false);
    p.Y1 = Read(fields, Field::LY1, false);
    p.Z1 = Read(fields, Field::LZ1, true);
    p.X2 = Read(fields, Field::LX2, false);
    p.Y2 = Read(fields, Field::LY2, false);
    p.Z2 = Read(fields, Field::LZ2, true);

    p.AlphaCond = 0;
    AngleDms conditional;
    if (p.X1 != p.X2 || p.Y1 != p.Y2) {
        p.AlphaCond = DirectionAngle(p.X1, p.Y1, p.Z1, p.X2, p.Y2, p.Z2, 0);
        conditional = AngleToDms(p.AlphaCond);
    }
    d.Conditional = conditional;
    d.LD[0] = ShowAtStep(p.AlphaCond, 1000);
    ShowDms(conditional, &d.LD[1]);

    p.EX1 = Read(fields, Field::EX1, true);
    p.EY1 = Read(fields, Field::EY1, true);
    p.EZ1 = Read(fields, Field::EZ1, true);
    p.EX2 = Read(fields, Field::EX2, true);
    p.EY2 = Read(fields, Field::EY2, true);
    p.EZ2 = Read(fields, Field::EZ2, true);

    if ((p.EX1 != p.EX2 || p.EY1 != p.EY2) && (p.EX2 > 0 || p.EY2 > 0)) {
        p.AlphaRed = DirectionAngle(p.EX1, p.EY1, p.EZ1, p.EX2, p.EY2, p.EZ2, 0);
        d.ED1 = ShowAtStep(p.AlphaRed, 1000);
    } else {
        p.AlphaRed = Read(fields, Field::ED1, true);
    }
    d.Reduced = AngleToDms(p.AlphaRed);
    ShowDms(d.Reduced, &d.LD[4]);

    if (p.AlphaRed != 0) {
        p.Rotation = StoreDouble(static_cast<Extended>(p.AlphaRed) - p.AlphaCond);
        d.ED2 = ShowAtStep(p.Rotation, 1000);
    } else {
        p.Rotation = Read(fields, Field::ED2, true);
    }
    d.Rotation = AngleToDms(p.Rotation);
    ShowDms(d.Rotation, &d.LD[7]);
}

}  // namespace tabtransform
