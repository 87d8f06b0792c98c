/*
 * Each function here builds a modal box on the stack and runs it until the user answers, so the
 * caller waits and nothing is left to free. The two message methods share one routine that fills
 * and runs their box, while the question sets up its own because it needs two buttons and an
 * answer.
 */
#include "ui/message_sink.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "ui/app_title.h"

namespace tabtransform {

namespace {

// A box that stands in the middle of the screen rather than over the window that is active.
class CentredBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        // The base class goes first because it settles the box's size, which the centring below
        // reads.
        QMessageBox::showEvent(event);
        // A spontaneous event comes from the window system, such as a restore after minimizing;
        // the box then stays where the user put it.
        if (event->spontaneous())
            return;
        const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!target)
            return;
        const QRect area = target->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
};

void Show(QMessageBox& box, QMessageBox::Icon icon, const QString& text) {
    box.setWindowTitle(ApplicationTitle());
    box.setIcon(icon);
    box.setText(text);
    // Plain text keeps a "<" or "&" in a message from being read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

}  // namespace

void DialogMessageSink::ShowError(const QString& text) {
    QMessageBox box;
    Show(box, QMessageBox::Critical, text);
}

void DialogMessageSink::ShowMessage(const QString& text) {
    CentredBox box;
    Show(box, QMessageBox::NoIcon, text);
}

bool DialogMessageSink::Ask(const QString& question) {
    QMessageBox box;
    box.setWindowTitle(ApplicationTitle());
    box.setIcon(QMessageBox::Question);
    box.setText(question);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* yes =
        box.addButton(QCoreApplication::translate("MessageSink", "Да"), QMessageBox::YesRole);
    QPushButton* no =
        box.addButton(QCoreApplication::translate("MessageSink", "Нет"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    // Esc and the close box count as this button, so only choosing the other one returns true.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

}  // namespace tabtransform
