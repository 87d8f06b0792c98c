#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/FGreed.h"
#include "ui/FMain.h"
#include "ui/application.h"
#include "ui/link_opener.h"
#include "ui/message_sink.h"

inline std::string ButtonName(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return "Left";
        case Qt::RightButton:
            return "Right";
        case Qt::MiddleButton:
            return "Middle";
        default:
            return "Other";
    }
}

// Boxes that the program would have shown, in order, instead of waiting for a click.
struct RecordingSink : tabtransform::MessageSink {
    struct Box {
        bool error;
        QString text;
    };
    std::vector<Box> boxes;

    void ShowError(const QString& text) override { boxes.push_back({true, text}); }
    void ShowMessage(const QString& text) override { boxes.push_back({false, text}); }
    // Questions are answered with `answer` and recorded as plain boxes.
    bool answer = true;
    bool Ask(const QString& question) override {
        boxes.push_back({false, question});
        return answer;
    }

    std::vector<QString> Errors() const {
        std::vector<QString> texts;
        for (const Box& box : boxes)
            if (box.error)
                texts.push_back(box.text);
        return texts;
    }
};

// Links the program handed to the desktop; `works` says what the desktop answers.
struct RecordingOpener : tabtransform::LinkOpener {
    std::vector<QString> links;
    bool works = true;

    bool open(const QString& link) override {
        links.push_back(link);
        return works;
    }
};

// The main window as the program starts it, with its progress window, shown and active.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto sink = std::make_unique<RecordingSink>();
        sink_ = sink.get();
        savedSink_ = tabtransform::TApplication::Instance()->SetMessageSink(std::move(sink));
        main_ = std::make_unique<tabtransform::TMain>();
        greed_ = new tabtransform::TGreed(main_.get());
        main_->SetProgressWindow(greed_);
        auto opener = std::make_unique<RecordingOpener>();
        opener_ = opener.get();
        main_->SetLinkOpener(std::move(opener));
        main_->show();
        main_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    }

    void TearDown() override {
        main_.reset();
        tabtransform::TApplication::Instance()->SetMessageSink(std::move(savedSink_));
    }

    template <typename T = QWidget>
    T* Find(const char* name) const {
        T* found = main_->findChild<T*>(QLatin1String(name));
        if (!found)
            ADD_FAILURE() << "no control " << name;
        return found;
    }

    QLineEdit* Field(const char* name) const { return Find<QLineEdit>(name); }

    // Turns the event loop until the run that works has ended and its message is shown.
    void WaitForRun() const {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !main_->Form().Running(); }, 300'000))
            << "the run did not end";
    }
    // The client area, where the controls stand.
    QWidget* Client() const { return Find("Client"); }

    // What a label or an entry field shows.
    QString Shown(const char* name) const {
        if (auto* label = main_->findChild<QLabel*>(QLatin1String(name)))
            return label->text();
        if (auto* field = main_->findChild<QLineEdit*>(QLatin1String(name)))
            return field->text();
        ADD_FAILURE() << "no label or field " << name;
        return {};
    }

    // Replaces the whole text of a field from the keyboard, one key at a time, as a user would.
    void Type(const char* name, const QString& text) const {
        QLineEdit* field = Field(name);
        if (!field)
            return;
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, text);
    }

    // Types a set of fields in order and forgets the error boxes that half-typed texts raised.
    void TypeAll(const std::vector<std::pair<const char*, QString>>& inputs) const {
        for (const auto& [name, text] : inputs)
            Type(name, text);
        sink_->boxes.clear();
    }

    RecordingSink* sink_ = nullptr;
    RecordingOpener* opener_ = nullptr;
    std::unique_ptr<tabtransform::TMain> main_;
    tabtransform::TGreed* greed_ = nullptr;

  private:
    std::unique_ptr<tabtransform::MessageSink> savedSink_;
};
