/*
 * The dialog stacks a self-scaling SVG widget, an optional note and a row of two buttons. It
 * converts nothing itself: the buttons only end it as accepted or rejected, and the caller acts on
 * that result. The widgets have the dialog as their parent, which deletes them.
 */
#include "ui/preview_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace tabtransform {

namespace {

// Draws an SVG document as large as fits, in its own proportions, on white.
class SvgPicture : public QWidget {
  public:
    // The renderer is a member and also a child of this widget. Members are destroyed before the
    // base class deletes its children, so it is freed only once.
    SvgPicture(const QByteArray& svg, QWidget* parent) : QWidget(parent), renderer_(svg, this) {
        setMinimumSize(450, 350);
        const QSize size = renderer_.defaultSize();
        if (size.isValid())
            resize(size);
    }
    bool Valid() const { return renderer_.isValid(); }
    QSize sizeHint() const override {
        const QSize size = renderer_.defaultSize();
        // A document that could not be read has no valid default size, so a fixed one stands in.
        return size.isValid() ? size : QSize(900, 700);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!renderer_.isValid())
            return;
        QSizeF size = renderer_.defaultSize();
        // The picture grows or shrinks until one side fits, then is centred: 900 x 700 in a widget
        // of 450 x 400 becomes 450 x 350, drawn 25 pixels down.
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2,
                            size.width(), size.height());
        renderer_.render(&painter, target);
    }

  private:
    QSvgRenderer renderer_;
};

}  // namespace

TPreview::TPreview(const QByteArray& svg, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Preview"));
    setWindowTitle(tr("Просмотр"));
    setSizeGripEnabled(true);

    auto* picture = new SvgPicture(svg, this);
    picture->setObjectName(QStringLiteral("PreviewPicture"));
    Picture = picture;
    Convert = new QPushButton(tr("Преобразовать"), this);
    Convert->setObjectName(QStringLiteral("PreviewConvert"));
    Note = new QLabel(this);
    Note->setObjectName(QStringLiteral("PreviewNote"));
    Note->setWordWrap(true);
    Note->setTextFormat(Qt::PlainText);
    Note->hide();
    Close = new QPushButton(tr("Закрыть"), this);
    Close->setObjectName(QStringLiteral("PreviewClose"));
    // Enter closes the dialog without converting, unless another button has the focus.
    Close->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Convert);
    buttons->addWidget(Close);
    auto* layout = new QVBoxLayout(this);
    // The stretch factor gives extra height to the picture rather than to the note.
    layout->addWidget(Picture, 1);
    layout->addWidget(Note);
    layout->addLayout(buttons);

    connect(Convert, &QPushButton::clicked, this, &QDialog::accept);
    connect(Close, &QPushButton::clicked, this, &QDialog::reject);
}

void TPreview::SetNote(const QString& text) {
    Note->setText(text);
    Note->setVisible(!text.isEmpty());
}

bool TPreview::PictureValid() const {
    // The cast holds only while the public pointer still names the widget the constructor made.
    return static_cast<const SvgPicture*>(Picture)->Valid();
}

}  // namespace tabtransform
