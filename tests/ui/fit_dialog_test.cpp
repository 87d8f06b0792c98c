#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextLayout>
#include <cstdlib>

#include "common_points_fixture.h"
#include "temp_dir.h"
#include "ui/fit_dialog.h"
#include "window_fixture.h"

using namespace tabtransform;

namespace {

const char* const kEight = kEightCommonPoints;

class FitDialogTest : public WindowTest {
  protected:
    TFitDialog* Open() {
        main_->findChild<QAction*>(QStringLiteral("KeyFromCommonPoints"))->trigger();
        auto* dialog = main_->findChild<TFitDialog*>(QStringLiteral("FitDialog"));
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    template <typename T>
    static T* In(QWidget* dialog, const char* name) {
        T* found = dialog->findChild<T*>(QLatin1String(name));
        if (!found)
            ADD_FAILURE() << "no control " << name;
        return found;
    }
    static void SetCell(QWidget* dialog, int row, int column, const QString& text) {
        auto* table = In<QTableWidget>(dialog, "PointsTable");
        if (QTableWidgetItem* item = table->item(row, column))
            item->setText(text);
        else
            table->setItem(row, column, new QTableWidgetItem(text));
    }
};

}  // namespace

// Typed and pasted points give the key and the residuals at once; the outlier is marked.
TEST_F(FitDialogTest, KeyAndResidualsFollowTheTable) {
    EXPECT_EQ(Shown("KeyLabel"), QStringLiteral("Ключ по двум точкам"));
    TFitDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    auto* apply = In<QPushButton>(dialog, "ApplyButton");
    auto* key = In<QLabel>(dialog, "KeyLabel");
    EXPECT_FALSE(apply->isEnabled());

    SetCell(dialog, 0, 0, "A");
    SetCell(dialog, 0, 1, "0");
    SetCell(dialog, 0, 2, "0");
    SetCell(dialog, 0, 3, "1000");
    SetCell(dialog, 0, 4, "2000");
    EXPECT_TRUE(key->text().contains(QStringLiteral("не меньше 2 общих точек, задано 1")))
        << key->text().toStdString();
    SetCell(dialog, 1, 1, "100");
    SetCell(dialog, 1, 2, "0");
    SetCell(dialog, 1, 3, "1000");
    SetCell(dialog, 1, 4, "21x0");
    EXPECT_EQ(key->text(), QStringLiteral("Строка 2, Y′: «21x0» — не число"));
    SetCell(dialog, 1, 4, "2100");
    EXPECT_TRUE(apply->isEnabled());
    // The value is held together by no-break spaces.
    EXPECT_TRUE(key->text()
                    .replace(QChar(0x00A0), QLatin1Char(' '))
                    .contains(QStringLiteral("Поворот: 90° = 90° 0′ 0″")))
        << key->text().toStdString();

    // Rows pasted from a spreadsheet replace the table from the current row on.
    auto* table = In<QTableWidget>(dialog, "PointsTable");
    table->setCurrentCell(0, 0);
    QApplication::clipboard()->setText(QString::fromUtf8(kEight));
    QTest::mouseClick(In<QPushButton>(dialog, "PasteButton"), Qt::LeftButton);
    EXPECT_EQ(table->item(7, 0)->text(), QStringLiteral("108"));
    auto* residuals = In<QTableWidget>(dialog, "ResidualsTable");
    ASSERT_EQ(residuals->rowCount(), 8);
    EXPECT_EQ(residuals->item(0, 0)->text(), QStringLiteral("106"));
    EXPECT_EQ(residuals->item(0, 4)->text(), QStringLiteral("> 3σ₀"));
    EXPECT_EQ(residuals->item(1, 4)->text(), QString());

    // The model: similarity shows its scale.
    In<QComboBox>(dialog, "ModelBox")->setCurrentIndex(1);
    EXPECT_TRUE(key->text().contains(QStringLiteral("Масштаб: "))) << key->text().toStdString();
}

// "Применить" makes the fitted key the one the next conversion uses; typing into a two-point field
// returns to the two-point key.
TEST_F(FitDialogTest, ApplyingSwitchesTheKeyAndTypingSwitchesBack) {
    TempDir dir;
    const std::string points =
        dir.Write("points.txt", "A 0 0 1000 2000\nB 100 0 1000 2100\nC 0 100 900 2000\n");
    TFitDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->SetFileChooser([&](bool) { return QString::fromStdString(points); });
    QTest::mouseClick(In<QPushButton>(dialog, "LoadButton"), Qt::LeftButton);
    EXPECT_EQ(In<QTableWidget>(dialog, "PointsTable")->item(2, 0)->text(), QStringLiteral("C"));
    QTest::mouseClick(In<QPushButton>(dialog, "ApplyButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(main_->FittedKeyActive());
    EXPECT_EQ(Shown("KeyLabel"), QStringLiteral("Ключ по общим точкам: жёсткая, N = 3, СКО = 0"));

    const std::string tab = dir.Write("A.TAB", "  (150,250) (0,0)\n");
    main_->ConvertFiles({QString::fromStdString(tab)});
    WaitForRun();
    EXPECT_EQ(TempDir::Read(tab), "  (750,2150) (0,0)\r\n");

    Type("EX1", "10");
    EXPECT_FALSE(main_->FittedKeyActive());
    EXPECT_EQ(Shown("KeyLabel"), QStringLiteral("Ключ по двум точкам"));
    dir.Write("A.TAB", "  (150,250) (0,0)\n");
    main_->ConvertFiles({QString::fromStdString(tab)});
    WaitForRun();
    EXPECT_EQ(TempDir::Read(tab), "  (160,250) (0,0)\r\n");  // X shifted by 10 - 0
}

// At the size the dialog opens with, every column of both tables is in sight, none behind a
// scroll bar, and a column of coordinates holds seven whole digits and three decimals.
TEST_F(FitDialogTest, AtItsDefaultSizeEveryColumnIsInSight) {
    TFitDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    for (const char* name : {"PointsTable", "ResidualsTable"}) {
        auto* table = In<QTableWidget>(dialog, name);
        const int seen = table->viewport()->width();
        const int coordinate = table->fontMetrics().horizontalAdvance(QStringLiteral("6543210.123"));
        EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << name;
        for (int column = 0; column < table->columnCount(); ++column) {
            EXPECT_LE(table->columnViewportPosition(column) + table->columnWidth(column), seen)
                << name << ", column " << column;
            if (column >= 1 && column <= 3) {
                EXPECT_GE(table->columnWidth(column), coordinate) << name << ", column " << column;
            }
        }
    }
}

// The key's label wraps where it must, but never inside the rotation's value: at the narrowest
// the dialog gets, the value and its degrees, minutes and seconds stand on one line.
TEST_F(FitDialogTest, TheRotationValueIsNeverBrokenAcrossLines) {
    TFitDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // Two points turned by atan(1/3): a rotation of many digits.
    QApplication::clipboard()->setText(QStringLiteral("A\t0\t0\t0\t0\nB\t300\t0\t300\t100\n"));
    In<QTableWidget>(dialog, "PointsTable")->setCurrentCell(0, 0);
    QTest::mouseClick(In<QPushButton>(dialog, "PasteButton"), Qt::LeftButton);
    dialog->resize(dialog->minimumSizeHint());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QCoreApplication::processEvents();

    auto* key = In<QLabel>(dialog, "KeyLabel");
    const FitState& state = dialog->Form().State();
    ASSERT_FALSE(state.rotation.empty());
    const QString value = QString::fromStdString(state.rotation + "° = " + state.rotationDms);
    QString line;
    for (const QString& paragraph : key->text().split(QLatin1Char('\n'))) {
        if (paragraph.startsWith(QStringLiteral("Поворот")))
            line = paragraph;
    }
    ASSERT_FALSE(line.isEmpty()) << key->text().toStdString();
    const int start = line.length() - static_cast<int>(value.length());
    ASSERT_GT(start, 0);
    EXPECT_EQ(QString(line).replace(QChar(0x00A0), QLatin1Char(' ')).mid(start), value);

    // The label's own line breaking, at the label's width.
    QTextLayout layout(line, key->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(key->contentsRect().width());
        EXPECT_FALSE(l.textStart() > start && l.textStart() < line.length())
            << "a line begins inside the value: " << line.mid(l.textStart()).toStdString();
        ++lines;
    }
    layout.endLayout();
    EXPECT_GE(lines, 1);
}

// Every residual arrow stays inside the picture, also at the outermost points and in a large
// picture: nothing but the frame is drawn on its edge.
TEST_F(FitDialogTest, ResidualArrowsStayInsideThePicture) {
    TFitDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // Points on one line whose reduced distances are longer: the end points' residuals point
    // outward, along the line.
    QApplication::clipboard()->setText(
        QStringLiteral("A\t0\t0\t-1\t0\nB\t100\t0\t100\t0\nC\t200\t0\t201\t0\n"));
    In<QTableWidget>(dialog, "PointsTable")->setCurrentCell(0, 0);
    QTest::mouseClick(In<QPushButton>(dialog, "PasteButton"), Qt::LeftButton);
    ASSERT_TRUE(dialog->Form().State().fit.has_value());
    for (const QSize size : {QSize(860, 560), QSize(1200, 900)}) {
        dialog->resize(size);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QCoreApplication::processEvents();
        auto* plot = In<TResidualPlot>(dialog, "ResidualPlot");
        const QImage picture = plot->grab().toImage();
        int coloured = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const bool edge = x < 3 || y < 3 || x >= picture.width() - 3 ||
                                  y >= picture.height() - 3;
                const QColor c = picture.pixelColor(x, y);
                // The arrows are blue or red; the frame is grey and the ground white.
                const bool arrow = std::abs(c.red() - c.blue()) > 40;
                if (edge && arrow)
                    ++coloured;
            }
        }
        EXPECT_EQ(coloured, 0) << "picture of " << picture.width() << "x" << picture.height();
    }
}

// After "Применить" the main window shows the key that the next run uses where the angles stand:
// the rotation's row gives the fitted key's rotation, the two-point fields and the angles they
// give are greyed, with a tooltip that says why, and still take typing. A keystroke in one of
// them brings the two-point key back, as it was.
TEST_F(FitDialogTest, AfterApplyingTheMainWindowShowsTheFittedRotation) {
    TypeAll({{"LX2", "3"}, {"LY2", "4"}, {"EX1", "10"}, {"EY1", "10"}, {"EX2", "10"},
             {"EY2", "20"}});
    EXPECT_EQ(Shown("ED2"), QStringLiteral("36.87"));
    const char* const twoPoint[] = {"LX1", "EY2", "ED1", "LD1", "LD4", "LD7"};
    const auto colour = [this](const char* name) {
        QWidget* control = Find(name);
        return control->palette().color(qobject_cast<QLineEdit*>(control) ? QPalette::Text
                                                                          : QPalette::WindowText);
    };
    std::vector<QColor> before;
    for (const char* name : twoPoint)
        before.push_back(colour(name));
    const QColor rotationColour = colour("ED2");

    TFitDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // Turned by 90°.
    QApplication::clipboard()->setText(
        QStringLiteral("A\t0\t0\t1000\t2000\nB\t100\t0\t1000\t2100\nC\t0\t100\t900\t2000\n"));
    In<QTableWidget>(dialog, "PointsTable")->setCurrentCell(0, 0);
    QTest::mouseClick(In<QPushButton>(dialog, "PasteButton"), Qt::LeftButton);
    QTest::mouseClick(In<QPushButton>(dialog, "ApplyButton"), Qt::LeftButton);
    ASSERT_TRUE(main_->FittedKeyActive());

    EXPECT_EQ(Shown("ED2") + " " + Shown("LD8") + " " + Shown("LD9") + " " + Shown("LD10"),
              QStringLiteral("90 90 0 0"));
    for (std::size_t i = 0; i < std::size(twoPoint); ++i) {
        QWidget* control = Find(twoPoint[i]);
        EXPECT_NE(colour(twoPoint[i]), before[i]) << twoPoint[i] << " is not greyed";
        EXPECT_FALSE(control->toolTip().isEmpty()) << twoPoint[i];
        EXPECT_TRUE(control->isEnabled()) << twoPoint[i];
    }
    // The rotation's row shows the active key: it keeps its colour.
    EXPECT_FALSE(Find("ED2")->toolTip().isEmpty());
    EXPECT_EQ(colour("ED2"), rotationColour);

    // The two-point key comes back at a keystroke, rotation and colours with it.
    Type("LX1", "0");
    EXPECT_FALSE(main_->FittedKeyActive());
    EXPECT_EQ(Shown("ED2") + " " + Shown("LD8") + " " + Shown("LD9") + " " + Shown("LD10"),
              QStringLiteral("36.87 36 52 11.43"));
    for (std::size_t i = 0; i < std::size(twoPoint); ++i) {
        EXPECT_EQ(colour(twoPoint[i]), before[i]) << twoPoint[i];
        EXPECT_TRUE(Find(twoPoint[i])->toolTip().isEmpty()) << twoPoint[i];
    }
    EXPECT_TRUE(sink_->boxes.empty());
}
