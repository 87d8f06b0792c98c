/*
 * The bar paints its panels itself from a stored list, and both painting and callers get a panel's
 * place from the same calculation. Only the size grip is a child widget, and each resize moves it
 * back to the lower right corner.
 */
#include "ui/status_bar.h"

#include <qdrawutil.h>
#include <QMouseEvent>
#include <QPainter>
#include <QSizeGrip>

namespace tabtransform {

namespace {
constexpr int kGap = 2;  // between two panels
constexpr int kTopMargin = 2;
}  // namespace

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent), grip_(new QSizeGrip(this)) {
    setFocusPolicy(Qt::NoFocus);
}

void TStatusBar::SetPanels(std::vector<Panel> panels) {
    panels_ = std::move(panels);
    update();
}

QRect TStatusBar::PanelRect(std::size_t index) const {
    int left = 0;
    // For widths 100 and 50, panel 1 starts at 100 + 2 = 102. An index past the end gives an empty
    // width after the last gap, here at 154.
    for (std::size_t i = 0; i < index && i < panels_.size(); ++i)
        left += panels_[i].width + kGap;
    const int width = index < panels_.size() ? panels_[index].width : 0;
    return QRect(left, kTopMargin, width, height() - kTopMargin);
}

void TStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const Panel& panel = panels_[i];
        const QRect box = PanelRect(i);
        // The call asks whether the panel is sunken, hence the negation.
        qDrawShadePanel(&painter, box, palette(), !panel.raised, 1);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(box.adjusted(3, 0, -3, 0), int(panel.alignment | Qt::AlignVCenter),
                         panel.text);
    }
}

void TStatusBar::mouseReleaseEvent(QMouseEvent* event) {
    emit MouseUp(event->button(), event->modifiers(), event->position().toPoint());
    event->accept();
}

void TStatusBar::resizeEvent(QResizeEvent*) {
    // The grip is held to a square of the bar's height so that it does not stick out above.
    const QSize size = grip_->sizeHint().boundedTo(QSize(height(), height()));
    grip_->setGeometry(width() - size.width(), height() - size.height(), size.width(),
                       size.height());
}

}  // namespace tabtransform
