/*
 * Checks the freshly opened main window, and the progress window beside it, against fixed
 * expectations for geometry, text, colours, tab order, resizing and closing. One table, kLayout,
 * holds the expected place and text of the controls and drives the first two tests: one compares
 * it with the live widgets, the other ties it to kMainLayout, the table the program itself uses.
 * TextOf lets both read a caption without knowing the widget's class. The remaining tests take
 * single settings straight from the fixture's windows. The tests that name 601 by 373 rely on the
 * client area still having its start size.
 */
#include <QAbstractButton>
#include <QFrame>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

#include <set>

#include "form/window_layout.h"
#include "ui/layout_controls.h"
#include "ui/status_bar.h"
#include "window_fixture.h"

using namespace tabtransform;

namespace {

struct Placement {
    // The objectName passed to Find, also printed with a failed check so that the row can be told
    // from the others.
    const char* name;
    QRect geometry;    // in the client area, or in the panel that holds the control
    const char* text;  // nullptr: the control shows no text of its own
};

// The rows at the bottom stack without a gap: Memo ends at 289 + 24 = 313, where Panel1 starts;
// Panel1 ends at 313 + 41 = 354, where StatusBar1 starts; that one ends at 354 + 19 = 373, the
// client height. Coordinates inside a panel start again from its own corner, which is why the two
// large buttons have y = 6.
const Placement kLayout[] = {
    {"Panel2", {0, 0, 601, 25}, nullptr},
    {"Memo1",
     {1, 1, 599, 23},
     "При нулевых значениях приведённых координат можно ввести дирекционный угол или угол "
     "вращения"},
    {"Label1", {16, 32, 173, 13}, "Условные координаты точек"},
    {"Label3", {48, 56, 41, 13}, "стояния"},
    {"Label20", {136, 56, 22, 13}, "Х1 ="},
    {"LX1", {168, 56, 90, 14}, "0"},
    {"Label21", {272, 56, 22, 13}, "Y1 ="},
    {"LY1", {302, 56, 90, 14}, "0"},
    {"Label35", {408, 56, 22, 13}, "Z1 ="},
    {"LZ1", {438, 56, 51, 14}, "0"},
    {"Label4", {48, 78, 54, 13}, "наведения"},
    {"Label22", {136, 78, 22, 13}, "Х2 ="},
    {"LX2", {168, 78, 90, 14}, "0"},
    {"Label23", {272, 78, 22, 13}, "Y2 ="},
    {"LY2", {302, 78, 90, 14}, "0"},
    {"Label36", {408, 78, 22, 13}, "Z2 ="},
    {"LZ2", {438, 78, 51, 14}, "0"},
    {"Label16", {48, 100, 99, 13}, "дирекционный угол"},
    {"LD1", {168, 100, 50, 13}, "0"},
    {"LD2", {232, 100, 33, 13}, "0"},
    {"LD3", {274, 100, 33, 13}, "0"},
    {"LD4", {316, 100, 33, 13}, "0"},
    {"Label30", {266, 100, 89, 13}, "*             '             \""},
    {"Label2", {16, 128, 187, 13}, "Приведённые коорднаты точек"},
    {"Label13", {48, 152, 41, 13}, "стояния"},
    {"Label5", {136, 152, 22, 13}, "Х1 ="},
    {"EX1", {168, 152, 90, 14}, "0"},
    {"Label6", {272, 152, 22, 13}, "Y1 ="},
    {"EY1", {302, 152, 90, 14}, "0"},
    {"Label39", {408, 152, 22, 13}, "Z1 ="},
    {"EZ1", {438, 152, 51, 14}, "0"},
    {"Label14", {48, 174, 54, 13}, "наведения"},
    {"Label7", {136, 174, 22, 13}, "Х2 ="},
    {"EX2", {168, 174, 90, 14}, "0"},
    {"Label8", {272, 174, 22, 13}, "Y2 ="},
    {"EY2", {302, 174, 90, 14}, "0"},
    {"Label40", {408, 174, 22, 13}, "Z2 ="},
    {"EZ2", {438, 174, 51, 14}, "0"},
    {"Label15", {48, 196, 99, 13}, "дирекционный угол"},
    {"ED1", {168, 196, 50, 14}, "0"},
    {"LD5", {232, 196, 33, 13}, "0"},
    {"LD6", {274, 196, 33, 13}, "0"},
    {"LD7", {316, 196, 33, 13}, "0"},
    {"Label32", {266, 196, 89, 13}, "*             '             \""},
    {"Label9", {16, 224, 187, 13}, "Вращение условных координат"},
    {"Label10", {48, 248, 22, 13}, "угол"},
    {"ED2", {168, 248, 50, 14}, "0"},
    {"LD8", {232, 248, 33, 13}, "0"},
    {"LD9", {274, 248, 33, 13}, "0"},
    {"LD10", {316, 248, 33, 13}, "0"},
    {"Label11", {266, 248, 89, 13}, "*             '             \""},
    {"Label12", {47, 271, 63, 13}, "окуругление"},
    {"Bevel1", {165, 267, 81, 20}, nullptr},
    {"EdRound", {168, 270, 62, 14}, "0"},
    {"SpeedButton8", {232, 268, 13, 18}, ""},
    {"Memo", {0, 289, 601, 24}, ""},
    {"Panel1", {0, 313, 601, 41}, nullptr},
    {"SpeedButton2", {160, 6, 113, 25}, "Преобразовать"},
    {"SpeedButton1", {328, 6, 113, 25}, "Выход"},
    {"StatusBar1", {0, 354, 601, 19}, nullptr},
};

// Tries the widget classes in turn, since QWidget has no common text property. QPlainTextEdit
// needs its own branch because it doesn't derive from QTextEdit.
QString TextOf(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* field = qobject_cast<const QLineEdit*>(widget))
        return field->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* memo = qobject_cast<const QTextEdit*>(widget))
        return memo->toPlainText();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(widget))
        return memo->toPlainText();
    // A visible marker rather than an empty string: a row that expects "" would otherwise match a
    // widget whose text can't be read at all.
    return QStringLiteral("<no text>");
}

}  // namespace

TEST_F(WindowTest, EveryControlStandsWhereTheFormPutsIt) {
    for (const Placement& row : kLayout) {
        const QWidget* control = Find(row.name);
        if (!control)
            continue;
        EXPECT_EQ(control->geometry(), row.geometry) << row.name;
        // An empty string still counts as an expectation here, so SpeedButton8 and Memo are
        // checked to show nothing; a null pointer skips the comparison.
        if (row.text) {
            EXPECT_EQ(TextOf(control), QString::fromUtf8(row.text)) << row.name;
        }
    }
    // The Х of the X captions is the Cyrillic letter.
    EXPECT_EQ(Shown("Label20").front().unicode(), 0x0425);
}

TEST_F(WindowTest, TheControlsAreMadeFromTheFormsLayoutTable) {
    // The table holds the controls above and no other, each where it stands above.
    std::set<std::string> held;
    for (const Placement& row : kLayout)
        held.insert(row.name);
    // The set folds repeated names into one, so the sizes agree only if kMainLayout has as many
    // rows as kLayout has distinct names. Together with the lookup of each row below, an
    // additional control in the program's table shows up here.
    EXPECT_EQ(held.size(), std::size(kMainLayout));
    for (const LayoutControl& row : kMainLayout) {
        EXPECT_EQ(held.count(row.name), 1u) << row.name;
        const QWidget* control = Find(row.name);
        if (!control)
            continue;
        // A row with a null `within` belongs directly to the client area, whose objectName is
        // "Client"; otherwise the parent must be the named panel.
        EXPECT_EQ(control->parentWidget()->objectName(), row.within ? row.within : "Client")
            << row.name;
        // Recomputes the rectangle from the table for a 601 by 373 client area, so the comparison
        // holds only while the window has not been resized.
        EXPECT_EQ(control->geometry(), PlaceInParent(kMainLayout, row, 601, 373)) << row.name;
        if (row.text) {
            EXPECT_EQ(TextOf(control), QString::fromUtf8(row.text)) << row.name;
        }
    }
}

TEST_F(WindowTest, WindowAndControlSettings) {
    EXPECT_EQ(main_->objectName(), "Main");
    EXPECT_EQ(main_->windowTitle(),
              "Трансформирование координатной привязки растра в TAB файлах  программы MapInfo");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Трансформирование TAB файлов");
    EXPECT_EQ(main_->pos(), QPoint(120, 110));
    EXPECT_EQ(Client()->size(), QSize(601, 373));
    // The menu bar stands above the client area and takes nothing of it.
    const QWidget* bar = Find("MainMenu");
    // QRect::bottom() is top + height - 1, the last row inside the bar, so adding 1 gives the
    // first row below it.
    EXPECT_EQ(Client()->geometry().top(), bar->geometry().bottom() + 1);
    EXPECT_FALSE(main_->windowIcon().isNull());
    EXPECT_TRUE(main_->windowFlags() & Qt::WindowMaximizeButtonHint);

    for (const char* name : {"Label1", "Label2", "Label9"}) {
        const QLabel* heading = Find<QLabel>(name);
        EXPECT_TRUE(heading->font().bold()) << name;
        EXPECT_EQ(heading->palette().color(QPalette::WindowText), QColor(0, 0, 160)) << name;
    }
    // These ten names are built at run time, LD1 to LD10. Alignment is tested with a mask, so a
    // vertical flag set beside AlignRight does no harm.
    for (int i = 1; i <= 10; ++i) {
        const std::string name = "LD" + std::to_string(i);
        const QLabel* value = Find<QLabel>(name.c_str());
        EXPECT_TRUE(value->alignment() & Qt::AlignRight) << name;
        // Without autoFillBackground a plain label lets its parent show through, and the Window
        // colour checked next would never be painted.
        EXPECT_TRUE(value->autoFillBackground()) << name;
        // Compared with the tooltip colour of the same palette instead of a fixed value, so the
        // check holds under any colour scheme.
        EXPECT_EQ(value->palette().color(QPalette::Window),
                  value->palette().color(QPalette::ToolTipBase))
            << name;
    }
    for (const char* name : {"LX1", "LY1", "LZ1", "LX2", "LY2", "LZ2", "EX1", "EY1", "EZ1", "EX2",
                             "EY2", "EZ2", "ED1", "ED2", "EdRound"}) {
        EXPECT_FALSE(Field(name)->hasFrame()) << name;
        EXPECT_FALSE(Field(name)->isReadOnly()) << name;
    }
    EXPECT_TRUE(Find<QLabel>("Label10")->wordWrap());
    for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton8"}) {
        const auto* button = Find<QAbstractButton>(name);
        // NoFocus keeps a click on a button from moving the focus out of a field, and keeps the
        // buttons out of the Tab chain.
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << name;
        EXPECT_FALSE(button->icon().isNull()) << name;
    }
    EXPECT_TRUE(Find<QToolButton>("SpeedButton8")->autoRaise());
    EXPECT_EQ(Find<QFrame>("Panel2")->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(Find<QFrame>("Panel1")->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(Find<QFrame>("Bevel1")->frameShadow(), QFrame::Sunken);
    // Memo is hidden at the start yet still has a place in the layout, which is why the tables
    // give it a geometry.
    EXPECT_FALSE(Find("Memo")->isVisible());
    EXPECT_EQ(Find<QPlainTextEdit>("Memo")->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(Find<QTextEdit>("Memo1")->alignment(), Qt::AlignHCenter);

    const auto& panels = Find<TStatusBar>("StatusBar1")->Panels();
    // Stops the test on a wrong count, because the loop and the text checks below index panels 0
    // to 2.
    ASSERT_EQ(panels.size(), 3u);
    const int widths[] = {100, 100, 50};
    const Qt::Alignment alignments[] = {Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft};
    const bool raised[] = {true, true, false};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(panels[i].width, widths[i]);
        EXPECT_EQ(panels[i].alignment, alignments[i]);
        EXPECT_EQ(panels[i].raised, raised[i]);
    }
    // Just the host part of the page address is shown, without scheme or path.
    EXPECT_EQ(panels[0].text, QUrl(TABTRANSFORM_WEB_PAGE).host());
    EXPECT_EQ(panels[1].text, TABTRANSFORM_MAIL_ADDRESS);
    EXPECT_EQ(panels[2].text, "");
}

TEST_F(WindowTest, StartsWithZerosEverywhereAndTheFocusInED1) {
    for (const char* name : {"LX1", "LY1", "LZ1", "LX2", "LY2", "LZ2",     "EX1", "EY1", "EZ1",
                             "EX2", "EY2", "EZ2", "ED1", "ED2", "EdRound", "LD1", "LD2", "LD3",
                             "LD4", "LD5", "LD6", "LD7", "LD8", "LD9",     "LD10"}) {
        EXPECT_EQ(Shown(name), "0") << name;
    }
    // The fields are also read back as numbers: zeros on screen must give the same parameters as a
    // default-constructed set.
    EXPECT_EQ(main_->Parameters(), TransformParameters{});
    EXPECT_EQ(QApplication::focusWidget(), Field("ED1"));
    EXPECT_FALSE(greed_->isVisible());
    EXPECT_TRUE(sink_->boxes.empty());
}

TEST_F(WindowTest, TabGoesThroughTheReducedFieldsFirst) {
    // Sixteen stops, with ED1 repeated at the end so that the last press proves the chain closes.
    // The reduced fields go point by point (EX1, EY1, EZ1, then EX2), the others axis by axis
    // (LX1, LX2, then LY1).
    const char* order[] = {"ED1", "EX1", "EY1", "EZ1", "EX2", "EY2", "EZ2",   "ED2", "EdRound",
                           "LX1", "LX2", "LY1", "LY2", "LZ1", "LZ2", "Memo1", "ED1"};
    Field("ED1")->setFocus();
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // The key goes to whichever widget has the focus now, so each step starts from the result
        // of the one before. An editable QTextEdit takes Tab as input unless told otherwise, so
        // the step from Memo1 to ED1 also shows that Memo1 passes the key on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), order[i]) << "after " << order[i - 1];
    }
    // Entering a field by Tab selects its whole text.
    EXPECT_EQ(Field("ED1")->selectedText(), "0");
}

TEST_F(WindowTest, ControlsOnAnEdgeFollowTheClientWidth) {
    // Grows the whole window by the wanted change of the client area, 199 by 127, so the height of
    // the menu bar needn't be known.
    main_->resize(main_->size() + QSize(800 - 601, 500 - 373));
    ASSERT_EQ(Client()->size(), QSize(800, 500));
    EXPECT_EQ(Find("Panel2")->geometry(), QRect(0, 0, 800, 25));
    // Memo1 keeps a margin of one pixel on both sides of its panel: 800 - 2 = 798.
    EXPECT_EQ(Find("Memo1")->geometry(), QRect(1, 1, 798, 23));
    // The bottom rows keep their heights and stack upwards from the new edge: 500 - 19 = 481, 481
    // - 41 = 440, 440 - 24 = 416. Memo is moved along although it is hidden.
    EXPECT_EQ(Find("StatusBar1")->geometry(), QRect(0, 481, 800, 19));
    EXPECT_EQ(Find("Panel1")->geometry(), QRect(0, 440, 800, 41));
    EXPECT_EQ(Find("Memo")->geometry(), QRect(0, 416, 800, 24));
    // Controls not tied to an edge stay put. SpeedButton2 keeps y = 6 because that is relative to
    // Panel1, which itself moved down.
    EXPECT_EQ(Find("LX1")->geometry(), QRect(168, 56, 90, 14));
    EXPECT_EQ(Find("SpeedButton2")->geometry(), QRect(160, 6, 113, 25));
}

TEST_F(WindowTest, ProgressWindowSettings) {
    EXPECT_EQ(greed_->objectName(), "Greed");
    EXPECT_EQ(greed_->windowTitle(), "Градусник процесса");
    EXPECT_EQ(greed_->size(), QSize(374, 68));
    // Equal minimum and maximum sizes mean the user can't resize the window.
    EXPECT_EQ(greed_->minimumSize(), greed_->maximumSize());
    EXPECT_EQ(greed_->PBar->objectName(), "PBar");
    EXPECT_EQ(greed_->PSubBar->objectName(), "PSubBar");
    EXPECT_EQ(greed_->PBar->geometry(), QRect(0, 0, 374, 16));
    EXPECT_EQ(greed_->PSubBar->geometry(), QRect(0, 17, 374, 16));
    EXPECT_EQ(greed_->ProgressCancel->objectName(), "ProgressCancel");
    EXPECT_EQ(greed_->ProgressCancel->geometry(), QRect(150, 39, 75, 23));
    EXPECT_EQ(greed_->ProgressCancel->text(), "Отмена");
    EXPECT_FALSE(greed_->ProgressCancel->isEnabled()) << "no run works";
    for (QProgressBar* gauge : {greed_->PBar, greed_->PSubBar}) {
        EXPECT_EQ(gauge->minimum(), 0);
        EXPECT_EQ(gauge->maximum(), 100);
        EXPECT_EQ(gauge->value(), 0);
        EXPECT_EQ(gauge->text(), "0%");
    }

    // Shown from hidden, both gauges start again at 0; shown again while up, they stay.
    greed_->PBar->setValue(40);
    // Both gauges need a value other than 0 before the first show, or the reset couldn't be seen.
    greed_->PSubBar->setValue(7);
    greed_->ShowCentred();
    EXPECT_EQ(greed_->PBar->value(), 0);
    EXPECT_EQ(greed_->PSubBar->value(), 0);
    const QRect screen = greed_->screen()->availableGeometry();
    // Half the window size is taken off the centre, 187 and 34. On an 800 by 600 area starting at
    // 0, QRect::center() is (399, 299), which puts the window at (212, 265).
    EXPECT_EQ(greed_->pos(), screen.center() - QPoint(374 / 2, 68 / 2));
    greed_->PBar->setValue(40);
    // The window is already up, so this call must not wipe the progress shown so far.
    greed_->ShowCentred();
    EXPECT_EQ(greed_->PBar->value(), 40);
    EXPECT_EQ(greed_->PBar->text(), "40%");
    greed_->hide();
}

TEST_F(WindowTest, ExitAndTheCloseBoxCloseAtOnce) {
    QTest::mouseClick(Find("SpeedButton1"), Qt::LeftButton);
    EXPECT_FALSE(main_->isVisible());
    // The button closed the window without destroying it, so the same object can be shown again
    // for the second way out.
    main_->show();
    // close() returns true only if the window accepted the close event; the empty box list below
    // shows that no question was asked on either way.
    EXPECT_TRUE(main_->close());
    EXPECT_FALSE(main_->isVisible());
    EXPECT_TRUE(sink_->boxes.empty());
}
