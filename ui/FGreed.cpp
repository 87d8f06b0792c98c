/*
 * Builds a fixed-size progress dialog with two percentage gauges; ShowCentred places and shows it,
 * and the show event that follows returns both gauges to 0.
 */
#include "ui/FGreed.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>

#include "ui/window_font.h"

namespace tabtransform {

namespace {

constexpr int kClientWidth = 374;
constexpr int kClientHeight = 33;
constexpr int kGaugeHeight = 16;

QProgressBar* Gauge(QWidget* parent, const char* name, int top) {
    auto* gauge = new QProgressBar(parent);
    gauge->setObjectName(QLatin1String(name));
    gauge->setGeometry(0, top, kClientWidth, kGaugeHeight);
    gauge->setRange(0, 100);
    gauge->setValue(0);
    gauge->setFormat(QStringLiteral("%p%"));
    gauge->setAlignment(Qt::AlignCenter);
    gauge->setTextVisible(true);
    return gauge;
}

}  // namespace

TGreed::TGreed(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Greed"));
    setWindowTitle(QStringLiteral("Градусник процесса"));
    setFont(WindowFont());
    setFixedSize(kClientWidth, kClientHeight);
    setSizeGripEnabled(false);
    // The client height is 33 and a gauge is 16 high, so PBar fills rows 0 to 15 and PSubBar
    // starts at 33 - 16 = 17.
    PSubBar = Gauge(this, "PSubBar", kClientHeight - kGaugeHeight);
    PBar = Gauge(this, "PBar", 0);
}

void TGreed::ShowCentred() {
    // A visible window is not moved, so it stays where the user dragged it.
    if (!isVisible()) {
        const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
        if (target)
            move(target->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

void TGreed::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // resetting then would lose the progress already shown.
    if (!event->spontaneous())
        FormShow();
}

void TGreed::FormShow() {
    PBar->setValue(0);
    PSubBar->setValue(0);
}

}  // namespace tabtransform
