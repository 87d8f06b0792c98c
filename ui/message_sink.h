#pragma once

#include <QString>

namespace tabtransform {

// Where the program's two kinds of message box go. The application owns one; tests put in one
// that records instead of waiting for a click.
class MessageSink {
  public:
    virtual ~MessageSink() = default;
    // The error box: application title, error icon, the text as given, one OK button.
    virtual void ShowError(const QString& text) = 0;
    // The plain box: application title, the text, no icon, one "OK", centred on the screen.
    virtual void ShowMessage(const QString& text) = 0;
    // A question: application title, question icon, "Да" and "Нет", "Нет" the default; true for
    // "Да".
    virtual bool Ask(const QString& question) = 0;
};

// Modal message boxes on the screen.
class DialogMessageSink : public MessageSink {
  public:
    void ShowError(const QString& text) override;
    void ShowMessage(const QString& text) override;
    bool Ask(const QString& question) override;
};

}  // namespace tabtransform
