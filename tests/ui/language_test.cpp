#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QTimer>
#include <filesystem>
#include <QFontMetrics>
#include <QMenu>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

#include "form/window_layout.h"
#include "temp_dir.h"
#include "ui/fit_dialog.h"
#include "ui/language.h"
#include "window_fixture.h"

using namespace tabtransform;

namespace {

class LanguageTest : public WindowTest {
  protected:
    void TearDown() override {
        Switch(Language::Russian);
        WindowTest::TearDown();
    }

    // "Язык / Language" in "Справка", then the toolkit's delivery of the change to every window.
    void Switch(Language language) {
        const char* name = language == Language::English ? "EnglishCommand" : "RussianCommand";
        if (QAction* command = main_->findChild<QAction*>(QLatin1String(name)))
            command->trigger();
        else
            ADD_FAILURE() << "no command " << name;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }

    QAction* Command(const char* name) const { return Find<QAction>(name); }
    QString MenuTitle(const char* name) const { return Find<QMenu>(name)->title(); }
};

// How far from its left edge a text drawn in `font` shows ink: the last column with a pixel at
// least three eighths covered (a fainter antialiased fringe reads as blank), plus one.
int InkWidth(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QImage picture(metrics.horizontalAdvance(text) + 16, metrics.height() + 4,
                   QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignLeft | Qt::AlignTop, text);
    painter.end();
    for (int x = picture.width() - 1; x >= 0; --x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (qGray(picture.pixel(x, y)) < 160)
                return x + 1;
        }
    }
    return 0;
}

// Whether a text fits its control in the control's font: a label shows it from its left edge, so
// its ink must end inside; the note keeps its document margin at both sides; a button keeps room
// for its picture and its frame.
struct Fit {
    int needed;
    int room;
};

Fit FitOf(const LayoutControl& row, const QWidget* control) {
    const QFontMetrics metrics(control->font());
    const auto ink = [control](const QString& text) { return InkWidth(control->font(), text); };
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
        const int picture = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return {metrics.horizontalAdvance(button->text()) + picture + 8, control->width()};
    }
    if (auto* note = qobject_cast<const QTextEdit*>(control))
        return {metrics.horizontalAdvance(note->toPlainText()) + 4, control->width()};
    const auto* label = qobject_cast<const QLabel*>(control);
    if (row.kind == ControlKind::WrappedCaption) {
        // Words may go to the next line, but none may be cut, and the lines must fit the height.
        int widest = 0;
        for (const QString& word : label->text().split(QLatin1Char(' ')))
            widest = std::max(widest, ink(word));
        const int lines = metrics.boundingRect(label->contentsRect(), Qt::TextWordWrap,
                                               label->text())
                              .height() /
                          metrics.lineSpacing();
        return {lines > 1 ? control->width() + 1 : widest, label->contentsRect().width()};
    }
    return {ink(label->text()), label->contentsRect().width()};
}

}  // namespace

// Every caption, heading, button and the note fit their controls in either language, and so do the
// menu bar (on one row above the client area) and the line naming a fitted key.
TEST_F(LanguageTest, EveryTextFitsItsControlInBothLanguages) {
    FitResult fit;
    fit.key = AffineKey{1, 0, 0, 0, 1, 0};
    main_->Form().ApplyFittedKey(fit, FitSummary{FitModel::Similarity, 128, "0.0037"});
    for (const Language language : {Language::Russian, Language::English}) {
        Switch(language);
        const char* in = language == Language::English ? "English" : "Russian";
        for (const auto& [table, window] :
             {std::pair{std::span<const LayoutControl>(kMainLayout), static_cast<QWidget*>(main_.get())},
              std::pair{std::span<const LayoutControl>(kProgressLayout), static_cast<QWidget*>(greed_)}}) {
            for (const LayoutControl& row : table) {
                switch (row.kind) {
                    case ControlKind::Note:
                    case ControlKind::Heading:
                    case ControlKind::Caption:
                    case ControlKind::WrappedCaption:
                    case ControlKind::SpeedButton:
                    case ControlKind::Button:
                        break;
                    default:
                        continue;
                }
                const QWidget* control = window->findChild<QWidget*>(QLatin1String(row.name));
                ASSERT_NE(control, nullptr) << row.name;
                const Fit fit = FitOf(row, control);
                EXPECT_LE(fit.needed, fit.room)
                    << in << ": " << row.name << " \"" << LayoutWording(row.text, language)
                    << "\"";
            }
        }
        EXPECT_LE(main_->menuBar()->sizeHint().width(), kClientWidth) << in;
        // Whole, not shortened: the status bar shortens only what no wording could fit (a
        // system's long name), and the tooltip holds the line whole.
        const auto* key = Find<QLabel>("KeyLabel");
        EXPECT_EQ(key->text(), key->toolTip()) << in;
        EXPECT_LE(QFontMetrics(key->font()).horizontalAdvance(key->toolTip()), key->width())
            << in << ": " << key->toolTip().toStdString();
    }
}

TEST_F(LanguageTest, TheLanguageMenuSwitchesEveryTextAtOnceAndRemembersTheChoice) {
    EXPECT_EQ(MenuTitle("LanguageMenu"), QStringLiteral("Язык / Language"));
    EXPECT_TRUE(Command("RussianCommand")->isChecked());
    Switch(Language::English);
    EXPECT_EQ(WindowLanguage(), Language::English);
    EXPECT_EQ(SettingsLanguageStore().Read(), "en");
    EXPECT_TRUE(Command("EnglishCommand")->isChecked());
    EXPECT_FALSE(Command("RussianCommand")->isChecked());
    const struct {
        const char* name;
        const char* english;
    } shown[] = {
        {"Label1", "Conditional coordinates"}, {"Label3", "station"},
        {"Label4", "sighting"},                {"Label16", "directional angle"},
        {"Label10", "turn"},                   {"Label12", "rounding"},
        {"Label20", "X1 ="},                   {"KeyLabel", "Two-point key"},
    };
    for (const auto& row : shown)
        EXPECT_EQ(Shown(row.name), QString::fromUtf8(row.english)) << row.name;
    EXPECT_EQ(Find<QPushButton>("SpeedButton2")->text(), QStringLiteral("Convert"));
    EXPECT_EQ(greed_->ProgressCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(greed_->windowTitle(), QStringLiteral("Progress"));
    EXPECT_EQ(MenuTitle("FileMenu"), QStringLiteral("File"));
    EXPECT_EQ(MenuTitle("HelpMenu"), QStringLiteral("Help"));
    EXPECT_EQ(Command("UndoCommand")->text(), QStringLiteral("Undo the last conversion"));
    EXPECT_EQ(Command("AboutCommand")->text(), QStringLiteral("About"));
    EXPECT_EQ(MenuTitle("LanguageMenu"), QStringLiteral("Язык / Language"));
    EXPECT_EQ(main_->windowTitle(),
              QStringLiteral("Transformation of raster georeferencing in MapInfo TAB files"));
    // What was typed stays.
    Type("EX1", "10");
    Switch(Language::Russian);
    Switch(Language::English);
    EXPECT_EQ(Shown("EX1"), QStringLiteral("10"));

    // Back in Russian every text is again the layout table's, word for word.
    Switch(Language::Russian);
    EXPECT_EQ(SettingsLanguageStore().Read(), "ru");
    for (const LayoutControl& row : kMainLayout) {
        if (row.text == nullptr || row.kind == ControlKind::Field || row.kind == ControlKind::Value)
            continue;
        const QWidget* control = Find(row.name);
        QString text;
        if (auto* label = qobject_cast<const QLabel*>(control))
            text = label->text();
        else if (auto* button = qobject_cast<const QAbstractButton*>(control))
            text = button->text();
        else if (auto* note = qobject_cast<const QTextEdit*>(control))
            text = note->toPlainText();
        else
            continue;
        EXPECT_EQ(text, QString::fromUtf8(row.text)) << row.name;
    }
    EXPECT_EQ(MenuTitle("FileMenu"), QStringLiteral("Файл"));
    EXPECT_EQ(Command("UndoCommand")->text(), QStringLiteral("Отменить последнее преобразование"));
    EXPECT_EQ(greed_->ProgressCancel->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(Shown("KeyLabel"), QStringLiteral("Ключ по двум точкам"));
}

// Qt's own dialogs (the file dialog, the buttons of message boxes) speak the window's language
// through Qt's shipped translations.
TEST_F(LanguageTest, QtsOwnDialogsSpeakTheWindowsLanguage) {
    const auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    Switch(Language::Russian);
    EXPECT_EQ(lookIn(), QStringLiteral("Перейти к:"));
    EXPECT_EQ(cancel(), QStringLiteral("Отмена"));
    Switch(Language::English);
    EXPECT_EQ(lookIn(), QStringLiteral("Look in:"));
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
}

// The file dialog, opened in one language and then in the other, speaks the window's language in
// every part: its title, its side bar (which Qt words once, when the dialog is made), a folder's
// type, and its filter lines, each of which fits its box.
TEST_F(LanguageTest, TheFileDialogSpeaksTheLanguageOfTheMomentItOpens) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "sub");
    const QString folder = QString::fromStdString(dir.Path().string());
    struct Seen {
        QString title, folderType;
        QStringList places, filters;
        bool fits = true;
    };
    const auto open = [&](const char* command) {
        Seen seen;
        QTimer::singleShot(0, [&] {
            auto* dialog = Find<QFileDialog>("OpenTabFiles");
            dialog->setDirectory(folder);
            auto* model = dialog->findChild<QFileSystemModel*>();
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
            if (model == nullptr || types == nullptr || sidebar == nullptr) {
                ADD_FAILURE() << "the dialog's model, filter box or side bar is missing";
                dialog->reject();
                return;
            }
            const QString sub = folder + QStringLiteral("/sub");
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return !model->index(sub, 2).data().toString().isEmpty(); }));
            seen.title = dialog->windowTitle();
            seen.folderType = model->index(sub, 2).data().toString();
            for (int row = 0; row < sidebar->model()->rowCount(); ++row)
                seen.places << sidebar->model()->index(row, 0).data().toString();
            for (int i = 0; i < types->count(); ++i) {
                seen.filters << types->itemText(i);
                seen.fits = seen.fits && types->fontMetrics().horizontalAdvance(
                                             types->itemText(i)) <= types->width() - 30;
            }
            dialog->reject();
        });
        Command(command)->trigger();
        return seen;
    };

    Switch(Language::Russian);
    const Seen russian = open("PreviewCommand");
    EXPECT_EQ(russian.title, QStringLiteral("Выбор файлов для просмотра"));
    EXPECT_EQ(russian.folderType, QStringLiteral("Папка"));
    EXPECT_TRUE(russian.places.contains(QStringLiteral("Компьютер")))
        << russian.places.join(", ").toStdString();
    EXPECT_TRUE(russian.fits) << russian.filters.join(" | ").toStdString();

    Switch(Language::English);
    const Seen english = open("PreviewCommand");
    EXPECT_EQ(english.title, QStringLiteral("Choose files to preview"));
    EXPECT_EQ(english.folderType, QStringLiteral("Folder"));
    EXPECT_TRUE(english.places.contains(QStringLiteral("Computer")))
        << english.places.join(", ").toStdString();
    EXPECT_TRUE(english.fits) << english.filters.join(" | ").toStdString();
    EXPECT_TRUE(english.filters.value(1).startsWith(QStringLiteral("Georeferencing files (")))
        << english.filters.join(" | ").toStdString();
    EXPECT_EQ(open("ConvertFilesCommand").title, QStringLiteral("Choose raster tables"));
    EXPECT_TRUE(sink_->boxes.empty());
}

TEST_F(LanguageTest, InEnglishARunAndTheCommonPointsDialogSpeakEnglish) {
    Switch(Language::English);
    TempDir dir;
    const std::string table = dir.Write("A.TAB", "  (150,250) (0,0)\n");
    TypeAll({{"EX1", "1000"}});
    main_->ConvertFiles({QString::fromStdString(table)});
    WaitForRun();
    ASSERT_EQ(sink_->boxes.size(), 1u);
    EXPECT_EQ(sink_->boxes[0].text, QStringLiteral("Conversion completed for 1 file(s)"));

    Command("KeyFromCommonPoints")->trigger();
    auto* dialog = main_->findChild<TFitDialog*>(QStringLiteral("FitDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Key from common points"));
    EXPECT_EQ(dialog->ApplyButton->text(), QStringLiteral("Apply"));
    EXPECT_EQ(dialog->PointsTable->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
    EXPECT_EQ(dialog->KeyLabel->text(),
              QStringLiteral("The rigid model needs at least 2 common points, 0 given"));
    dialog->Form().PasteRows(0, "A 0 0 1000 2000\nB 100 0 1000 2100\n");
    dialog->PointsTable->setItem(5, 0, new QTableWidgetItem);  // any edit shows the state again
    EXPECT_TRUE(dialog->KeyLabel->text().contains(QStringLiteral("RMS: 0")))
        << dialog->KeyLabel->text().toStdString();
    QTest::mouseClick(dialog->ApplyButton, Qt::LeftButton);
    EXPECT_EQ(Shown("KeyLabel"), QStringLiteral("Key from common points: rigid, N = 2, RMS = 0"));
    // The two-point fields set aside say why, in the window's language; the rotation's row shows
    // the fitted key's rotation.
    EXPECT_EQ(Find("LX1")->toolTip(),
              QStringLiteral("The key from common points is in use; typing into a field brings "
                             "back the two-point key"));
    EXPECT_EQ(Shown("ED2"), QStringLiteral("90"));

    // Switching with the dialog made words it and the key line anew.
    Switch(Language::Russian);
    EXPECT_EQ(Shown("KeyLabel"), QStringLiteral("Ключ по общим точкам: жёсткая, N = 2, СКО = 0"));
    EXPECT_EQ(Find("LX1")->toolTip(),
              QStringLiteral("Действует ключ по общим точкам; ввод в поле вернёт ключ по двум "
                             "точкам"));
    EXPECT_EQ(dialog->ApplyButton->text(), QStringLiteral("Применить"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Ключ по общим точкам"));
    EXPECT_EQ(dialog->PointsTable->horizontalHeaderItem(0)->text(), QStringLiteral("Имя"));
}
