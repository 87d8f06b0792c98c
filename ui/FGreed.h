#pragma once

#include <QDialog>

class QProgressBar;

namespace tabtransform {

// The progress window of a conversion run: files begun out of files chosen on PBar, PSubBar kept
// for the part of one file and left at 0. Its controls are those of kProgressLayout.
class TGreed : public QDialog {
    Q_OBJECT

  public:
    explicit TGreed(QWidget* parent = nullptr);

    QProgressBar* PSubBar;
    QProgressBar* PBar;

    // Puts the window in the middle of the screen and shows it, or brings it to the front when it
    // is already shown.
    void ShowCentred();

  protected:
    void showEvent(QShowEvent* event) override;
    // Both gauges back to 0 whenever the window comes up from hidden.
    void FormShow();
};

}  // namespace tabtransform
