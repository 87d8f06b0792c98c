/*
 * Releases mouse buttons over the status bar and looks at the links handed to the recording opener
 * and the boxes handed to the recording sink. The place across the bar alone decides: one panel
 * opens the web page, the next a mail, and the rest nothing. Further tests compare the panels'
 * texts with those links and make the opener refuse, which gives a plain box for mail and an error
 * box for the web page.
 */
#include <QUrl>

#include "ui/status_bar.h"
#include "window_fixture.h"

using namespace tabtransform;

namespace {

const QString kMailLink = QStringLiteral("mailto:") + TABTRANSFORM_MAIL_ADDRESS +
                          QStringLiteral("?subject=Re: Korvelin&body=   Добрый день, Admin !%0d");

struct Release {
    int x;
    Qt::MouseButton button;
    const char* opens;  // nullptr: nothing happens
};

// The first panel covers x 0 to 99 and the second starts at 102. The left edge pixel of each, 0
// and 102, opens nothing, nor does the gap at 100 and 101; so 1 to 99 open the page and 103 to 201
// the mail.
const Release kReleases[] = {
    {50, Qt::LeftButton, TABTRANSFORM_WEB_PAGE},
    {1, Qt::RightButton, TABTRANSFORM_WEB_PAGE},
    {99, Qt::MiddleButton, TABTRANSFORM_WEB_PAGE},
    {150, Qt::LeftButton, "mail"},
    {103, Qt::RightButton, "mail"},
    {201, Qt::MiddleButton, "mail"},
    {0, Qt::LeftButton, nullptr},
    {100, Qt::LeftButton, nullptr},
    {101, Qt::LeftButton, nullptr},
    {102, Qt::LeftButton, nullptr},
    {202, Qt::LeftButton, nullptr},
    {230, Qt::LeftButton, nullptr},
    {400, Qt::RightButton, nullptr},
};

class StatusBarRelease : public WindowTest, public ::testing::WithParamInterface<Release> {};

}  // namespace

TEST_P(StatusBarRelease, OnlyXDecides) {
    const Release& r = GetParam();
    // Three heights with Shift held: neither may matter, so the opener gets the same link three
    // times or none at all.
    for (int y : {2, 10, 18}) {
        QTest::mouseRelease(Find("StatusBar1"), r.button, Qt::ShiftModifier, QPoint(r.x, y));
    }
    if (!r.opens) {
        EXPECT_TRUE(opener_->links.empty());
    } else {
        const QString link =
            QString::fromUtf8(r.opens) == "mail" ? kMailLink : TABTRANSFORM_WEB_PAGE;
        EXPECT_EQ(opener_->links, std::vector<QString>(3, link));
    }
    EXPECT_TRUE(sink_->boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Window, StatusBarRelease, ::testing::ValuesIn(kReleases),
                         [](const auto& info) {
                             // Appended piece by piece: GCC 12 at -O3 takes the sum of
                             // temporaries for overlapping copies (-Wrestrict).
                             std::string name = "X";
                             // Gives names such as X50Left. Test names must be unique, so two rows
                             // may not share both x and button.
                             name += std::to_string(info.param.x);
                             name += ButtonName(info.param.button);
                             return name;
                         });

TEST_F(WindowTest, PanelsShowTheAddressesTheyOpen) {
    const auto* bar = Find<TStatusBar>("StatusBar1");
    EXPECT_EQ(bar->PanelRect(0).left(), 0);
    EXPECT_EQ(bar->PanelRect(0).width(), 100);
    EXPECT_EQ(bar->PanelRect(1).left(), 102);
    EXPECT_EQ(bar->PanelRect(2).left(), 204);
    EXPECT_FALSE(bar->Panels()[0].text.contains("://"));
    // The panel shows the address without its scheme, so it must follow "://" directly in the
    // link.
    EXPECT_TRUE(QString(TABTRANSFORM_WEB_PAGE).contains("://" + bar->Panels()[0].text));
    EXPECT_TRUE(kMailLink.startsWith("mailto:" + bar->Panels()[1].text + "?"));
}

TEST_F(WindowTest, AMailProgramThatCannotBeReachedGetsThePlainBox) {
    opener_->works = false;
    QTest::mouseRelease(Find("StatusBar1"), Qt::LeftButton, {}, QPoint(150, 9));
    EXPECT_EQ(opener_->links, std::vector<QString>{kMailLink});
    ASSERT_EQ(sink_->boxes.size(), 1u);
    EXPECT_FALSE(sink_->boxes[0].error);
    EXPECT_EQ(sink_->boxes[0].text, "Auto method failed.");
}

TEST_F(WindowTest, AWebPageThatCannotBeOpenedGetsTheErrorBox) {
    opener_->works = false;
    QTest::mouseRelease(Find("StatusBar1"), Qt::LeftButton, {}, QPoint(50, 9));
    // The second release must try again and show its own box: a refusal is not remembered.
    QTest::mouseRelease(Find("StatusBar1"), Qt::LeftButton, {}, QPoint(50, 9));
    EXPECT_EQ(opener_->links.size(), 2u);
    ASSERT_EQ(sink_->boxes.size(), 2u);
    EXPECT_TRUE(sink_->boxes[0].error);
    EXPECT_EQ(sink_->boxes[0].text,
              ErrorBoxText(QStringLiteral("Cannot open the web page ") + TABTRANSFORM_WEB_PAGE));
    EXPECT_TRUE(main_->isVisible());
}
