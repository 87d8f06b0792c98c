/*
 * Tests how the coordinate systems dialog picks a source and a target, and how that choice becomes
 * the move the main window uses. TwoSystems answers the dialog's searches, names and operations
 * from a small map and records each move asked for, so a test can read back what the dialog passed
 * on. The window must be given it before the command is triggered; without it the command only
 * raises a message box. The long test is one sequence over a single dialog, in which the later
 * steps build on the texts, ticks and active key left by the earlier ones.
 */
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "ui/crs_dialog.h"
#include "ui/language.h"
#include "window_fixture.h"

using namespace tabtransform;

namespace {

// A move that the dialog hands on and nobody runs.
struct UnusedMove : SystemMove {
    // Throws instead of returning null, so a conversion started by mistake ends with a reason.
    std::unique_ptr<FileMove> ForFile(const std::string&, FileKind, std::string_view) override {
        throw MoveRefused("not run here");
    }
};

// Two systems known by code; a search finds those whose name holds the words.
struct TwoSystems : CoordinateSystems {
    // Find(), NameOf() and OperationBetween() all read this map, so an entry added in the middle
    // of a test is known to all of them at once. Being ordered by code, it also fixes the order of
    // the search results.
    std::map<std::string, std::string> names = {{"EPSG:32637", "WGS 84 / UTM zone 37N"},
                                                {"EPSG:32638", "WGS 84 / UTM zone 38N"}};
    std::vector<std::pair<std::string, std::string>> made;  // the moves asked for: from, to
    std::vector<bool> ballparks;  // whether each accepted a ballpark pair
    std::string advice;           // how the last one's refusal would say to accept one

    // Matches a case-sensitive part of the name, not of the code: "37N" gives one system, "UTM"
    // would give both. Empty words match every entry, and the limit is not applied.
    std::vector<FoundSystem> Find(const std::string& words, std::size_t) override {
        std::vector<FoundSystem> found;
        for (const auto& [code, name] : names) {
            if (name.find(words) != std::string::npos)
                found.push_back({code, name, "World"});
        }
        return found;
    }
    // Needs the exact code. OperationBetween() calls this for both ends, so an unknown code on
    // either side throws there too.
    std::string NameOf(const std::string& given) override {
        const auto at = names.find(given);
        if (at == names.end())
            throw ConversionError("unknown system " + given);
        return at->second;
    }
    std::string OperationBetween(const std::string& from, const std::string& to) override {
        return "Inverse of " + NameOf(from) + " + " + NameOf(to) + " (accuracy 0 m)";
    }
    // Records the request without checking the codes. The two lists grow together, one entry a
    // call, so back() speaks of the latest move, while the advice is overwritten each time.
    std::shared_ptr<SystemMove> MakeMove(const std::string& from, const std::string& to,
                                         bool allowBallpark,
                                         const std::string& acceptBallpark) override {
        made.emplace_back(from, to);
        ballparks.push_back(allowBallpark);
        advice = acceptBallpark;
        return std::make_shared<UnusedMove>();
    }
};

class CrsDialogTest : public WindowTest {
  protected:
    // Goes through the menu command as a user would. The result is null when the command made no
    // dialog, which the first test relies on.
    TCrsDialog* Open() {
        Find<QAction>("CoordinateSystemsCommand")->trigger();
        return main_->findChild<TCrsDialog*>(QStringLiteral("CrsDialog"));
    }
    // ADD_FAILURE records the failure but does not leave the function, so null still reaches the
    // caller.
    template <typename T>
    static T* In(QWidget* dialog, const char* name) {
        T* found = dialog->findChild<T*>(QLatin1String(name));
        if (!found)
            ADD_FAILURE() << "no control " << name;
        return found;
    }
};

}  // namespace

TEST_F(CrsDialogTest, WithoutTheLibraryOfSystemsTheCommandSaysSo) {
    EXPECT_EQ(Find<QAction>("CoordinateSystemsCommand")->text(),
              QStringLiteral("Системы координат…"));
    EXPECT_EQ(Open(), nullptr);
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(sink_->boxes.size(), 1u);
    EXPECT_EQ(sink_->boxes[0].text,
              QStringLiteral("Переносы между системами координат в этой сборке недоступны"));
}

// A target found by name, a source typed by code, the operation shown between them; "Применить"
// makes the move the run's key, named in the status bar, with or without the two-point key;
// "Без переноса" drops it.
TEST_F(CrsDialogTest, TheChosenMoveBecomesTheRunsKey) {
    auto owned = std::make_unique<TwoSystems>();
    // Taken before ownership moves to the window; it stays usable because the object itself does
    // not move, only the pointer to it.
    TwoSystems& systems = *owned;
    main_->SetCoordinateSystems(std::move(owned));
    TCrsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Системы координат"));
    auto* apply = In<QPushButton>(dialog, "CrsApply");
    auto* operation = In<QLabel>(dialog, "CrsOperationLabel");
    // A target is the one thing needed to apply: the button is enabled below while the source is
    // still empty and is left to each file.
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(operation->text(), QStringLiteral("Целевая система не выбрана"));

    In<QLineEdit>(dialog, "CrsSearchEdit")->setText(QStringLiteral("37N"));
    auto* found = In<QListWidget>(dialog, "CrsFoundList");
    ASSERT_EQ(found->count(), 1);
    EXPECT_TRUE(found->item(0)->text().contains(QStringLiteral("WGS 84 / UTM zone 37N")));
    QTest::mouseClick(In<QPushButton>(dialog, "CrsUseAsTarget"), Qt::LeftButton);
    EXPECT_EQ(In<QLineEdit>(dialog, "CrsTargetEdit")->text(), QStringLiteral("EPSG:32637"));
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(operation->text(), QStringLiteral("Операция выбирается по системе каждого файла"));

    EXPECT_EQ(In<QLabel>(dialog, "CrsTargetName")->text(), QStringLiteral("WGS 84 / UTM zone 37N"));
    EXPECT_EQ(In<QLabel>(dialog, "CrsSourceName")->text(), QStringLiteral("из файлов"));
    In<QLineEdit>(dialog, "CrsSourceEdit")->setText(QStringLiteral("EPSG:32638"));
    EXPECT_EQ(In<QLabel>(dialog, "CrsSourceName")->text(), QStringLiteral("WGS 84 / UTM zone 38N"));
    EXPECT_EQ(operation->text(),
              QStringLiteral("Inverse of WGS 84 / UTM zone 38N + WGS 84 / UTM zone 37N "
                             "(accuracy 0 m)"));
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // The pair is source first, then target: the typed 32638 goes into the found 32637.
    EXPECT_EQ(systems.made,
              (std::vector<std::pair<std::string, std::string>>{{"EPSG:32638", "EPSG:32637"}}));
    EXPECT_EQ(systems.ballparks, std::vector<bool>{false});
    EXPECT_EQ(systems.advice, "отметьте «Допускать приблизительный переход», чтобы принять его");
    EXPECT_EQ(Shown("KeyLabel"),
              QStringLiteral("Ключ по двум точкам, затем перенос в WGS 84 / UTM zone 37N"));

    // A line longer than its place is shortened in the middle, and held whole by its tooltip.
    systems.names["EPSG:28407"] = "Pulkovo 1942 / Gauss-Kruger zone 7 (a name long enough to "
                                  "run past the status bar)";
    // The controls found at the first opening are used again from here on, so reopening must show
    // the same dialog object and not a new one.
    Open();
    In<QLineEdit>(dialog, "CrsTargetEdit")->setText(QStringLiteral("EPSG:28407"));
    QTest::mouseClick(apply, Qt::LeftButton);
    auto* key = Find<QLabel>("KeyLabel");
    EXPECT_LE(key->fontMetrics().horizontalAdvance(key->text()), key->width());
    EXPECT_TRUE(key->text().contains(QChar(0x2026))) << key->text().toStdString();
    EXPECT_TRUE(key->toolTip().endsWith(QStringLiteral("run past the status bar)")));
    // Typed while the dialog is hidden. The next opening has to keep it, since the label expected
    // afterwards names zone 37N again.
    In<QLineEdit>(dialog, "CrsTargetEdit")->setText(QStringLiteral("EPSG:32637"));

    // Without the key, a ballpark pair accepted, and in English.
    Open();
    In<QCheckBox>(dialog, "CrsAfterKey")->setChecked(false);
    auto* ballpark = In<QCheckBox>(dialog, "CrsAllowBallpark");
    EXPECT_FALSE(ballpark->isChecked());
    EXPECT_EQ(ballpark->text(), QStringLiteral("Допускать приблизительный переход (без сдвига датума)"));
    ballpark->setChecked(true);
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_TRUE(systems.ballparks.back());
    EXPECT_EQ(Shown("KeyLabel"), QStringLiteral("Перенос в WGS 84 / UTM zone 37N"));
    Find<QAction>("EnglishCommand")->trigger();
    // The language change is posted to the widgets, not sent. Delivering it here rewords them
    // before the texts are compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(Shown("KeyLabel"), QStringLiteral("Move into WGS 84 / UTM zone 37N"));
    EXPECT_EQ(Find<QAction>("CoordinateSystemsCommand")->text(),
              QStringLiteral("Coordinate systems…"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Coordinate systems"));
    EXPECT_EQ(apply->text(), QStringLiteral("Apply"));

    Open();
    QTest::mouseClick(In<QPushButton>(dialog, "CrsDrop"), Qt::LeftButton);
    EXPECT_EQ(Shown("KeyLabel"), QStringLiteral("Two-point key"));
    EXPECT_FALSE(main_->Form().SystemMoveActive());
    // The chosen language is kept in the settings and outlives this window, so Russian is put back
    // for the tests that follow.
    Find<QAction>("RussianCommand")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_TRUE(sink_->boxes.empty());
}
