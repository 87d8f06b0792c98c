#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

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
    EXPECT_TRUE(key->text().contains(QStringLiteral("Поворот: 90° = 90° 0′ 0″")))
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
