/*
 * Each picture is a small drawing routine handed to one shared template, which supplies a
 * transparent pixmap and a painter and wraps the result as an icon. The pictures are drawn anew at
 * each call and nothing is cached. Coordinates are pixels of the pixmap, counted from its top left
 * corner.
 */
#include "ui/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tabtransform {

namespace {

template <typename Draw>
QIcon Picture(int width, int height, Draw draw) {
    QPixmap pixmap(width, height);
    // A new pixmap has undefined contents until it is filled.
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is turned into an icon.
        QPainter painter(&pixmap);
        draw(painter);
    }
    return QIcon(pixmap);
}

void DrawSheet(QPainter& p, const QRect& sheet) {
    p.setPen(QColor(40, 40, 90));
    p.setBrush(QColor(200, 225, 245));
    p.drawRect(sheet);
    p.setPen(QColor(120, 160, 200));
    // Grid lines stay inside the border: a sheet at 1 that is 13 wide has its right() at 13, so
    // lines fall at x = 5 and 9.
    for (int x = sheet.left() + 4; x < sheet.right(); x += 4)
        p.drawLine(x, sheet.top() + 1, x, sheet.bottom() - 1);
    for (int y = sheet.top() + 4; y < sheet.bottom(); y += 4)
        p.drawLine(sheet.left() + 1, y, sheet.right() - 1, y);
}

}  // namespace

QIcon WindowIcon() {
    return Picture(16, 16, [](QPainter& p) {
        DrawSheet(p, QRect(1, 1, 13, 13));
        // Smoothing starts only after the sheet is drawn, so the grid keeps its sharp one-pixel
        // lines.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(200, 0, 0), 1.5));
        p.drawLine(QPointF(5, 11), QPointF(11, 5));
        p.setBrush(QColor(200, 0, 0));
        p.drawEllipse(QPointF(11, 5), 1.8, 1.8);
    });
}

QIcon ConvertPicture() {
    return Picture(16, 16, [](QPainter& p) {
        DrawSheet(p, QRect(0, 0, 11, 13));
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath arc;
        arc.arcMoveTo(QRectF(5, 5, 10, 10), 180);
        // Angles count anticlockwise from the right, so -200 from 180 runs clockwise from the left
        // over the top to 20 degrees below the right, where the arrow head sits.
        arc.arcTo(QRectF(5, 5, 10, 10), 180, -200);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 120, 0), 2));
        p.drawPath(arc);
        QPolygonF head;
        head << QPointF(15.5, 12) << QPointF(11, 12.5) << QPointF(14.5, 8.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 120, 0));
        p.drawPolygon(head);
    });
}

QIcon ExitPicture() {
    return Picture(16, 16, [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(210, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
    });
}

QIcon DropDownPicture() {
    return Picture(7, 4, [](QPainter& p) {
        QPolygon triangle;
        // With the outline's own pixels these corners cover x 0 to 6 and y 0 to 3, the whole 7 x 4
        // pixmap.
        triangle << QPoint(0, 0) << QPoint(6, 0) << QPoint(3, 3);
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        p.drawPolygon(triangle);
    });
}

QIcon MenuCrossPicture() {
    return Picture(16, 16, [](QPainter& p) {
        p.setPen(QPen(Qt::black, 1.5));
        p.setRenderHint(QPainter::Antialiasing);
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    });
}

}  // namespace tabtransform
