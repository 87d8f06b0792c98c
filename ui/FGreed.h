#pragma once

#include <QDialog>

class QProgressBar;
class QPushButton;

namespace tabtransform {

// The progress window of a conversion run: files begun out of files chosen on PBar, PSubBar kept
// for the part of one file and left at 0, and "Отмена" (ProgressCancel), which calls the run off
// while it can be. Its controls are those of kProgressLayout.
class TGreed : public QDialog {
    Q_OBJECT

  public:
    explicit TGreed(QWidget* parent = nullptr);

    QProgressBar* PSubBar;
    QProgressBar* PBar;
    QPushButton* ProgressCancel;

    // Puts the window in the middle of the screen and shows it, or brings it to the front when it
    // is already shown.
    void ShowCentred();
    // A run works (true) or has ended (false): "Отмена" is enabled, or disabled. While a run
    // works the close box and Escape do what "Отмена" does, and the window stays.
    void SetWorking(bool working);

  public slots:
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Both gauges back to 0 whenever the window comes up from hidden.
    void FormShow();

  private:
    void WordTexts();

    bool working_ = false;
};

}  // namespace tabtransform
