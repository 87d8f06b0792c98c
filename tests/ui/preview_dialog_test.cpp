/*
 * Draws one table before and after a move with PreviewSvg, gives the picture to the preview dialog
 * and ends the dialog once by each of its two buttons. Each round makes a new dialog, and ClickIn
 * returns what its exec() gave, so the result can be tied to the button clicked.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "preview/preview_svg.h"
#include "ui/preview_dialog.h"

using namespace tabtransform;

namespace {

QByteArray Picture() {
    PreviewFile file{"a.TAB", {{0, 0}, {10, 0}, {0, 10}}, {{5, 5}, {15, 5}, {5, 15}}};
    TransformParameters p;
    p.reduced.station.x = 5;
    p.reduced.station.y = 5;
    return QByteArray::fromStdString(PreviewSvg({file}, p));
}

// Shows the dialog modally, as the window does, and clicks the named button once it is up.
int ClickIn(TPreview& dialog, const char* button) {
    // exec() returns only when the dialog ends, so the click is queued first and the dialog's own
    // event loop delivers it.
    QTimer::singleShot(0, &dialog, [&dialog, button] {
        auto* found = dialog.findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(found, nullptr) << button;
        QTest::mouseClick(found, Qt::LeftButton);
    });
    return dialog.exec();
}

}  // namespace

TEST(PreviewDialog, ShowsThePictureAndEndsByItsButtons) {
    const struct {
        const char* button;
        int result;
    } cases[] = {{"PreviewConvert", QDialog::Accepted}, {"PreviewClose", QDialog::Rejected}};
    for (const auto& c : cases) {
        TPreview dialog(Picture());
        EXPECT_EQ(dialog.objectName(), "Preview");
        EXPECT_TRUE(dialog.PictureValid());
        EXPECT_EQ(dialog.findChild<QWidget*>("PreviewPicture"), dialog.Picture);
        EXPECT_EQ(dialog.Convert->text(), "Преобразовать");
        EXPECT_EQ(dialog.Close->text(), "Закрыть");
        EXPECT_EQ(ClickIn(dialog, c.button), c.result) << c.button;
    }
    // An unfinished tag is no SVG, and the dialog must say so.
    EXPECT_FALSE(TPreview(QByteArray("<svg")).PictureValid());
}
