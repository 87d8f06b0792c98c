/*
 * Builds the font afresh at each call, sized in pixels so that its height does not follow the
 * screen's resolution.
 */
#include "ui/window_font.h"

#include <QStringList>

namespace tabtransform {

QFont WindowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    // Guides the substitute when none of the families is installed.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace tabtransform
