/*
 * Drives whole conversion runs through the real window and checks what is left on disk and on
 * screen. The fixture types a station shift, and a test picks files through a replaced chooser,
 * the real dialog or a drop, starts the run and waits for its end. It then compares file bytes,
 * the boxes the sink recorded, the texts the progress gauge painted and the journal. Runs go on
 * after the click returns, so results may be read only after WaitForRun.
 */
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "temp_dir.h"
#include "formats/file_kind.h"
#include "journal/journal.h"
#include "window_fixture.h"

using namespace tabtransform;

namespace {

// Mixes \n, \r\n and a lone \r on purpose: a converted file comes out with \r\n throughout, while
// an untouched one must keep these bytes exactly.
const std::string kTab =
    "!table\n"
    "Definition Table\r\n"
    "  (150,250) (1,1) Label \"P1\",\r"
    "  (7519.6,1522.3) (0,0) Label \"P2\"\r\n";
// kTab moved by (1000, 2000) and rounded to whole units: 7519.6 + 1000 = 8519.6 becomes 8520, and
// 1522.3 + 2000 = 3522.3 becomes 3522.
const std::string kShifted =
    "!table\r\n"
    "Definition Table\r\n"
    "  (1150,2250) (1,1) Label \"P1\",\r\n"
    "  (8520,3522) (0,0) Label \"P2\"\r\n";

// A run from the convert button with the paths a user would have picked.
class ConversionRun : public WindowTest {
  protected:
    void SetUp() override {
        // A journal of runs of this test's own: tests that run at the same time must not undo
        // each other's runs. The window takes its journal's folder when it is made.
        ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
        // Qt's file dialog keeps its columns' widths in the user's settings; these tests start
        // from none.
        ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        WindowTest::SetUp();
        // Station (100, 200) carried onto (1100, 2200) without rotation.
        TypeAll({{"LX1", "100"}, {"LY1", "200"}, {"EX1", "1100"}, {"EY1", "2200"}});
        // Must follow the base SetUp, which makes the window holding the gauge.
        greed_->PBar->installEventFilter(&painted);
    }

    // Records what the files gauge shows each time it is drawn, once for each change.
    struct PaintRecorder : QObject {
        std::vector<QString> shown;
        // A repaint with the same text adds nothing, so the list holds changes rather than paint
        // events, whose number varies from run to run.
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                // The cast holds because the filter is installed on the progress bar alone.
                const QString text = static_cast<QProgressBar*>(watched)->text();
                if (shown.empty() || shown.back() != text)
                    shown.push_back(text);
            }
            // Returning false lets the event go on to the bar, which still paints itself.
            return false;
        }
    };

    void Choose(std::vector<std::string> paths) {
        // The chooser is called later, when the button is clicked, so it keeps its own copy of the
        // paths.
        main_->SetFileChooser([paths] {
            QStringList list;
            for (const std::string& path : paths)
                list << QString::fromStdString(path);
            return list;
        });
    }
    // Clicks the convert button and waits for the run to end.
    void Convert() const {
        // The click starts the run and returns while it is still working; without the wait, tests
        // would read files that are not yet converted.
        QTest::mouseClick(Find("SpeedButton2"), Qt::LeftButton);
        WaitForRun();
    }

    // The gauge went from 0 % up to `last`, each text shown once, in order.
    void ExpectGaugeRoseTo(const QString& last) const {
        // front() and back() below need at least one entry. A failed ASSERT leaves this helper,
        // not the calling test.
        ASSERT_FALSE(gauge.empty());
        EXPECT_EQ(gauge.front(), "0%");
        EXPECT_EQ(gauge.back(), last);
        // Drops the '%' and compares as numbers, since \"9%\" would sort after \"10%\" as text.
        for (std::size_t i = 1; i < gauge.size(); ++i)
            EXPECT_LT(gauge[i - 1].chopped(1).toInt(), gauge[i].chopped(1).toInt())
                << gauge[i - 1].toStdString() << " before " << gauge[i].toStdString();
    }

    // Holds the files a test converts. The journal and the settings get folders of their own, so
    // they add no entries here.
    TempDir dir;
    TempDir state;
    TempDir config;
    PaintRecorder painted;
    // Refers into painted, so it has to be declared after it.
    std::vector<QString>& gauge = painted.shown;
};

}  // namespace

TEST_F(ConversionRun, ThreeFilesWithASkippedOne) {
    const std::string a = dir.Write("A.TAB", kTab);
    // Same content as the tables: it is the name that gets this file skipped.
    const std::string plan = dir.Write("plan.txt", kTab);
    const std::string c = dir.Write("c.Tab", kTab);
    Choose({a, plan, c});
    Convert();

    // The skipped file counts as a step too, so the gauge still reaches 100%.
    EXPECT_EQ(greed_->PBar->maximum(), 3);
    ExpectGaugeRoseTo("100%");
    EXPECT_EQ(TempDir::Read(a), kShifted);
    EXPECT_EQ(TempDir::Read(plan), kTab);
    EXPECT_EQ(TempDir::Read(c), kShifted);
    ASSERT_EQ(sink_->boxes.size(), 1u);
    EXPECT_FALSE(sink_->boxes[0].error);
    // The box gives the number of converted files first, then each skipped path with its reason.
    EXPECT_EQ(sink_->boxes[0].text,
              QStringLiteral("Операция преобразования успешно выполнена для 2 фйлов\n\n"
                             "Не преобразованы:\n") +
                  QString::fromStdString(plan) + QStringLiteral(" — пропущен: по имени не таблица .TAB, не файл привязки, не .aux.xml и не GeoTIFF"));
    EXPECT_FALSE(greed_->isVisible());
}

TEST_F(ConversionRun, OneFileAndTheRoundingFromTheField) {
    const std::string a = dir.Write("a.tab", "  (150.26,250.74) (1,1)\n");
    Type("EdRound", "1");
    Choose({a});
    Convert();
    // With one decimal place, 150.26 + 1000 = 1150.26 gives 1150.3 and 250.74 + 2000 = 2250.74
    // gives 2250.7. The lone \n becomes \r\n.
    EXPECT_EQ(TempDir::Read(a), "  (1150.3,2250.7) (1,1)\r\n");
    EXPECT_EQ(gauge, (std::vector<QString>{"0%", "100%"}));
    ASSERT_EQ(sink_->boxes.size(), 1u);
    EXPECT_EQ(sink_->boxes[0].text, "Операция преобразования успешно выполнена для 1 фйлов");
}

// Four inputs with two outcomes: a folder and a missing path are skipped with a reason, while two
// readable files hold no control point and are listed separately. None of them adds to the
// converted count.
TEST_F(ConversionRun, NamesFilesWithoutControlPointsAndFilesLeftAlone) {
    const std::string empty = dir.Write("empty.tab", "");
    const std::string text = dir.Write("text.TAB", "a\nb");
    const std::string folder = (dir.Path() / "folder.TAB").string();
    // Named like a table, so it passes the check by name and is turned away for not being a
    // regular file.
    std::filesystem::create_directory(folder);
    const std::string missing = (dir.Path() / "missing.TAB").string();
    Choose({empty, text, folder, missing});
    Convert();

    EXPECT_EQ(TempDir::Read(empty), "");
    EXPECT_EQ(TempDir::Read(text), "a\nb");  // nothing to move: left as it was
    ASSERT_EQ(sink_->boxes.size(), 1u);
    const QString notAFile = QStringLiteral(" — пропущен: не обычный файл");
    const QString missingFile = QStringLiteral(" — пропущен: файл не существует");
    EXPECT_EQ(sink_->boxes[0].text,
              QStringLiteral("Операция преобразования успешно выполнена для 0 фйлов\n\n"
                             "Не преобразованы:\n") +
                  QString::fromStdString(folder) + notAFile + "\n" +
                  QString::fromStdString(missing) + missingFile +
                  QStringLiteral("\n\nНе найдено ни одной строки с контрольной точкой:\n") +
                  QString::fromStdString(empty) + "\n" + QString::fromStdString(text));
}

TEST_F(ConversionRun, AReadOnlyFileIsLeftAsItWasAndNamed) {
    const std::string locked = dir.Write("locked.tab", kTab);
    // Takes the write permission from the file itself; its folder stays writable, so the refusal
    // has to come from the file's own mode.
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    Choose({locked});
    Convert();
    EXPECT_EQ(TempDir::Read(locked), kTab);
    ASSERT_EQ(sink_->boxes.size(), 1u);
    // Compares the beginning only, which leaves the text after the reason open.
    EXPECT_TRUE(sink_->boxes[0].text.startsWith(
        "Операция преобразования успешно выполнена для 0 фйлов\n\nНе преобразованы:\n" +
        QString::fromStdString(locked) + " — нет права на запись"))
        << sink_->boxes[0].text.toStdString();
}

TEST_F(ConversionRun, AFailureEndsTheRunInTheErrorBoxAndLeavesTheGaugeUp) {
    const std::string first = dir.Write("1.tab", kTab);
    const std::string second = dir.Write("2.tab", kTab);
    Type("EdRound", "abc");
    Choose({first, second});
    Convert();

    // The failing file is not left half written, and the second one is not converted either.
    EXPECT_EQ(TempDir::Read(first), kTab);
    EXPECT_EQ(TempDir::Read(second), kTab);
    ASSERT_EQ(sink_->boxes.size(), 1u);
    EXPECT_TRUE(sink_->boxes[0].error);
    EXPECT_EQ(sink_->boxes[0].text, "'abc' is not a valid floating point value (" +
                                        QString::fromStdString(first) + ", line 3)");
    EXPECT_TRUE(greed_->isVisible());
    // The failed file still counts as a step: 1 of 2 is 50%, and the gauge stays there with its
    // window open.
    EXPECT_EQ(gauge, (std::vector<QString>{"0%", "50%"}));

    // The next run finds the progress window up and does not reset it before its first file.
    gauge.clear();
    Type("EdRound", "0");
    Choose({second});
    Convert();
    ASSERT_FALSE(gauge.empty());
    EXPECT_EQ(gauge.back(), "100%");
    EXPECT_EQ(std::count(gauge.begin(), gauge.end(), "0%"), 0);
    EXPECT_EQ(TempDir::Read(second), kShifted);
    EXPECT_FALSE(greed_->isVisible());
}

TEST_F(ConversionRun, CancellingTheDialogChangesNothing) {
    const std::string a = dir.Write("a.tab", kTab);
    bool seen = false;
    // No chooser is set here, so the click opens the real dialog and blocks in its event loop. The
    // timer is armed beforehand and fires inside that loop, where the dialog can be examined.
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = Find<QFileDialog>("OpenTabFiles");
        seen = dialog->isVisible();
        EXPECT_EQ(dialog->windowTitle(), "Выбор растрового изображения");
        EXPECT_EQ(dialog->nameFilters(),
                  (QStringList{"Mapinfo tab (*.tab)",
                               "Файлы привязки растров (*.tab *.tfw *.tifw *.tiffw *.jgw *.jpgw "
                               "*.jpegw *.pgw *.pngw *.gfw *.gifw *.bpw *.bmpw *.j2w *.wld "
                               "*.aux.xml *.tif *.tiff)"}));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        // The dialog must be Qt's own: the tests reach into its child widgets, which a native one
        // would not offer.
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->directory().absolutePath(), QDir::current().absolutePath());
        // Closes the dialog; until then the click in Convert does not return.
        dialog->reject();
    });
    Convert();
    // Proves that the timer's checks ran; had the dialog not come up, they would have been passed
    // over silently.
    EXPECT_TRUE(seen);
    EXPECT_EQ(TempDir::Read(a), kTab);
    EXPECT_TRUE(sink_->boxes.empty());
    EXPECT_TRUE(gauge.empty());
    EXPECT_FALSE(greed_->isVisible());
}

// At the size it opens with, the file dialog shows each file's size, type and date in full, and
// each filter's line fits its box; the georeferencing filter, shortened on its line, still takes
// every kind of file it names, and names them all in its tooltip. The preview asks under a title
// of its own.
TEST_F(ConversionRun, TheFileDialogShowsItsColumnsAndFiltersInFull) {
    dir.Write("a.tab", kTab);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = Find<QFileDialog>("OpenTabFiles");
        dialog->setDirectory(QString::fromStdString(dir.Path().string()));
        // The list, model and filter box are found by the types and object names Qt gives them
        // inside its dialog, so a change there shows up as the failure below.
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* model = dialog->findChild<QFileSystemModel*>();
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (list == nullptr || model == nullptr || types == nullptr) {
            ADD_FAILURE() << "the dialog's list, model or filter box is missing";
            // The dialog has to be closed on this path as well, or the click that opened it would
            // wait forever.
            dialog->reject();
            return;
        }
        const QString folder = QString::fromStdString(dir.Path().string());
        // The file system model fills in its rows in the background, so the test waits until the
        // file is listed and its date, column 3, has text.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return model->index(folder + QStringLiteral("/a.tab")).isValid() &&
                   !model->index(folder + QStringLiteral("/a.tab"), 3).data().toString().isEmpty();
        }));
        // Lets pending layout and resize events run before any widths are measured.
        QCoreApplication::processEvents();
        seen = true;
        const QModelIndex file = model->index(folder + QStringLiteral("/a.tab"));
        QHeaderView* header = list->header();
        // Columns 1 to 3 are size, type and date. Each has to be at least as wide as its text and
        // end inside the viewport, so that nothing is cut off or needs scrolling.
        for (int column = 1; column <= 3; ++column) {
            const QString text = model->index(file.row(), column, file.parent()).data().toString();
            EXPECT_GE(header->sectionSize(column), list->fontMetrics().horizontalAdvance(text))
                << "column " << column << ": " << text.toStdString();
            EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                      list->viewport()->width())
                << "column " << column;
        }
        ASSERT_EQ(types->count(), 2);
        for (int i = 0; i < types->count(); ++i) {
            // Keeps 30 pixels of the box's width free beside the text.
            EXPECT_LE(types->fontMetrics().horizontalAdvance(types->itemText(i)),
                      types->width() - 30)
                << types->itemText(i).toStdString();
        }
        EXPECT_EQ(types->itemText(0), QStringLiteral("Mapinfo tab (*.tab)"));
        // The line in the box is shortened, so the full filter has to come from the tooltip.
        EXPECT_EQ(types->itemData(1, Qt::ToolTipRole).toString(), dialog->nameFilters().at(1));
        types->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends for a user's choice, so it is
        // emitted by hand to make the dialog apply the filter.
        emit types->activated(1);
        // Ties the dialog to the list of supported kinds: the patterns the model filters by must
        // be the same, in the same order.
        EXPECT_EQ(model->nameFilters().join(QLatin1Char(' ')),
                  QString::fromStdString(KindPatterns()));
        dialog->reject();
    });
    Convert();
    EXPECT_TRUE(seen);
    EXPECT_EQ(TempDir::Read(dir.Path().string() + "/a.tab"), kTab);

    QString title;
    // The preview opens a dialog under the same object name; a second timer reads its title and
    // closes it.
    QTimer::singleShot(0, [&] {
        auto* dialog = Find<QFileDialog>("OpenTabFiles");
        title = dialog->windowTitle();
        dialog->reject();
    });
    Find<QAction>("PreviewCommand")->trigger();
    EXPECT_EQ(title, QStringLiteral("Выбор файлов для просмотра"));
    EXPECT_TRUE(sink_->boxes.empty());
}

TEST_F(ConversionRun, FilesChosenInTheDialogAreConverted) {
    const std::string a = dir.Write("a.tab", kTab);
    const std::string b = dir.Write("b.TAB", kTab);
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = Find<QFileDialog>("OpenTabFiles");
        dialog->setDirectory(QString::fromStdString(dir.Path().string()));
        // Several names, each in quotes, are how the dialog's name field expresses a multiple
        // selection.
        dialog->selectFile("\"a.tab\" \"b.TAB\"");
        // accept is protected in QFileDialog, so the call goes through the meta-object system.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Convert();
    EXPECT_EQ(TempDir::Read(a), kShifted);
    EXPECT_EQ(TempDir::Read(b), kShifted);
    ASSERT_EQ(sink_->boxes.size(), 1u);
    EXPECT_EQ(sink_->boxes[0].text, "Операция преобразования успешно выполнена для 2 фйлов");
}

namespace {

// Drags `urls` onto `target` at its centre and drops them there; returns whether the drag was
// accepted on entering.
bool DropOn(QWidget* target, const QList<QUrl>& urls) {
    // The events keep just a pointer to this data, so it has to outlive both of them.
    QMimeData data;
    data.setUrls(urls);
    const QPointF at = QPointF(target->rect().center());
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A widget that refuses the drag gets no drop, as in a real drag; here the helper has to keep
    // to that itself because it sends the events directly.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QUrl FileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

}  // namespace

TEST_F(ConversionRun, FilesDroppedOnTheWindowRunAsIfChosen) {
    const std::string a = dir.Write("a.tab", kTab);
    const std::string plan = dir.Write("plan.txt", kTab);
    const std::string b = dir.Write("b.TAB", kTab);
    // A drop already brings its files, so any call of the chooser is a failure.
    main_->SetFileChooser([] {
        ADD_FAILURE() << "a drop asks for no files";
        return QStringList();
    });
    // On the window itself and on an entry field, which would otherwise take the text.
    EXPECT_TRUE(DropOn(main_.get(), {FileUrl(a), FileUrl(plan)}));
    // The first run has to end before the second drop, so that each gets its own gauge and box.
    WaitForRun();
    EXPECT_TRUE(DropOn(Field("LX1"), {FileUrl(b)}));
    WaitForRun();

    EXPECT_EQ(TempDir::Read(a), kShifted);
    EXPECT_EQ(TempDir::Read(plan), kTab);
    EXPECT_EQ(TempDir::Read(b), kShifted);
    // The field's text is unchanged: the drop went to the window as files, not into the field as a
    // path.
    EXPECT_EQ(Field("LX1")->text(), "100");
    // Each run's gauge starts at 0.
    EXPECT_EQ(std::count(gauge.begin(), gauge.end(), "0%"), 2);
    EXPECT_EQ(std::count(gauge.begin(), gauge.end(), "100%"), 2);
    EXPECT_EQ(gauge.back(), "100%");
    ASSERT_EQ(sink_->boxes.size(), 2u);
    EXPECT_TRUE(sink_->boxes[0].text.startsWith(
        "Операция преобразования успешно выполнена для 1 фйлов\n\nНе преобразованы:\n" +
        QString::fromStdString(plan)));
    EXPECT_EQ(sink_->boxes[1].text, "Операция преобразования успешно выполнена для 1 фйлов");
    EXPECT_FALSE(greed_->isVisible());
}

// Mixes three formats in a single run. In the world file, just the last two lines, the position,
// move by (1000, 2000); in the .aux.xml the X and Y of each GCP do, with the same rounding as in
// tables.
TEST_F(ConversionRun, WorldFilesAndAuxiliaryFilesAreDroppedWithTheTables) {
    const std::string a = dir.Write("a.tab", kTab);
    const std::string tfw = dir.Write("a.tfw", "1\n0\n0\n-1\n150\n250\n");
    const std::string aux = dir.Write("b.png.aux.xml",
                                      "<PAMDataset><GCPList><GCP X=\"150\" Y=\"250\"/>"
                                      "<GCP X=\"7519.6\" Y=\"1522.3\"/></GCPList></PAMDataset>");
    EXPECT_TRUE(DropOn(main_.get(), {FileUrl(a), FileUrl(tfw), FileUrl(aux)}));
    WaitForRun();
    EXPECT_EQ(TempDir::Read(a), kShifted);
    EXPECT_EQ(TempDir::Read(tfw), "1\n0\n0\n-1\n1150\n2250\n");
    EXPECT_EQ(TempDir::Read(aux),
              "<PAMDataset><GCPList><GCP X=\"1150\" Y=\"2250\"/>"
              "<GCP X=\"8520\" Y=\"3522\"/></GCPList></PAMDataset>");
    ASSERT_EQ(sink_->boxes.size(), 1u);
    // With other kinds among the files, the box also lists what was moved in each. The runs of
    // tables alone in the other tests show no such list.
    EXPECT_EQ(sink_->boxes[0].text,
              "Операция преобразования успешно выполнена для 3 фйлов\n\n"
              "Перенесено:\n" +
                  QString::fromStdString(a) + " — 2 control points\n" +
                  QString::fromStdString(tfw) + " — world file\n" + QString::fromStdString(aux) +
                  " — 2 GCPs");
}

// The first address ends in .tab but is not local, and the second drop carries no addresses. No
// run starts, so there is nothing to wait for.
TEST_F(ConversionRun, DropsOfAnythingButLocalFilesAreIgnored) {
    const std::string a = dir.Write("a.tab", kTab);
    EXPECT_FALSE(DropOn(main_.get(), {QUrl("https://example.org/a.tab")}));
    EXPECT_FALSE(DropOn(main_.get(), {}));
    EXPECT_EQ(TempDir::Read(a), kTab);
    EXPECT_TRUE(sink_->boxes.empty());
    EXPECT_TRUE(gauge.empty());
}

TEST_F(ConversionRun, ARunIsRecordedAndTheMenuUndoesIt) {
    // The window's journal is the user's state folder (the tests' own, see CMakeLists.txt).
    const std::string a = dir.Write("A.TAB", kTab);
    Choose({a});
    Convert();
    EXPECT_EQ(TempDir::Read(a), kShifted);
    // A journal opened afresh finds the window's run, because both take their folder from the
    // environment set in SetUp.
    const auto runs = Journal().Runs();
    ASSERT_FALSE(runs.empty());
    // The key holds the station before and after and the number of decimal places, so it changes
    // with the fixture's values.
    EXPECT_EQ(runs.back().key, "станция 100,200 -> 1100,2200; знаков 0");
    ASSERT_EQ(runs.back().files.size(), 1u);
    EXPECT_EQ(runs.back().files[0].chosen, a);

    // Asked first; "Нет" keeps the files, "Да" restores them.
    sink_->boxes.clear();
    sink_->answer = false;
    Find<QAction>("UndoCommand")->trigger();
    EXPECT_EQ(TempDir::Read(a), kShifted);
    sink_->answer = true;
    Find<QAction>("UndoCommand")->trigger();
    EXPECT_EQ(TempDir::Read(a), kTab);
    // The refused undo leaves one box, its question; the accepted one leaves two, its question and
    // the result. The result is therefore at index 2.
    ASSERT_EQ(sink_->boxes.size(), 3u);
    EXPECT_TRUE(sink_->boxes[0].text.endsWith("знаков 0\nФайлов: 1"));
    EXPECT_EQ(sink_->boxes[2].text, "Восстановлено файлов: 1 из 1.");
    EXPECT_TRUE(sink_->Errors().empty());
}

namespace {

// `count` small tables in `dir`, each of them kTab.
std::vector<std::string> ManyTables(const TempDir& dir, int count) {
    std::vector<std::string> paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i)
        paths.push_back(dir.Write("T" + std::to_string(i) + ".TAB", kTab));
    return paths;
}

// How many of `paths` no longer hold kTab.
int Changed(const std::vector<std::string>& paths) {
    // A file that cannot be opened reads as empty and thus counts as changed, so a lost table is
    // noticed as well.
    int changed = 0;
    for (const std::string& path : paths)
        changed += TempDir::Read(path) != kTab;
    return changed;
}

}  // namespace

TEST_F(ConversionRun, ALongRunLeavesTheWindowPaintingAndTakingNoInput) {
    // Enough files for the event loop to turn many times while the run works.
    const std::vector<std::string> paths = ManyTables(dir, 2000);
    int asked = 0;
    main_->SetFileChooser([&] {
        ++asked;
        QStringList list;
        for (const std::string& path : paths)
            list << QString::fromStdString(path);
        return list;
    });
    // A timer of the test's own: it fires while the run works, sees the gauge move, and tries
    // the main window's keys, buttons and shortcuts, which must not reach it.
    std::vector<int> seen;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Ticks before the start and after the end are passed over, so input is tried only while a
        // run is on.
        if (!main_->Form().Running())
            return;
        seen.push_back(greed_->PBar->value());
        // The gauge is sampled at each tick, but the input is tried on the first one alone.
        if (seen.size() > 1)
            return;
        // The checks after the run show whether any of this got through: a typed 7 would change
        // LX1, a second click would raise asked, and another run or an undo would add a box.
        QTest::keyClicks(Field("LX1"), "7");
        QTest::mouseClick(Find("SpeedButton2"), Qt::LeftButton);
        QTest::keyClick(Field("LX1"), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(Field("LX1"), Qt::Key_O, Qt::ControlModifier);
    });
    timer.start();
    QTest::mouseClick(Find("SpeedButton2"), Qt::LeftButton);
    // The click has to return with the run unfinished; otherwise the window would have been
    // blocked and the later checks would mean little.
    EXPECT_TRUE(main_->Form().Running()) << "the click waited for the run";
    WaitForRun();
    timer.stop();

    ASSERT_FALSE(seen.empty()) << "the event loop did not turn during the run";
    // The set leaves distinct gauge values; more than one means progress was visible between
    // ticks.
    EXPECT_GT(std::set<int>(seen.begin(), seen.end()).size(), 1u) << "the gauge did not move";
    EXPECT_GT(gauge.size(), 2u) << "the gauge was drawn " << gauge.size() << " times";
    EXPECT_EQ(gauge.back(), "100%");
    EXPECT_EQ(Changed(paths), 2000);
    EXPECT_EQ(Field("LX1")->text(), "100");
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(sink_->boxes.size(), 1u);
    EXPECT_EQ(sink_->boxes[0].text, "Операция преобразования успешно выполнена для 2000 фйлов");
    // The state folder is new for this test, so one entry means exactly one run was recorded.
    EXPECT_EQ(Journal().Runs().size(), 1u);
    EXPECT_FALSE(greed_->isVisible());
    // The window takes input again.
    Type("LX1", "150");
    EXPECT_EQ(Field("LX1")->text(), "150");
}

TEST_F(ConversionRun, OtmenaBeforeTheFirstReplacementLeavesEveryFileAndRecordsNothing) {
    const std::vector<std::string> paths = ManyTables(dir, 2000);
    Choose(paths);
    auto* cancel = greed_->findChild<QPushButton*>("ProgressCancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Отмена");
    EXPECT_FALSE(cancel->isEnabled()) << "no run works";
    // Pressed as soon as the gauge moves.
    bool pressed = false;
    // Ends the connection when the test returns. It is declared after pressed and cancel, which
    // the lambda refers to, and so is destroyed before them.
    QObject context;
    QObject::connect(greed_->PBar, &QProgressBar::valueChanged, &context, [&](int value) {
        // A reset to 0 is not progress, and after the first press later changes are ignored.
        if (value == 0 || pressed)
            return;
        pressed = true;
        EXPECT_TRUE(cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
        // The button goes grey at once, so a second press cannot reach a run that is already
        // stopping.
        EXPECT_FALSE(cancel->isEnabled()) << "pressed once";
    });
    Convert();

    EXPECT_TRUE(pressed);
    // The gauge had already moved when the button was pressed, yet no table differs: progress
    // starts before the first original is replaced.
    EXPECT_EQ(Changed(paths), 0);
    // Neither a temporary file nor an entry in the journal is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              2000);
    EXPECT_TRUE(Journal().Runs().empty());
    ASSERT_EQ(sink_->boxes.size(), 1u);
    // Cancelling is reported as an ordinary message, not as an error.
    EXPECT_FALSE(sink_->boxes[0].error);
    EXPECT_EQ(sink_->boxes[0].text, "Преобразование отменено, файлы не изменены");
    EXPECT_FALSE(greed_->isVisible());
    EXPECT_FALSE(cancel->isEnabled());
}

TEST_F(ConversionRun, TheMenuCommandsKeysWorkWithTheFocusInAField) {
    const std::string a = dir.Write("A.TAB", kTab);
    Choose({a});
    Convert();
    ASSERT_EQ(TempDir::Read(a), kShifted);
    sink_->boxes.clear();
    // Set before the key press, because the undo asks its question while the key is being handled.
    sink_->answer = true;
    // The progress window has gone and the main window is active again.
    main_->activateWindow();
    // Qt runs a window's shortcuts only while that window is active, and activation takes effect
    // some time after it is requested.
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == main_.get(); }));

    // Ctrl+Shift+Z, which a field would take for its redo, undoes the last run.
    Field("LX1")->setFocus();
    QTest::keyClick(Field("LX1"), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(TempDir::Read(a), kTab);
    ASSERT_EQ(sink_->boxes.size(), 2u);
    EXPECT_EQ(sink_->boxes[1].text, "Восстановлено файлов: 1 из 1.");
    // Had the field taken the key as its own redo, the text could have changed.
    EXPECT_EQ(Field("LX1")->text(), "100");

    // So from the note at the top; with nothing left to undo, the window says so.
    Find("Memo1")->setFocus();
    QTest::keyClick(Find("Memo1"), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // With an empty history no question is asked, so this attempt adds a single box to the two
    // before.
    ASSERT_EQ(sink_->boxes.size(), 3u);
    EXPECT_EQ(sink_->boxes[2].text, "Нет преобразований для отмены.");
}
