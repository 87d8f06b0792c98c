#include "form/main_form.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "journal/journal.h"
#include "temp_dir.h"

using namespace tabtransform;

namespace {

// A view that records what the form asks of it, in order, and answers as set up. The events a
// run posts wait until the test runs them, as a window's would until its event loop turns.
struct RecordingView : MainFormView {
    // Holds one text per call, a word or two followed by the arguments, so a whole exchange can be
    // compared as a list. It has no lock: it is meant to be touched on the window's thread, and
    // callsOffThread tells when that rule was broken.
    std::vector<std::string> calls;
    // Calls that came on another thread than the one that made the view, the window's thread.
    std::atomic<int> callsOffThread{0};
    // Taken when the view is constructed, so a view must be made on the thread that will later run
    // its events.
    std::thread::id windowThread = std::this_thread::get_id();
    // Called after the call of the same name is recorded.
    std::function<void()> onProgressStarted, onProgressAt, onCancelDisabled;
    // An answer is used up by the dialog that receives it. With none left the dialog returns no
    // files, which is how a test plays a user who cancels.
    std::vector<std::vector<std::string>> choices;  // answers of ChooseFiles, first first
    std::vector<std::string> chooserTitles;         // the titles it was asked with
    bool confirm = true;
    bool convertFromPreview = false;
    bool linksWork = true;
    std::string previewSvg, previewNote;
    PreviewPlan previewPlan;
    // While this is null a shown field is recorded but not sent back, which is also the case while
    // the fixture's form is still being constructed.
    MainForm* form = nullptr;  // edits of shown fields come back, as a real view's would

    // The counter is atomic because a call from the wrong thread would raise it while the window's
    // thread may be reading it. Such a call is still recorded.
    void Record(std::string call) {
        if (std::this_thread::get_id() != windowThread)
            ++callsOffThread;
        calls.push_back(std::move(call));
    }

    void ShowDisplay(Display d, const std::string& text) override {
        Record("display " + std::to_string(static_cast<int>(d)) + " " + text);
    }
    // The text is recorded before it goes back to the form, so calls the form makes in response
    // land after it in the list. The edit re-enters the form in the middle of its own update, and
    // the form has to tell it from typing by the user.
    void ShowField(Field f, const std::string& text) override {
        Record("field " + std::to_string(static_cast<int>(f)) + " " + text);
        if (form)
            form->FieldEdited(f, text);
    }
    void ShowRounding(const std::string& text) override { Record("rounding " + text); }
    void ShowKey(const std::string& text) override { Record("key " + text); }
    void ShowTwoPointKeySetAside(const std::string& hint) override { Record("aside " + hint); }
    void ShowError(const std::string& text) override { Record("error " + text); }
    void ShowMessage(const std::string& text) override { Record("message " + text); }
    bool Confirm(const std::string& question) override {
        Record("confirm " + question);
        return confirm;
    }
    std::vector<std::string> ChooseFiles(const std::string& title) override {
        chooserTitles.push_back(title);
        Record("choose");
        if (choices.empty())
            return {};
        // The answer is moved out before its slot is erased, so the next dialog gets the next
        // prepared list.
        std::vector<std::string> chosen = std::move(choices.front());
        choices.erase(choices.begin());
        return chosen;
    }
    bool OpenLink(const std::string& link) override {
        Record("link " + link);
        return linksWork;
    }
    void ProgressStarted(std::size_t count) override {
        Record("progress " + std::to_string(count));
        if (onProgressStarted)
            onProgressStarted();
    }
    void ProgressAt(std::size_t position) override {
        Record("at " + std::to_string(position));
        if (onProgressAt)
            onProgressAt();
    }
    void CancelDisabled() override {
        Record("cancel disabled");
        if (onCancelDisabled)
            onCancelDisabled();
    }
    void RunEnded() override { Record("run ended"); }
    void ProgressEnded() override { Record("progress ended"); }
    // This is the one call a run may make from its own thread, so it is not passed to Record,
    // which would count it as a call off the window's thread. The inner braces release the lock
    // before the wake-up, so the woken thread need not wait for it again.
    void Post(std::function<void()> event) override {
        {
            std::lock_guard lock(postedLock_);
            posted_.push_back(std::move(event));
        }
        postedWake_.notify_one();
    }
    // The plan is copied so that a test can look into it after the call has returned. The answer
    // tells the form whether to go on and convert the files just previewed.
    bool ShowPreview(const PreviewPlan& plan, const std::string& note) override {
        Record("preview");
        previewSvg = plan.Svg();
        previewNote = note;
        previewPlan = plan;
        return convertFromPreview;
    }
    void CloseWindow() override { Record("close"); }

    // The calls that start with `prefix`, in order, and all the others.
    std::vector<std::string> Only(const std::string& prefix) const {
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a test for a prefix. A trailing space in the prefix matters: "at " finds the progress
        // steps, and "display 1 " does not also find "display 10 ".
        std::vector<std::string> found;
        for (const std::string& call : calls)
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }
    std::vector<std::string> Without(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : calls)
            if (call.rfind(prefix, 0) != 0)
                found.push_back(call);
        return found;
    }

    // Runs the posted events in order, waiting for each, until the form's run has ended.
    void RunUntilEnded(const MainForm& form) {
        // Running is asked again before each event, because the event that ends the run is itself
        // one of those posted. Events still queued after it stay there for a later call.
        while (form.Running()) {
            std::function<void()> event;
            {
                std::unique_lock lock(postedLock_);
                // The predicate covers an event posted before the wait began as well as a wake-up
                // without cause. The limit applies to each wait anew, so a long run passes as long
                // as it keeps posting, while a stuck one fails instead of hanging the test.
                if (!postedWake_.wait_for(lock, std::chrono::minutes(1),
                                          [this] { return !posted_.empty(); })) {
                    ADD_FAILURE() << "the run posted nothing for a minute";
                    return;
                }
                // The event is taken out under the lock but run after it is released. The run's
                // thread can then go on posting, and an event that itself posts does not block on
                // a mutex its own thread already holds.
                event = std::move(posted_.front());
                posted_.pop_front();
            }
            event();
        }
    }

  private:
    // Guards posted_ alone, the queue that the run's thread fills and the window's thread empties.
    std::mutex postedLock_;
    std::condition_variable postedWake_;
    std::deque<std::function<void()>> posted_;
};

// Gives each test a new form with '.' as the decimal separator and a journal in a folder of its
// own, so neither typed fields nor recorded runs pass from one test to the next.
class FormTest : public ::testing::Test {
  protected:
    FormTest() : journal_((dir_.Path() / "journal").string()), form_(view_, '.', journal_) {
        view_.form = &form_;
    }

    void Type(Field field, const std::string& text) { form_.FieldEdited(field, text); }

    // The order of these members matters. The journal's path is built from the folder, and the
    // form is given the view and the journal, so it comes last. Destruction runs the other way:
    // the form goes first, while all it was given still exists.
    TempDir dir_;
    RecordingView view_;
    Journal journal_;
    MainForm form_;
};

// Builds the text that ShowDisplay records. With an empty text it ends in a space and so serves as
// a prefix for the calls on that one display.
std::string D(Display d, const std::string& text) {
    return "display " + std::to_string(static_cast<int>(d)) + " " + text;
}

std::string F(Field f, const std::string& text) {
    return "field " + std::to_string(static_cast<int>(f)) + " " + text;
}

constexpr const char* kSetAside =
    "Действует ключ по общим точкам; ввод в поле вернёт ключ по двум точкам";

// A fitted key as the dialog of common points hands it over; no rotation for an affine key.
FitResult FittedKey(const AffineKey& key, std::optional<double> rotation) {
    // The rotation keeps its default for an affine key, and the model is what tells the form that
    // there is none to show.
    FitResult fit;
    fit.model = rotation ? FitModel::Rigid : FitModel::Affine;
    fit.key = key;
    if (rotation)
        fit.rotation = *rotation;
    return fit;
}

}  // namespace

TEST_F(FormTest, TheWorkedExampleShowsEachChangedValueOnce) {
    // Conditional (0,0)->(3,4), reduced (10,10)->(10,20).
    Type(Field::ConditionalSightingX, "3");
    // The direction from station to sighting is now atan2(4, 3) = 53.13°. The reduced side will
    // point straight up, at 90°, which makes the rotation 90 - 53.13 = 36.87°.
    Type(Field::ConditionalSightingY, "4");
    Type(Field::ReducedStationX, "10");
    Type(Field::ReducedStationY, "10");
    Type(Field::ReducedSightingX, "10");
    // The reduced sighting's Y still counts as 0 here, so that side points straight down, at 270°,
    // and the rotation is 270 - 53.13 = 216.87°. Clearing the record leaves just what the last
    // keystroke changes.
    view_.calls.clear();
    // Before this keystroke the rotation was 216° 52′ 11.63″: its minutes stay as they are.
    Type(Field::ReducedSightingY, "20");
    EXPECT_EQ(view_.calls, (std::vector<std::string>{
                               F(Field::ReducedAngle, "90"),
                               D(Display::ReducedDegrees, "89"),
                               D(Display::ReducedMinutes, "59"),
                               D(Display::ReducedSeconds, "59.79"),
                               F(Field::Rotation, "36.87"),
                               D(Display::RotationDegrees, "36"),
                               D(Display::RotationSeconds, "11.43"),
                           }));
    EXPECT_EQ(form_.Fields()[static_cast<std::size_t>(Field::ReducedAngle)], "90");
    // The field shows the rotation rounded to two digits, while the parameters carry it in full,
    // so a run does not lose precision to what is displayed.
    EXPECT_NEAR(form_.Parameters().rotation, 36.86984035, 1e-8);
    EXPECT_EQ(form_.Parameters().reduced.sighting, (MapPoint{10, 20, 0}));
    // The conditional angle was shown when its points were typed.
    Type(Field::ConditionalSightingY, "4");
    EXPECT_TRUE(view_.Only("error").empty());
}

TEST_F(FormTest, ARejectedTextShowsWhatCameBeforeItThenTheError) {
    Type(Field::ConditionalSightingX, "3");
    form_.FieldEdited(Field::ReducedStationX, "1x");
    // The reduced station is read after the conditional angle is shown.
    view_.calls.clear();
    // The conditional angle of (3,4) is complete before the bad text is read, so its four displays
    // are refreshed and the error comes last. Nothing of the reduced side follows it.
    Type(Field::ConditionalSightingY, "4");
    EXPECT_EQ(view_.calls, (std::vector<std::string>{
                               D(Display::ConditionalAngle, "53.13"),
                               D(Display::ConditionalDegrees, "53"),
                               D(Display::ConditionalMinutes, "7"),
                               D(Display::ConditionalSeconds, "48.37"),
                               "error '1x' is not a valid floating point value.",
                           }));
    // Texts the conditional X and Y must not be empty; the others count as 0.
    view_.calls.clear();
    // Of these two empty texts the first raises no error, because a reduced coordinate left empty
    // counts as 0. The single error expected below therefore belongs to the conditional station.
    Type(Field::ReducedStationX, "");
    Type(Field::ConditionalStationX, "");
    EXPECT_EQ(view_.Only("error"),
              std::vector<std::string>{"error '' is not a valid floating point value."});
}

TEST_F(FormTest, TheSeparatorIsTheOneTheViewHandsOver) {
    Type(Field::ConditionalSightingX, "3");
    Type(Field::ConditionalSightingY, "4");
    form_.SetSeparator(',');
    view_.calls.clear();
    Type(Field::ConditionalSightingY, "4,5");
    // atan2(4.5, 3) is 56.31°, written with a comma: the separator governs both how texts are read
    // and how values are shown.
    EXPECT_EQ(view_.Only("display 0"),
              std::vector<std::string>{D(Display::ConditionalAngle, "56,31")});
    Type(Field::ConditionalSightingY, "4.5");
    EXPECT_EQ(view_.Only("error"),
              std::vector<std::string>{"error '4.5' is not a valid floating point value."});
}

TEST_F(FormTest, TypedAnglesStayAsTyped) {
    Type(Field::ReducedAngle, "30");
    Type(Field::Rotation, "12.5");  // not computed: the reduced angle is not 0
    // With the conditional angle at 0 the rotation follows the reduced angle, 30 - 0 = 30, and
    // replaces the 12.5 just typed. Once the reduced angle is 0 again, a typed rotation is kept.
    EXPECT_EQ(form_.Fields()[static_cast<std::size_t>(Field::ReducedAngle)], "30");
    EXPECT_EQ(form_.Fields()[static_cast<std::size_t>(Field::Rotation)], "30");
    EXPECT_EQ(form_.Parameters().rotation, 30);
    Type(Field::ReducedAngle, "0");
    Type(Field::Rotation, "12.5");
    EXPECT_EQ(form_.Parameters().rotation, 12.5);
    EXPECT_TRUE(view_.Only("error").empty());
}

TEST_F(FormTest, RoundingItemsPutTheirDigitsIntoTheRoundingField) {
    ASSERT_EQ(RoundingItems(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
    form_.RoundingItemChosen(3);
    form_.RoundingItemChosen(3);
    form_.RoundingItemChosen(9);
    // Three choices give one call: the second 3 changes nothing, and 9 lies beyond the six items
    // and is ignored.
    EXPECT_EQ(view_.calls, std::vector<std::string>{"rounding 3"});
    EXPECT_EQ(form_.Rounding(), "3");
    // The text is kept exactly as typed, comma included, although the form's separator is '.'
    // here.
    form_.RoundingEdited("2,6");
    EXPECT_EQ(form_.Rounding(), "2,6");
}

TEST_F(FormTest, ARunShowsItsProgressAndItsClosingMessageAndCanBeUndone) {
    Type(Field::ReducedStationX, "1000");
    form_.RoundingItemChosen(1);
    const std::string a = dir_.Write("A.TAB", "  (1.25,2) (0,0) Label \"a\"\n");
    const std::string missing = (dir_.Path() / "gone.TAB").string();
    view_.choices = {{a, missing}};
    view_.calls.clear();
    // Both paths are counted in "progress 2", the absent one too. It is skipped with a reason and
    // does not stop the other file from being converted.
    form_.ConvertClicked();
    view_.RunUntilEnded(form_);
    // "Отмена" is disabled once the files are being replaced.
    EXPECT_EQ(view_.Without("at "),
              (std::vector<std::string>{
                  "choose", "progress 2", "cancel disabled", "run ended",
                  "message Операция преобразования успешно выполнена для 1 фйлов\n\n"
                  "Не преобразованы:\n" +
                      missing + " — пропущен: файл не существует",
                  "progress ended"}));
    // How many steps arrive depends on how the two threads interleave, so they are left out of the
    // list above and just the last one is checked for its value.
    ASSERT_FALSE(view_.Only("at ").empty());
    EXPECT_EQ(view_.Only("at ").back(), "at 2");
    // 1.25 + 1000 = 1001.25 is exact in binary and lies halfway between two one-digit values, so
    // it is written with the even digit, 1001.2. The pair in the second brackets stays as it was,
    // and the line now ends in \r\n.
    EXPECT_EQ(TempDir::Read(a), "  (1001.2,2) (0,0) Label \"a\"\r\n");

    // The run was recorded with the window's words, and is undone once confirmed.
    view_.calls.clear();
    view_.confirm = false;
    // With the answer no, the question is the one call made, and the run stays in the journal for
    // the next attempt.
    form_.UndoClicked();
    ASSERT_EQ(view_.calls.size(), 1u);
    EXPECT_NE(view_.calls[0].find("Ключ: станция 0,0 -> 1000,0; знаков 1\nФайлов: 1"),
              std::string::npos)
        << view_.calls[0];
    view_.confirm = true;
    form_.UndoClicked();
    EXPECT_EQ(view_.calls.back(), "message Восстановлено файлов: 1 из 1.");
    // The undo brings back the old contents to the byte, the lone \n included, and takes the run
    // off the list, so a third attempt finds nothing to undo.
    EXPECT_EQ(TempDir::Read(a), "  (1.25,2) (0,0) Label \"a\"\n");
    form_.UndoClicked();
    EXPECT_EQ(view_.calls.back(), "message Нет преобразований для отмены.");
}

TEST_F(FormTest, AFailedRunChangesNoFileAndLeavesTheProgressWindowUp) {
    const std::string a = dir_.Write("A.TAB", "  (1,2) (0,0)\n");
    // The first file is good and the second fails on its second line. That the first stays
    // untouched as well shows that every file is worked out before one is replaced.
    const std::string b = dir_.Write("B.TAB", "  (1,2) (0,0)\n  (1.2.3,4) (0,0)\n");
    Type(Field::ReducedStationX, "1000");
    view_.calls.clear();
    form_.ConvertFiles({a, b});
    view_.RunUntilEnded(form_);
    ASSERT_FALSE(view_.calls.empty());
    // A message that ends in ')' gets no full stop.
    EXPECT_EQ(view_.calls.back(),
              "error '1.2.3' is not a valid floating point value (" + b + ", line 2)");
    EXPECT_TRUE(view_.Only("progress ended").empty());
    EXPECT_EQ(TempDir::Read(a), "  (1,2) (0,0)\n");
    // A run that fails while reading leaves no entry, so the undo command never offers something
    // that did not happen.
    EXPECT_TRUE(journal_.Runs().empty());

    // A journal that cannot be written stops the run before any file is replaced.
    Journal unwritable(dir_.Write("not-a-folder", ""));
    // The journal's folder is here the path of an ordinary file, so nothing can be created beneath
    // it. A form and view of their own keep the fixture's journal out of this, and the view sends
    // no fields back because its form is not set.
    RecordingView view;
    MainForm form(view, '.', unwritable);
    form.FieldEdited(Field::ReducedStationX, "1000");
    form.ConvertFiles({a});
    view.RunUntilEnded(form);
    EXPECT_EQ(TempDir::Read(a), "  (1,2) (0,0)\n");
    ASSERT_FALSE(view.calls.empty());
    // Just the beginning is compared, since the rest carries the reason and differs between
    // systems.
    EXPECT_EQ(view.calls.back().rfind("error Cannot write the undo journal: ", 0), 0u)
        << view.calls.back();

    // A cancelled file dialog does nothing at all.
    view_.calls.clear();
    form_.ConvertClicked();
    EXPECT_EQ(view_.calls, std::vector<std::string>{"choose"});
}

TEST_F(FormTest, ARunWorksOnAThreadOfItsOwnAndTheViewHearsOfItOnItsOwnThread) {
    Type(Field::ReducedStationX, "1000");
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i)
        paths.push_back(dir_.Write("T" + std::to_string(i) + ".TAB", "  (1,2) (0,0)\n"));
    view_.calls.clear();
    // The run may well have finished its work when this returns. It still counts as running,
    // because its end is one of the posted events and none is run before RunUntilEnded, so the
    // checks below do not depend on timing.
    form_.ConvertFiles(paths);
    // Back before the run's end is shown: the window's events have not been run yet.
    EXPECT_TRUE(form_.Running());
    EXPECT_EQ(view_.calls, std::vector<std::string>{"progress 200"});

    // Meanwhile the commands that start a run, undo one or close the window do nothing.
    view_.choices = {{paths[0]}};
    // The form turns this down before it opens the file dialog, so the prepared answer is not used
    // up. It is what the last ConvertClicked of this test receives.
    form_.ConvertClicked();
    form_.ConvertFiles({paths[0]});
    form_.PreviewClicked();
    form_.UndoClicked();
    form_.ExitClicked();
    EXPECT_EQ(view_.calls, std::vector<std::string>{"progress 200"});

    view_.RunUntilEnded(form_);
    EXPECT_EQ(view_.callsOffThread, 0);
    const std::vector<std::string> at = view_.Only("at ");
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(at.back(), "at 200");
    // The number follows the three characters "at ". Positions may be skipped when events are
    // merged, but they must neither repeat nor go back.
    for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_LT(std::stoi(at[i - 1].substr(3)), std::stoi(at[i].substr(3)));
    EXPECT_EQ(view_.calls.back(), "progress ended");
    EXPECT_EQ(TempDir::Read(paths[199]), "  (1001,2) (0,0)\r\n");
    EXPECT_EQ(journal_.Runs().size(), 1u);
    // The next run is taken.
    form_.ConvertClicked();
    EXPECT_TRUE(form_.Running());
    view_.RunUntilEnded(form_);
    // The same file is converted a second time, so the shift adds up: 1 + 1000 + 1000 = 2001.
    EXPECT_EQ(TempDir::Read(paths[0]), "  (2001,2) (0,0)\r\n");
}

TEST_F(FormTest, CancelBeforeTheFilesAreReplacedChangesNothingAndRecordsNothing) {
    Type(Field::ReducedStationX, "1000");
    const std::string a = dir_.Write("A.TAB", "  (1,2) (0,0)\n");
    const std::string b = dir_.Write("B.TAB", "  (3,4) (0,0)\n");
    // Pressed as soon as the progress window is up, before the run's thread has begun.
    view_.onProgressStarted = [this] { form_.CancelClicked(); };
    view_.calls.clear();
    form_.ConvertFiles({a, b});
    view_.RunUntilEnded(form_);
    // A cancelled run goes through the same closing steps as a finished one, with "cancel
    // disabled" included, and differs in its message. Unlike a failed run it also takes the
    // progress window down.
    EXPECT_EQ(view_.Without("at "),
              (std::vector<std::string>{"progress 2", "cancel disabled", "run ended",
                                        "message Преобразование отменено, файлы не изменены",
                                        "progress ended"}));
    EXPECT_EQ(TempDir::Read(a), "  (1,2) (0,0)\n");
    EXPECT_EQ(TempDir::Read(b), "  (3,4) (0,0)\n");
    EXPECT_TRUE(journal_.Runs().empty());
    // "Отмена" with no run does nothing.
    form_.CancelClicked();
    // The last call is still the one from the run's end, so this press neither showed a message
    // nor reached the view in another way.
    EXPECT_EQ(view_.calls.back(), "progress ended");
}

TEST_F(FormTest, CancelOnceTheFilesAreBeingReplacedLetsTheRunFinish) {
    Type(Field::ReducedStationX, "1000");
    const std::string a = dir_.Write("A.TAB", "  (1,2) (0,0)\n");
    // The button is disabled only once the run is past its last chance to be called off; a press
    // that comes then anyway changes nothing.
    view_.onCancelDisabled = [this] { form_.CancelClicked(); };
    view_.calls.clear();
    form_.ConvertFiles({a});
    view_.RunUntilEnded(form_);
    // The press made inside this very call does not cause a second one.
    EXPECT_EQ(view_.Only("cancel disabled").size(), 1u);
    EXPECT_EQ(
        view_.Only("message"),
        std::vector<std::string>{"message Операция преобразования успешно выполнена для 1 фйлов"});
    EXPECT_EQ(TempDir::Read(a), "  (1001,2) (0,0)\r\n");
    EXPECT_EQ(journal_.Runs().size(), 1u);
}

TEST_F(FormTest, ThePreviewConvertsOnlyWhenAskedTo) {
    const std::string a = dir_.Write("A.TAB", "  (1,2) (0,0)\n  (5,2) (1,0)\n");
    // The contents would pass for a control point, but the file is judged by its name and left out
    // of the drawing.
    const std::string txt = dir_.Write("plan.txt", "  (1,2) (0,0)\n");
    Type(Field::ReducedStationX, "1000");
    view_.choices = {{a, txt}};
    form_.PreviewClicked();
    EXPECT_NE(view_.previewSvg.find("<svg"), std::string::npos);
    EXPECT_EQ(view_.previewNote,
              "Не показаны (их преобразование пропустит):\n" + txt +
                  " — по имени не таблица .TAB, не файл привязки, не .aux.xml и не GeoTIFF");
    EXPECT_EQ(TempDir::Read(a), "  (1,2) (0,0)\n  (5,2) (1,0)\n");

    // One answer is prepared for the dialog. The run that follows the preview has to take the
    // files already chosen, since asking again would yield an empty list and convert nothing.
    view_.convertFromPreview = true;
    view_.choices = {{a}};
    form_.PreviewClicked();
    view_.RunUntilEnded(form_);
    EXPECT_EQ(TempDir::Read(a), "  (1001,2) (0,0)\r\n  (1005,2) (1,0)\r\n");
}

// A GeoTIFF's georeferencing kept in memory, as the window's access to GDAL would read and write
// it; how many times the access was asked for.
struct MemoryGeoTiff : GeoTiffAccess {
    // There is one text for all paths, so this serves a test with a single GeoTIFF. What Write
    // stores is what the next Read returns, which is how the undo can be observed.
    std::string held = "<PAMDataset>\n  <GeoTransform>100, 1, 0, 200, 0, -1</GeoTransform>\n"
                       "</PAMDataset>\n";
    std::string Read(const std::string&) override { return held; }
    // Returns the text as it is, as if storing it changed nothing in its form, so a read after a
    // write gives exactly what was written.
    std::string AsWritten(const std::string& text) override { return text; }
    void Write(const std::string&, const std::string& text) override { held = text; }
};

TEST_F(FormTest, GeoTiffsAreDrawnConvertedAndUndoneThroughTheAccessGivenAndSkippedWithoutIt) {
    const std::string tif = dir_.Write("scan.tif", "II*");
    Type(Field::ReducedStationX, "1000");
    // Without an access, as in a program that cannot reach GDAL: skipped with the reason.
    view_.choices = {{tif}};
    form_.PreviewClicked();
    EXPECT_EQ(view_.previewNote, "Не показаны (их преобразование пропустит):\n" + tif +
                                     " — GeoTIFF эта программа не меняет: она собрана без GDAL");

    MemoryGeoTiff geoTiff;
    int asked = 0;
    // The form gets a function rather than the access itself, so that it can ask for it late. The
    // pointer handed out does not pass ownership: the object belongs to this test and has to last
    // through the run and the undo below.
    form_.SetGeoTiffs([&]() -> GeoTiffAccess* {
        ++asked;
        return &geoTiff;
    });
    const std::string a = dir_.Write("A.TAB", "  (1,2) (0,0)\n");
    view_.choices = {{a}};
    form_.PreviewClicked();
    EXPECT_EQ(asked, 0) << "GDAL is reached only for a GeoTIFF";
    view_.choices = {{tif}};
    form_.PreviewClicked();
    EXPECT_EQ(view_.previewNote, "");
    ASSERT_EQ(view_.previewPlan.files.size(), 1u);
    EXPECT_EQ(view_.previewPlan.files[0].moved.geoTransforms, 1u);

    view_.choices = {{tif}};
    form_.ConvertClicked();
    view_.RunUntilEnded(form_);
    // The key adds 1000 in X, so the first number of the transform, the X of its origin, goes from
    // 100 to 1100. The pixel sizes and the Y origin stay. The .tif itself is never parsed here, as
    // its georeferencing comes from the access.
    EXPECT_EQ(geoTiff.held,
              "<PAMDataset>\n  <GeoTransform>1100, 1, 0, 200, 0, -1</GeoTransform>\n"
              "</PAMDataset>\n");
    view_.confirm = true;
    form_.UndoClicked();
    EXPECT_EQ(view_.calls.back(), "message Восстановлено файлов: 1 из 1.");
    EXPECT_EQ(geoTiff.held,
              "<PAMDataset>\n  <GeoTransform>100, 1, 0, 200, 0, -1</GeoTransform>\n"
              "</PAMDataset>\n");
}

TEST_F(FormTest, AFittedKeyHoldsUntilTheUserTypesAField) {
    form_.ApplyFittedKey(FittedKey(AffineKey{0, -1, 1000, 1, 0, 2000}, 90),
                         "по общим точкам: жёсткая, N = 3");
    // The minutes and seconds of an even 90° are absent from the list because they are no
    // different from before.
    EXPECT_EQ(view_.calls, (std::vector<std::string>{
                               "key Ключ по общим точкам: жёсткая, N = 3",
                               "aside " + std::string(kSetAside),
                               F(Field::Rotation, "90"),
                               D(Display::RotationDegrees, "90"),
                           }));
    // The rotation just shown came back to the form through the view as an edit. The key is still
    // active, so the form did not take that echo for typing.
    EXPECT_TRUE(form_.FittedKeyActive());
    const std::string a = dir_.Write("A.TAB", "  (150,250) (0,0)\n");
    form_.ConvertFiles({a});
    view_.RunUntilEnded(form_);
    // The key {0, -1, 1000, 1, 0, 2000} gives x = 0*150 - 1*250 + 1000 = 750 and y = 1*150 + 0*250
    // + 2000 = 2150.
    EXPECT_EQ(TempDir::Read(a), "  (750,2150) (0,0)\r\n");

    // A recalculation that writes an angle field is no typing.
    Type(Field::ReducedStationX, "10");
    EXPECT_FALSE(form_.FittedKeyActive());
    EXPECT_EQ(view_.Only("key").back(), "key Ключ по двум точкам");
    EXPECT_EQ(form_.KeyText(), "Ключ по двум точкам");
}

// While a fitted key is active the rotation's row shows its rotation, and the rest of the
// two-point key is set aside. Typing into any field brings the two-point texts back, the
// rotation's field as it was, so that the two-point key is the one it was before.
TEST_F(FormTest, TheRotationRowShowsTheActiveKeyAndTheTwoPointInputComesBack) {
    // A row is the rotation's field followed by its degrees, minutes and seconds. For -0.5 the
    // degrees are 0 and cannot carry the sign, so the minutes do: "-0.5 0 -30 0". In the last case
    // the user types into the rotation itself, and there the new 7 must win over the 5 that was
    // set aside.
    const struct {
        const char* name;
        std::vector<std::pair<Field, const char*>> typed;
        std::optional<double> fitted;  // the fitted key's rotation; none for an affine key
        const char* fittedRow;         // the rotation's field, degrees, minutes, seconds
        Field edited;
        const char* editedText;
        const char* rowAfter;
        double rotationAfter;
    } cases[] = {
        {"rotation computed from the points",
         {{Field::ConditionalSightingX, "3"},
          {Field::ConditionalSightingY, "4"},
          {Field::ReducedStationX, "10"},
          {Field::ReducedStationY, "10"},
          {Field::ReducedSightingX, "10"},
          {Field::ReducedSightingY, "20"}},
         12.5, "12.5 12 30 0", Field::ConditionalStationX, "0", "36.87 36 52 11.43",
         36.86984035006451},
        {"rotation typed", {{Field::Rotation, "5"}}, 12.5, "12.5 12 30 0",
         Field::ConditionalStationX, "0", "5 5 0 0", 5},
        {"affine key", {{Field::Rotation, "5"}}, std::nullopt, "— — — —", Field::ReducedStationX,
         "0", "5 5 0 0", 5},
        {"rotation typed over the fitted one", {{Field::Rotation, "5"}}, -0.5, "-0.5 0 -30 0",
         Field::Rotation, "7", "7 7 0 0", 7},
    };
    for (const auto& c : cases) {
        RecordingView view;
        // Fields and the active key live on in a form, so each case starts with a new one. The
        // journal can be shared because no run is made here.
        MainForm form(view, '.', journal_);
        view.form = &form;
        for (const auto& [field, text] : c.typed)
            form.FieldEdited(field, text);
        // The field's text is read from the form, but the three parts are known only from what the
        // view was shown, so the last call for each counts. A part that was never shown is taken
        // as "0".
        const auto row = [&] {
            std::string shown = form.Fields()[static_cast<std::size_t>(Field::Rotation)];
            for (const Display d :
                 {Display::RotationDegrees, Display::RotationMinutes, Display::RotationSeconds}) {
                std::string last = "0";
                for (const std::string& call : view.Only(D(d, "")))
                    last = call.substr(D(d, "").size());
                shown += " " + last;
            }
            return shown;
        };
        const std::string before = row();

        form.ApplyFittedKey(FittedKey(AffineKey{1, 0, 5, 0, 1, 5}, c.fitted),
                            "по общим точкам: жёсткая, N = 3, СКО = 0");
        EXPECT_EQ(row(), c.fittedRow) << c.name;
        EXPECT_EQ(view.Only("aside").back(), "aside " + std::string(kSetAside)) << c.name;
        EXPECT_TRUE(form.FittedKeyActive()) << c.name;
        // A second key applied over the first keeps the two-point texts from before both.
        form.ApplyFittedKey(FittedKey(AffineKey{1, 0, 5, 0, 1, 5}, c.fitted),
                            "по общим точкам: жёсткая, N = 3, СКО = 0");
        EXPECT_TRUE(view.Only("error").empty()) << c.name;

        // In the first three cases the typed "0" leaves the points where they were, so the old
        // rotation must return by itself and not as a result of the edit.
        form.FieldEdited(c.edited, c.editedText);
        EXPECT_FALSE(form.FittedKeyActive()) << c.name;
        // An empty hint is how the view learns that the two-point fields are in use again.
        EXPECT_EQ(view.Only("aside").back(), "aside ") << c.name;
        EXPECT_EQ(form.KeyText(), "Ключ по двум точкам") << c.name;
        EXPECT_EQ(row(), c.rowAfter) << c.name << " (before: " << before << ")";
        // The tolerance is far finer than the two digits of the field. In the first case the
        // rotation therefore has to be computed from the points again, as reading back "36.87"
        // would fail.
        EXPECT_NEAR(form.Parameters().rotation, c.rotationAfter, 1e-12) << c.name;
        EXPECT_TRUE(view.Only("error").empty()) << c.name;
    }
}

// The run and the preview each ask for files under a title of their own.
TEST_F(FormTest, TheRunAndThePreviewAskForFilesUnderTitlesOfTheirOwn) {
    // No answers are prepared, so both dialogs count as cancelled and nothing but the titles is
    // left to check.
    form_.ConvertClicked();
    form_.PreviewClicked();
    EXPECT_EQ(view_.chooserTitles, (std::vector<std::string>{"Выбор растрового изображения",
                                                             "Выбор файлов для просмотра"}));
}

TEST_F(FormTest, ThePreviewDrawsWithTheActiveKeyAsTheRunConvertsWithIt) {
    const std::string a = dir_.Write("A.TAB", "  (150,250) (0,0)\n");
    const std::string w = dir_.Write("A.tfw", "1\n0\n0\n-1\n150\n250\n");
    const struct {
        bool fitted;
        double x, y;   // where the run puts (150, 250)
        int stations;  // in the picture, the legend's own included
    } cases[] = {
        {false, 1150, 250, 3},  // the two-point key typed: +1000 in X
        {true, 750, 2150, 1},   // the fitted key applied since: no station to draw
    };
    // Typed once, before the loop. The second case applies the fitted key on top of it, so the
    // order of the cases matters.
    Type(Field::ReducedStationX, "1000");
    for (const auto& c : cases) {
        if (c.fitted)
            form_.ApplyFittedKey(FittedKey(AffineKey{0, -1, 1000, 1, 0, 2000}, 90),
                                 "по общим точкам: жёсткая");
        view_.choices = {{a, w}};
        // The view declines to convert, so the files keep (150, 250) and both cases start from the
        // same point.
        form_.PreviewClicked();
        const PreviewPlan& plan = view_.previewPlan;
        ASSERT_EQ(plan.files.size(), 2u);
        for (const PreviewFile& file : plan.files) {
            ASSERT_EQ(file.after.size(), 1u) << file.path;
            EXPECT_EQ(file.after[0].x, c.x) << file.path << (c.fitted ? " fitted" : "");
            EXPECT_EQ(file.after[0].y, c.y) << file.path << (c.fitted ? " fitted" : "");
        }
        std::size_t stations = 0;
        // Each search resumes one character after the last match, so every station in the picture
        // is counted once.
        for (std::size_t at = 0; (at = view_.previewSvg.find("class=\"station\"", at)) !=
                                 std::string::npos;
             ++at)
            ++stations;
        // The two-point key draws its two stations besides the one in the legend. A fitted key has
        // no stations, which leaves the legend's.
        EXPECT_EQ(stations, static_cast<std::size_t>(c.stations));
    }
    // What was drawn is what the run then writes.
    form_.ConvertFiles({a, w});
    view_.RunUntilEnded(form_);
    EXPECT_EQ(TempDir::Read(a), "  (750,2150) (0,0)\r\n");
    // The first four lines are the pixel's steps, which the key turns without shifting: (1, 0)
    // becomes (0, 1) and (0, -1) becomes (1, 0). The last two lines are a point and move like the
    // one in the table. Unlike the table, this file keeps its plain \n line ends.
    EXPECT_EQ(TempDir::Read(w), "0\n1\n1\n0\n750\n2150\n");
}

TEST_F(FormTest, TheStatusBarOpensThePageOrTheMailByXAlone) {
    const struct {
        int x;
        StatusPanel panel;
    } cases[] = {{50, StatusPanel::WebPage}, {1, StatusPanel::WebPage}, {99, StatusPanel::WebPage},
                 {150, StatusPanel::Mail},   {103, StatusPanel::Mail},  {201, StatusPanel::Mail},
                 {0, StatusPanel::None},     {100, StatusPanel::None},  {101, StatusPanel::None},
                 {102, StatusPanel::None},   {202, StatusPanel::None},  {230, StatusPanel::None}};
    // The values sit on both sides of each border: the page answers at 1 and 99, the mail at 103
    // and 201, and the positions 0, 100 to 102 and 202 belong to neither.
    for (const auto& c : cases)
        EXPECT_EQ(StatusPanelAt(c.x), c.panel) << c.x;

    form_.StatusBarClicked(50);
    form_.StatusBarClicked(150);
    form_.StatusBarClicked(101);
    EXPECT_EQ(view_.calls, (std::vector<std::string>{"link " + WebPage(), "link " + MailLink()}));
    EXPECT_EQ(MailLink(),
              "mailto:" + MailAddress() + "?subject=Re: Korvelin&body=   Добрый день, Admin !%0d");

    // The link is tried and recorded before its failure is reported. A mail that cannot be opened
    // gives a plain message, a page that cannot be opened gives an error.
    view_.linksWork = false;
    view_.calls.clear();
    form_.StatusBarClicked(150);
    form_.StatusBarClicked(50);
    EXPECT_EQ(view_.calls,
              (std::vector<std::string>{"link " + MailLink(), "message Auto method failed.",
                                        "link " + WebPage(),
                                        "error Cannot open the web page " + WebPage() + "."}));
}

TEST(FormTexts, HostOfAWebAddress) {
    // The scheme, user, port and path fall away and the case is lowered. An address without a
    // scheme is taken to begin with its host, and an empty one gives an empty host rather than an
    // error.
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.org", "example.org"},
        {"https://Example.ORG/tools/?a=b", "example.org"},
        {"http://user@host.example:8080/x", "host.example"},
        {"example.org", "example.org"},
        {"", ""},
    };
    for (const auto& [address, host] : cases)
        EXPECT_EQ(HostOf(address), host) << address;
}

TEST(FormTexts, TheClosingMessageNamesWhatWasLeftAndWhatWasMoved) {
    // Builds a result by hand, so the message can be checked for outcomes that are hard to bring
    // about on a real disk, such as a file without the right to write.
    auto result = [](const char* path, FileOutcome outcome, SkipReason skip = SkipReason::None) {
        FileResult file;
        file.path = path;
        file.outcome = outcome;
        file.skip = skip;
        return file;
    };
    RunReport report;
    report.files.push_back(result("/d/A.TAB", FileOutcome::Rewritten));
    report.files.back().controlPoints = 4;
    report.files.push_back(result("/d/C.TAB", FileOutcome::Rewritten));
    report.files.push_back(result("/d/plan.txt", FileOutcome::Skipped, SkipReason::OtherKind));
    report.files.push_back(result("/d/R.TAB", FileOutcome::NotWritable));
    report.files.back().reason = "Permission denied";
    // Two tables were rewritten, but the count is 1: the one with no control points is not counted
    // as a success and is named in a section of its own at the end.
    EXPECT_EQ(ClosingMessage(report),
              "Операция преобразования успешно выполнена для 1 фйлов\n\n"
              "Не преобразованы:\n"
              "/d/plan.txt — пропущен: по имени не таблица .TAB, не файл привязки, не .aux.xml и не GeoTIFF\n"
              "/d/R.TAB — нет права на запись: Permission denied\n\n"
              "Не найдено ни одной строки с контрольной точкой:\n"
              "/d/C.TAB");

    // The message above had no section on what was moved, as control points were all there was. A
    // moved world file brings that section in, and the table with its 4 points is then listed
    // there too.
    report.files.push_back(result("/d/A.tfw", FileOutcome::Rewritten));
    report.files.back().moved.worldFile = true;
    EXPECT_NE(ClosingMessage(report).find("\n\nПеренесено:\n/d/A.TAB — 4 control points\n"
                                          "/d/A.tfw — world file\n\n"),
              std::string::npos)
        << ClosingMessage(report);
}

TEST(FormTexts, ErrorTextsEndInAFullStop) {
    EXPECT_EQ(ErrorText(std::make_exception_ptr(std::runtime_error("'a' is not a valid floating "
                                                                   "point value"))),
              "'a' is not a valid floating point value.");
    EXPECT_EQ(ErrorText(std::make_exception_ptr(std::runtime_error("Done."))), "Done.");
    // An int is not a std::exception and has no text to show, so a fixed one stands in for it,
    // without a full stop.
    EXPECT_EQ(ErrorText(std::make_exception_ptr(42)), "Unknown error");
}

TEST_F(FormTest, InEnglishEveryMessageOfARunAndItsUndoIsEnglish) {
    form_.SetLanguage(Language::English);
    Type(Field::ReducedStationX, "1000");
    form_.RoundingItemChosen(1);
    const std::string a = dir_.Write("A.TAB", "  (1.25,2) (0,0) Label \"a\"\n");
    const std::string missing = (dir_.Path() / "gone.TAB").string();
    const std::string txt = dir_.Write("plan.txt", "  (1,2) (0,0)\n");

    view_.choices = {{a, txt}};
    form_.PreviewClicked();
    EXPECT_EQ(view_.chooserTitles, std::vector<std::string>{"Choose files to preview"});
    EXPECT_EQ(view_.previewNote, "Not shown (a conversion skips them):\n" + txt +
                                     " — by its name not a .TAB table, a world file, an "
                                     ".aux.xml file or a GeoTIFF");
    // The words inside the picture follow the language too, not just the note beside it.
    EXPECT_NE(view_.previewSvg.find(">before<"), std::string::npos);

    view_.choices = {{a, missing}};
    view_.calls.clear();
    form_.ConvertClicked();
    view_.RunUntilEnded(form_);
    EXPECT_EQ(view_.chooserTitles.back(), "Choose raster tables");
    EXPECT_EQ(view_.Only("message"),
              std::vector<std::string>{"message Conversion completed for 1 file(s)\n\n"
                                       "Not converted:\n" +
                                       missing + " — skipped: the file does not exist"});

    // The journal keeps the key in the words of the window that made the run.
    view_.calls.clear();
    view_.confirm = false;
    form_.UndoClicked();
    ASSERT_EQ(view_.calls.size(), 1u);
    EXPECT_EQ(view_.calls[0].rfind("confirm Undo the conversion of ", 0), 0u) << view_.calls[0];
    // The question is checked at its beginning and from its "?" on, which leaves the description
    // of the run between them open. The station moves from 0,0 to 1000,0 because just the reduced
    // X was typed.
    EXPECT_NE(view_.calls[0].find("?\nKey: station 0,0 -> 1000,0; digits 1\nFiles: 1"),
              std::string::npos)
        << view_.calls[0];
    view_.confirm = true;
    form_.UndoClicked();
    EXPECT_EQ(view_.calls.back(), "message Files restored: 1 of 1.");
    form_.UndoClicked();
    EXPECT_EQ(view_.calls.back(), "message No conversion to undo.");

    form_.AboutClicked();
    // The version is left out of the comparison, so a new one does not break the test.
    EXPECT_EQ(view_.calls.back().rfind("message TAB file transformation, version ", 0), 0u);
    EXPECT_EQ(CancelledMessage(Language::English), "Conversion cancelled, no file changed");
    EXPECT_EQ(MailLink(Language::English).find("Добрый"), std::string::npos);
}

TEST_F(FormTest, TheKeyLineIsWordedAgainWhenTheLanguageChanges) {
    form_.SetLanguage(Language::English);
    form_.SetLanguage(Language::English);  // no change, nothing shown again
    EXPECT_EQ(view_.calls, std::vector<std::string>{"key Two-point key"});
    // This passes the parts of the fit instead of a finished sentence, which lets the form word
    // the key's line anew in either language. The line names the model in the summary, similarity,
    // and not the one that FittedKey sets in the result.
    form_.ApplyFittedKey(FittedKey(AffineKey{0, -1, 1000, 1, 0, 2000}, 90),
                         FitSummary{FitModel::Similarity, 8, "0.0037"});
    form_.SetLanguage(Language::Russian);
    form_.SetLanguage(Language::English);
    EXPECT_EQ(view_.Only("key"),
              (std::vector<std::string>{
                  "key Two-point key",
                  "key Key from common points: similarity, N = 8, RMS = 0.0037",
                  "key Ключ по общим точкам: подобие, N = 8, СКО = 0.0037",
                  "key Key from common points: similarity, N = 8, RMS = 0.0037",
              }));
    // The hint of the fields set aside follows the language as the key's line does.
    const std::string englishAside =
        "aside The key from common points is in use; typing into a field brings back the "
        "two-point key";
    EXPECT_EQ(view_.Only("aside"),
              (std::vector<std::string>{englishAside, "aside " + std::string(kSetAside),
                                        englishAside}));
    Type(Field::ReducedStationX, "10");
    EXPECT_EQ(form_.KeyText(), "Two-point key");
    EXPECT_EQ(view_.Only("aside").back(), "aside ");
    // With the two-point key active again a change of language sets nothing aside.
    form_.SetLanguage(Language::Russian);
    EXPECT_EQ(view_.Only("aside").back(), "aside ");
}

namespace {

// A move between systems that knows no geodesy: every point 500000 east, and the table's system
// stated anew; the files it was asked for, recorded.
class EastwardMove : public SystemMove {
  public:
    class File : public FileMove {
      public:
        // Changes the points in place. Y is left alone, so any change in it would have to come
        // from the key.
        void Carry(std::span<PlanePoint> points) override {
            for (PlanePoint& p : points)
                p.x += 500000;
        }
        const std::string& Declaration() const override { return declaration_; }
        ImageSize Image() override { return {400, 300}; }
        double MaxError() const override { return 0.1; }

      private:
        std::string declaration_ = "CoordSys Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0";
    };
    // Ignores the kind and the contents of the file and gives every path the same shift. The
    // caller owns the object returned, while the list of paths stays here for the test to read.
    std::unique_ptr<FileMove> ForFile(const std::string& path, FileKind,
                                      std::string_view) override {
        asked.push_back(path);
        return std::make_unique<File>();
    }
    std::vector<std::string> asked;
};

}  // namespace

// Applied from the dialog of coordinate systems, the move is part of the run's key, after the
// two-point key or alone: the preview draws it, the run moves the points and states the target
// in the table, the key's line names it, and dropping it brings back the two-point key alone.
TEST_F(FormTest, AMoveBetweenSystemsIsPartOfTheRunsKey) {
    Type(Field::ReducedStationX, "1000");
    form_.RoundingItemChosen(2);
    const std::string table = "!table\nCoordSys Earth Projection 1, 104\n  (1.25,2) (0,0) Label \"a\"\n";
    const std::string a = dir_.Write("A.TAB", table);
    const std::string b = dir_.Write("B.TAB", table);
    // Shared, because the form keeps the move for later previews and runs while the test goes on
    // reading its list of paths.
    auto move = std::make_shared<EastwardMove>();

    view_.calls.clear();
    // The last value says whether the two-point key comes before the move. With true a point takes
    // both steps: 1.25 + 1000 + 500000 = 501001.25.
    form_.ApplySystemMove(move, {"", "EPSG:32637", "UTM 37N", true});
    EXPECT_EQ(view_.Only("key"),
              std::vector<std::string>{"key Ключ по двум точкам, затем перенос в UTM 37N"});
    EXPECT_TRUE(form_.SystemMoveActive());

    view_.choices = {{a}};
    form_.PreviewClicked();
    EXPECT_EQ(move->asked, std::vector<std::string>{a});
    ASSERT_EQ(view_.previewPlan.files.size(), 1u);
    ASSERT_EQ(view_.previewPlan.files[0].after.size(), 1u);
    EXPECT_DOUBLE_EQ(view_.previewPlan.files[0].after[0].x, 501001.25);

    view_.choices = {{a}};
    form_.ConvertClicked();
    view_.RunUntilEnded(form_);
    // The CoordSys line is replaced by the move's own declaration and the point is moved in the
    // same rewrite, so the table never states one system while holding coordinates of the other.
    EXPECT_EQ(TempDir::Read(a),
              "!table\r\nCoordSys Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0\r\n"
              "  (501001.25,2) (0,0) Label \"a\"\r\n");

    // Without the key the points go as the files hold them.
    form_.ApplySystemMove(move, {"", "EPSG:32637", "UTM 37N", false});
    // The 1000 is still typed in the field but no longer applies: the second table goes from 1.25
    // to 500001.25. A fresh file is used because the first has already been moved.
    EXPECT_EQ(form_.KeyText(), "Перенос в UTM 37N");
    view_.choices = {{b}};
    form_.ConvertClicked();
    view_.RunUntilEnded(form_);
    EXPECT_EQ(TempDir::Read(b),
              "!table\r\nCoordSys Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0\r\n"
              "  (500001.25,2) (0,0) Label \"a\"\r\n");
    form_.SetLanguage(Language::English);
    EXPECT_EQ(form_.KeyText(), "Move into UTM 37N");

    form_.DropSystemMove();
    EXPECT_FALSE(form_.SystemMoveActive());
    EXPECT_EQ(form_.KeyText(), "Two-point key");
    // The one reference left is the test's own, so the finished runs and previews have let go of
    // the move as well.
    EXPECT_EQ(move.use_count(), 1);  // neither the form nor a run holds it any longer
}
