#pragma once

#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "core/fit.h"
#include "core/recalculation.h"
#include "core/transform.h"
#include "ui/link_opener.h"
#include "ui/message_sink.h"

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTextEdit;
class QPushButton;
class QToolButton;

namespace tabtransform {

class TFitDialog;
class TGreed;
class TStatusBar;

// The main window: the fourteen entry fields with the angle displays they drive, the rounding
// field and its menu, the convert and exit buttons, and the status bar with the maker's links.
class TMain : public QWidget {
    Q_OBJECT

  public:
    explicit TMain(QWidget* parent = nullptr);
    ~TMain() override;

    // The transformation values as the last recomputation left them; the conversion run uses
    // them as they stand.
    const TransformParameters& Parameters() const { return params_; }

    // The key the next conversion uses: the fitted key after "Применить" in the dialog of common
    // points, until a two-point field is typed into; the two-point parameters otherwise.
    bool FittedKeyActive() const { return fitted_.has_value(); }
    void ApplyFittedKey(const AffineKey& key, const QString& summary);
    // "Ключ по общим точкам…": opens the dialog (made on first use), modeless.
    void OpenFitDialog();
    TFitDialog* FitDialog() const { return fitDialog_; }

    // The progress window that conversion runs show; none means the runs show no progress.
    void SetProgressWindow(TGreed* greed) { greed_ = greed; }
    // Where the run gets its paths; an empty list means the user cancelled. By default the file
    // dialog OpenTabFiles asks the user.
    void SetFileChooser(std::function<QStringList()> chooser);
    void SetLinkOpener(std::unique_ptr<LinkOpener> opener);

    // Handlers of the window's events.
    void LX1Change();
    void Recalculate();
    void SpeedButton8MouseUp();
    void N1Click();
    void N11Click();
    void N21Click();
    void N31Click();
    void N41Click();
    void N51Click();
    void SpeedButton2Click();
    // The conversion run over paths already chosen, as the convert button runs it after the file
    // dialog; dropping files on the window runs it too.
    void ConvertFiles(const QStringList& chosen);
    void SpeedButton1Click();
    void StatusBar1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void ComposeMail(const QString& address, const QString& subject, const QString& name);
    void OpenWebPage(const QString& url);

    // Controls, named as on the form.
    QFrame* Panel2;
    QTextEdit* Memo1;
    QLineEdit *LX1, *LY1, *LZ1, *LX2, *LY2, *LZ2;
    QLineEdit *EX1, *EY1, *EZ1, *EX2, *EY2, *EZ2;
    QLineEdit *ED1, *ED2;
    std::array<QLabel*, 10> LD;  // LD1 ... LD10
    QFrame* Bevel1;
    QLineEdit* EdRound;
    QToolButton* SpeedButton8;
    QPlainTextEdit* Memo;
    QFrame* Panel1;
    QPushButton* SpeedButton2;
    QPushButton* SpeedButton1;
    TStatusBar* StatusBar1;
    QMenu* PSelectRound;
    QAction *N1, *N11, *N21, *N31, *N41, *N51;
    QFileDialog* OpenTabFiles = nullptr;  // made when the run first asks for files
    QAction* KeyFromCommonPoints;         // "Ключ по общим точкам…", Ctrl+K
    QLabel* KeyLabel;                     // which key is active, beside the status bar's panels

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildLayout();
    void BuildRoundingMenu();
    void BuildFileDialog();
    void ConnectHandlers();
    QStringList ChooseTabFiles();
    // Files dragged onto any part of the window, the entry fields included, go to the run;
    // returns whether the event was such a drag.
    bool TakeFileDrag(QEvent* event);
    void TakeRoundingHint(const QAction* item);
    MessageSink& Messages();

    std::array<QLineEdit*, kFieldCount> fields_{};  // in the order of Field
    void ShowActiveKey();

    TransformParameters params_;
    std::optional<AffineKey> fitted_;
    QString fittedSummary_;
    TFitDialog* fitDialog_ = nullptr;
    bool recalculating_ = false;
    TGreed* greed_ = nullptr;
    std::function<QStringList()> chooseFiles_;
    std::unique_ptr<LinkOpener> opener_;
    DialogMessageSink ownMessages_;  // when the application is not a TApplication
};

}  // namespace tabtransform
