/*
 * Collects the errors of event handlers and shows each through the message sink once the delivery
 * it arose in has ended. Errors come from HandlerFailed, from ShowErrorWhenDelivered or from an
 * exception that notify catches. They wait in pending_ with the nesting level held in deliveries_.
 * After each delivery notify lowers the level, then ShowPendingErrors shows the entries whose
 * level is above it.
 */
#include "ui/application.h"

#include <QDebug>
#include <stdexcept>
#include <utility>

#include "core/errors.h"
#include "ui/app_title.h"

namespace tabtransform {

QString ErrorBoxText(const QString& message) {
    return QString::fromStdString(WithFullStop(message.toStdString()));
}

// Rethrowing is the way to look inside an exception_ptr. The pointer must not be null, as
// std::rethrow_exception requires.
QString ExceptionMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), messages_(std::make_unique<DialogMessageSink>()) {
    setApplicationName(QStringLiteral("tabtransform"));
    setApplicationDisplayName(ApplicationTitle());
}

TApplication::~TApplication() = default;

TApplication* TApplication::Instance() {
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

std::unique_ptr<MessageSink> TApplication::SetMessageSink(std::unique_ptr<MessageSink> sink) {
    // After the swap `sink` holds the old one for the caller. A null argument puts the dialog sink
    // back, so Messages() has an object to refer to.
    std::swap(messages_, sink);
    if (!messages_)
        messages_ = std::make_unique<DialogMessageSink>();
    return sink;
}

void TApplication::HandlerFailed(std::exception_ptr error) {
    ShowErrorWhenDelivered(ErrorBoxText(ExceptionMessage(std::move(error))));
}

void TApplication::ShowErrorWhenDelivered(const QString& text) {
    if (deliveries_ > 0) {
        pending_.push_back({text, deliveries_});
        return;
    }
    messages_->ShowError(text);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    bool result = false;
    ++deliveries_;
    try {
        result = QApplication::notify(receiver, event);
    } catch (...) {
        // A handler that did not go through RunHandler: the error still ends only that handler.
        pending_.push_back({ErrorBoxText(ExceptionMessage(std::current_exception())), deliveries_});
    }
    // Lowered before the errors are shown: an error stored at level 2 waits while the level is 2
    // and is due once it is 1.
    --deliveries_;
    ShowPendingErrors();
    return result;
}

void TApplication::ShowPendingErrors() {
    // Only errors of deliveries that have ended: an event sent from inside a handler's delivery
    // must not show the error before the toolkit is done with the event that failed.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->delivery <= deliveries_) {
            ++it;
            continue;
        }
        // The text is taken out and the entry erased first, because a modal box runs its own event
        // loop, which re-enters notify and can change pending_. The iterator is stale after that,
        // so the search starts again.
        const QString text = std::move(it->text);
        pending_.erase(it);
        messages_->ShowError(text);
        it = pending_.begin();
    }
}

void PassToEventLoop(std::exception_ptr error) {
    if (TApplication* app = TApplication::Instance()) {
        app->HandlerFailed(std::move(error));
        return;
    }
    qCritical().noquote() << ErrorBoxText(ExceptionMessage(std::move(error)));
}

}  // namespace tabtransform
