#pragma once

#include <QByteArray>
#include <QDialog>

class QPushButton;
class QSvgRenderer;

namespace tabtransform {

// The preview: the picture of the chosen files before and after (an SVG document), kept in
// proportion whatever the dialog's size, with two buttons: "Преобразовать" ends the dialog
// accepted, so that the caller converts those files; "Закрыть" (or Esc, or the close box) ends
// it rejected. Controls by objectName: "Preview" (the dialog), "PreviewPicture",
// "PreviewConvert", "PreviewClose".
class TPreview : public QDialog {
    Q_OBJECT

  public:
    TPreview(const QByteArray& svg, QWidget* parent = nullptr);

    // Whether the picture could be read.
    bool PictureValid() const;

    QWidget* Picture;
    QPushButton* Convert;
    QPushButton* Close;
};

}  // namespace tabtransform
