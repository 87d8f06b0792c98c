/*
 * Checks behaviour around the main window without opening it: the wording of error boxes, when a
 * handler's error is shown, the registration switches and the decimal separator of a locale. The
 * event loop test swaps the application's message sink for a recording one, so boxes can be
 * counted and read, and puts the old one back at the end.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <stdexcept>

#include "core/errors.h"
#include "form/command_line.h"
#include "ui/application.h"
#include "ui/decimal_point.h"
#include "window_fixture.h"

using namespace tabtransform;

// A full stop is added when the last character's code is above that of '.'. So '/' (0x2F), letters
// and '?' get one, while ')' (0x29), the double quote (0x22) and '.' itself do not. An empty
// message stays empty.
TEST(ErrorBox, AddsAFullStopAfterCharactersBeyondIt) {
    const struct {
        QString message;
        QString shown;
    } cases[] = {
        {"'x' is not a valid floating point value", "'x' is not a valid floating point value."},
        {"Floating point overflow", "Floating point overflow."},
        {"Done.", "Done."},
        {"Really?", "Really?."},  // '?' comes after '.'
        {"Stop!", "Stop!"},       // '!' comes before it
        {"Cannot open file \"A.TAB\"", "Cannot open file \"A.TAB\""},
        {"line 7)", "line 7)"},
        {"path/", "path/."},
        {"нет файла", "нет файла."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message.toStdString();
}

namespace {

// Fails inside the delivery of every event it gets, the way a window's handler can.
class FailingReceiver : public QObject {
  public:
    RecordingSink* sink = nullptr;
    // Number of boxes seen just before event() returns; 0 means the error was held back until the
    // delivery was over.
    std::size_t boxesDuringDelivery = 0;

    bool event(QEvent*) override {
        RunHandler([] { throw ConversionError("Floating point overflow"); });
        boxesDuringDelivery = sink->boxes.size();
        return true;
    }
};

}  // namespace

TEST(EventLoop, AnErrorEndsItsHandlerAndIsShownWhenTheEventIsDelivered) {
    auto owned = std::make_unique<RecordingSink>();
    // Ownership moves to the application on the next line; this plain pointer keeps the recorder
    // readable while it is installed.
    RecordingSink* sink = owned.get();
    auto saved = TApplication::Instance()->SetMessageSink(std::move(owned));

    FailingReceiver receiver;
    receiver.sink = sink;
    QEvent event(QEvent::User);
    // sendEvent delivers before it returns, so the box must be there on the lines below without
    // running an event loop.
    QCoreApplication::sendEvent(&receiver, &event);
    EXPECT_EQ(receiver.boxesDuringDelivery, 0u);
    ASSERT_EQ(sink->boxes.size(), 1u);
    EXPECT_TRUE(sink->boxes[0].error);
    EXPECT_EQ(sink->boxes[0].text, "Floating point overflow.");

    // Outside any event the box comes at once, and the program goes on either way.
    RunHandler([] { throw std::runtime_error("Stop!"); });
    ASSERT_EQ(sink->boxes.size(), 2u);
    EXPECT_EQ(sink->boxes[1].text, "Stop!");

    // Later tests in this process need the earlier sink; the recorder is not used past this point.
    TApplication::Instance()->SetMessageSink(std::move(saved));
}

// A switch is '-' or '/' followed by the whole name in any letter case, and it need not be the
// first argument. A doubled dash, a backslash, a bare name or extra characters do not count.
TEST(CommandLine, RegistrationSwitches) {
    const struct {
        std::vector<const char*> args;
        bool ends;
    } cases[] = {
        {{"tabtransform"}, false},
        {{"tabtransform", "-REGSERVER"}, true},
        {{"tabtransform", "/regserver"}, true},
        {{"tabtransform", "x", "-UnRegServer"}, true},
        {{"tabtransform", "/UNREGSERVER"}, true},
        {{"tabtransform", "REGSERVER"}, false},
        {{"tabtransform", "--regserver"}, false},
        {{"tabtransform", "-regserver2"}, false},
        {{"tabtransform", "\\regserver"}, false},
        {{"tabtransform", "-"}, false},
        {{"tabtransform", ""}, false},
    };
    for (const auto& c : cases) {
        // The vector holds no closing null pointer as a real argv does, so the count alone marks
        // the end.
        EXPECT_EQ(HasRegistrationSwitch(static_cast<int>(c.args.size()), c.args.data()), c.ends)
            << c.args.back();
    }
}

TEST(RegionalSettings, DecimalSeparatorOfALocale) {
    // The result is a single char, which is why a separator that does not fit in one falls back to
    // '.'.
    EXPECT_EQ(DecimalSeparatorOf(QLocale::c()), '.');
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::English, QLocale::UnitedStates)), '.');
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::German, QLocale::Germany)), ',');
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::Russian, QLocale::Russia)), ',');
    // U+066B, which no single byte of the fields' text can stand for.
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::Arabic, QLocale::Egypt)), '.');
}
