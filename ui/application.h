#pragma once

#include <QApplication>
#include <exception>
#include <memory>
#include <vector>

#include "ui/message_sink.h"

namespace tabtransform {

// The text of the error box: the message, with a full stop added when its last character comes
// after '.' in the character table.
//   "'a' is not a valid floating point value" -> "... value."   "Done." -> "Done."   "" -> ""
QString ErrorBoxText(const QString& message);
// The message that an exception carries.
QString ExceptionMessage(std::exception_ptr error);

// The event loop of the program. An error that ends an event handler is shown in the error box
// once the event that started the handler has been delivered, and the program goes on.
class TApplication : public QApplication {
    Q_OBJECT

  public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The running instance, or nullptr when the application object is another kind.
    static TApplication* Instance();

    MessageSink& Messages() { return *messages_; }
    // Puts another sink in place and hands back the one that was there.
    std::unique_ptr<MessageSink> SetMessageSink(std::unique_ptr<MessageSink> sink);

    // Takes the error that ended a handler. Inside the delivery of an event it is shown when that
    // delivery ends; outside any, at once.
    void HandlerFailed(std::exception_ptr error);
    // The same for the text of an error box that a handler wants shown.
    void ShowErrorWhenDelivered(const QString& text);

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    void ShowPendingErrors();

    std::unique_ptr<MessageSink> messages_;
    struct Pending {
        QString text;
        int delivery;  // the nesting level whose end shows it
    };
    std::vector<Pending> pending_;
    int deliveries_ = 0;  // events being delivered, nested ones counted
};

// Hands the error that ended a handler to the event loop of the running TApplication.
void PassToEventLoop(std::exception_ptr error);

// Runs one event handler so that no exception leaves it into the toolkit: a failure goes to the
// event loop's error box instead.
template <typename Handler>
void RunHandler(Handler&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        PassToEventLoop(std::current_exception());
    }
}

}  // namespace tabtransform
