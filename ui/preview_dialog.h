#pragma once

#include <QByteArray>
#include <QDialog>

class QLabel;
class QPushButton;
class QSvgRenderer;

namespace tabtransform {

// The preview: the picture of the chosen files before and after (an SVG document), kept in
// proportion whatever the dialog's size, with two buttons: "Преобразовать" ends the dialog
// accepted, so that the caller converts those files; "Закрыть" (or Esc, or the close box) ends
// it rejected. A note under the picture names what it leaves out. Controls by objectName:
// "Preview" (the dialog), "PreviewPicture", "PreviewNote", "PreviewConvert", "PreviewClose".
class TPreview : public QDialog {
    Q_OBJECT

  public:
    TPreview(const QByteArray& svg, QWidget* parent = nullptr);

    // Whether the picture could be read.
    bool PictureValid() const;
    // The note under the picture; hidden while empty.
    void SetNote(const QString& text);

    QWidget* Picture;
    QLabel* Note;
    QPushButton* Convert;
    QPushButton* Close;
};

}  // namespace tabtransform
