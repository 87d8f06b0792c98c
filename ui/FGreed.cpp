/*
 * Builds the progress window from a layout table and keeps its gauges, cancel button and closing
 * in step with the run. Showing it from hidden zeroes the gauges, so the caller shows it before
 * setting any progress. SetWorking then decides whether a request to close hides the window or
 * becomes a press of the cancel button.
 */
#include "ui/FGreed.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "form/window_layout.h"
#include "ui/language.h"
#include "ui/layout_controls.h"
#include "ui/window_font.h"

namespace tabtransform {

TGreed::TGreed(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Greed"));
    setFont(WindowFont());
    setFixedSize(kProgressWidth, kProgressHeight);
    setSizeGripEnabled(false);
    MakeControls(kProgressLayout, this, kProgressWidth, kProgressHeight);
    WordTexts();
    PBar = findChild<QProgressBar*>(QStringLiteral("PBar"));
    PSubBar = findChild<QProgressBar*>(QStringLiteral("PSubBar"));
    ProgressCancel = findChild<QPushButton*>(QStringLiteral("ProgressCancel"));
    ProgressCancel->setEnabled(false);
}

void TGreed::ShowCentred() {
    // Only a hidden window is centred, so one the user has moved stays where it is.
    if (!isVisible()) {
        const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
        if (target)
            move(target->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

void TGreed::SetWorking(bool working) {
    working_ = working;
    ProgressCancel->setEnabled(working);
}

void TGreed::reject() {
    if (!working_) {
        QDialog::reject();
        return;
    }
    // With the button already disabled but the run still working, the request is dropped and the
    // window stays open.
    if (ProgressCancel->isEnabled())
        ProgressCancel->click();
}

void TGreed::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as on restoring a minimised window, and
    // must not wipe a run's progress.
    if (!event->spontaneous())
        FormShow();
}

void TGreed::WordTexts() {
    setWindowTitle(Worded(Phrase::ProgressTitle));
    WordControls(kProgressLayout, this, WindowLanguage());
}

void TGreed::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        WordTexts();
    QDialog::changeEvent(event);
}

void TGreed::FormShow() {
    PBar->setValue(0);
    PSubBar->setValue(0);
}

}  // namespace tabtransform
