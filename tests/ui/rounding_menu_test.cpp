/*
 * Opens the rounding menu by releasing a mouse button over its drop-down button, and checks where
 * it opens, what its six items hold and what choosing one changes. A choice writes its digit into
 * the rounding field and leaves the parameters and the shown results as they were. The field
 * itself takes any typed text without raising a box.
 */
#include <QMenu>

#include "window_fixture.h"

using namespace tabtransform;

namespace {

class RoundingMenu : public WindowTest, public ::testing::WithParamInterface<Qt::MouseButton> {
  protected:
    QMenu* Menu() const { return Find<QMenu>("PSelectRound"); }

    // Releases the button over the drop-down button and checks the menu opened just below the
    // drop-down field.
    void OpenMenu(Qt::MouseButton button) const {
        QTest::mouseRelease(Find("SpeedButton8"), button, {}, QPoint(6, 9));
        ASSERT_TRUE(Menu()->isVisible());
        // The expected place is fixed in the client area and turned into screen coordinates, so
        // after the window has moved the menu must have moved with it.
        EXPECT_EQ(Menu()->pos(), Client()->mapToGlobal(QPoint(165, 287)));
    }
};

}  // namespace

TEST_P(RoundingMenu, OpensBelowTheFieldOnTheReleaseOfAnyButton) {
    OpenMenu(GetParam());
    Menu()->hide();
    main_->move(40, 30);
    OpenMenu(GetParam());
    Menu()->hide();
}

INSTANTIATE_TEST_SUITE_P(Window, RoundingMenu,
                         ::testing::Values(Qt::LeftButton, Qt::RightButton, Qt::MiddleButton),
                         [](const auto& info) { return ButtonName(info.param); });

TEST_F(WindowTest, RoundingItemsWriteTheirDigitAndNothingElse) {
    QMenu* menu = Find<QMenu>("PSelectRound");
    const char* items[] = {"N1", "N11", "N21", "N31", "N41", "N51"};
    ASSERT_EQ(menu->actions().size(), 6);
    for (int digit = 0; digit < 6; ++digit) {
        QAction* item = menu->actions()[digit];
        EXPECT_EQ(item->objectName(), items[digit]);
        EXPECT_EQ(item->text(), QString::number(digit));
        EXPECT_EQ(item->toolTip(), QString::number(digit));
    }
    EXPECT_FALSE(menu->actions()[0]->icon().isNull());
    EXPECT_EQ(main_->contextMenuPolicy(), Qt::DefaultContextMenu);

    // TypeAll also empties the list of boxes, so the check for no boxes at the end counts from
    // here.
    TypeAll(
        {{"LX2", "3"}, {"LY2", "4"}, {"EX1", "10"}, {"EY1", "10"}, {"EX2", "10"}, {"EY2", "20"}});
    const TransformParameters before = main_->Parameters();
    const QString ld10 = Shown("LD10");
    for (int digit : {3, 5, 0}) {
        QTest::mouseRelease(Find("SpeedButton8"), Qt::LeftButton);
        ASSERT_TRUE(menu->isVisible());
        QAction* item = menu->actions()[digit];
        // A real click at the middle of the item: the menu must close by itself and the item's
        // action must run.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(Shown("EdRound"), QString::number(digit));
    }
    EXPECT_EQ(main_->Parameters(), before);
    EXPECT_EQ(Shown("LD10"), ld10);
    EXPECT_TRUE(sink_->boxes.empty());
}

TEST_F(WindowTest, TextTypedIntoTheRoundingFieldStaysAsTyped) {
    // A rejected entry field would show its error again at any recomputation.
    Type("LX1", "");
    ASSERT_EQ(sink_->boxes.size(), 1u);
    Type("EdRound", "abc");
    EXPECT_EQ(Shown("EdRound"), "abc");
    Type("EdRound", "7,5 ");
    EXPECT_EQ(Shown("EdRound"), "7,5 ");
    // Still the one box that emptying LX1 raised: neither text set off a recomputation.
    EXPECT_EQ(sink_->boxes.size(), 1u);
}
