/*
 * Reduces a locale's decimal point to one ASCII character, with '.' as the fallback.
 */
#include "ui/decimal_point.h"

namespace tabtransform {

char DecimalSeparatorOf(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    // A comma, 0x2C, passes; U+066B does not.
    if (point.size() == 1 && point.front().unicode() > 0 && point.front().unicode() < 0x80)
        return static_cast<char>(point.front().unicode());
    return '.';
}

}  // namespace tabtransform
