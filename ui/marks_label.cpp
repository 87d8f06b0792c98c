/*
 * Draws each character of the label's text in the middle of its own equal cell, in place of
 * QLabel's own drawing. Blanks take up a cell but draw nothing.
 */
#include "ui/marks_label.h"

#include <QPainter>
#include <algorithm>

namespace tabtransform {

void TMarksLabel::paintEvent(QPaintEvent*) {
    const QString marks = text();
    if (marks.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    const qreal cell = qreal(width()) / marks.size();
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (marks[i].isSpace())
            continue;
        const QString mark(marks[i]);
        const qreal advance = metrics.horizontalAdvance(mark);
        // With 5 characters in a width of 100 a cell is 20 wide, and the character at index 2 is
        // centred at 50.
        const qreal centre = (i + 0.5) * cell;
        // Keeps the mark inside the label. The inner max stops the upper bound from falling below
        // 0 when the mark is wider than the label, since std::clamp needs ordered bounds.
        const qreal left = std::clamp(centre - advance / 2, 0.0, std::max(0.0, width() - advance));
        painter.drawText(QRectF(left, 0, advance + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         mark);
    }
}

}  // namespace tabtransform
