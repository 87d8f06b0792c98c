#pragma once

#include <QFileIconProvider>
#include <QMainWindow>
#include <QPalette>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "journal/journal.h"
#include "form/main_form.h"
#include "ui/link_opener.h"
#include "ui/message_sink.h"

class QAction;
class QActionGroup;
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

class TCrsDialog;
class TFitDialog;
class TGreed;
class TStatusBar;

// The main window, a view of MainForm: it builds the controls, forwards every edit, click and
// drop to the form and shows what the form hands back. It computes nothing of its own.
//
// The controls keep the names of the window's form; they are the objectNames tests find them by:
//   Main          the main window              Client        the client area, 601 x 373
//   Panel2, Memo1 the note at the top          MainMenu      the menu bar above the client area
//   LX1 LY1 LZ1   conditional station X Y Z    LX2 LY2 LZ2   conditional sighting point X Y Z
//   EX1 EY1 EZ1   reduced station X Y Z        EX2 EY2 EZ2   reduced sighting point X Y Z
//   LD1           conditional directional angle, decimal degrees
//   LD2 LD3 LD4   the same in degrees, minutes, seconds
//   ED1           reduced directional angle    LD5 LD6 LD7   the same in degrees, minutes, seconds
//   ED2           rotation                     LD8 LD9 LD10  the same in degrees, minutes, seconds
//   EdRound       decimal places of a run      Bevel1        the frame around it and its button
//   SpeedButton8  opens PSelectRound, the rounding menu; its items N1 N11 N21 N31 N41 N51 put
//                 0 ... 5 into EdRound
//   Memo          a hidden text box            Panel1        the panel of the two buttons
//   SpeedButton2  "Преобразовать": the conversion run
//   SpeedButton1  "Выход"
//   StatusBar1    the web page and mail panels KeyLabel      which key the next run uses
//   OpenTabFiles  the file dialog
// The handlers keep the form's names too: LX1Change (any entry field edited), SpeedButton8MouseUp,
// PSelectRoundTriggered (any rounding item), SpeedButton2Click, SpeedButton1Click,
// StatusBar1MouseUp.
class TMain : public QMainWindow, private MainFormView {
    Q_OBJECT

  public:
    explicit TMain(QWidget* parent = nullptr);
    ~TMain() override;

    MainForm& Form() { return form_; }
    // The transformation values as the last recalculation left them.
    const TransformParameters& Parameters() const { return form_.Parameters(); }
    bool FittedKeyActive() const { return form_.FittedKeyActive(); }

    // "Ключ по общим точкам…": opens the dialog (made on first use), modeless.
    void OpenFitDialog();
    TFitDialog* FitDialog() const { return fitDialog_; }

    // Where "Системы координат…" learns of coordinate systems; without any (a build without
    // PROJ and GDAL) the command says that moves between systems are not available.
    void SetCoordinateSystems(std::unique_ptr<CoordinateSystems> systems);
    // "Системы координат…": opens the dialog (made on first use), modeless.
    void OpenCrsDialog();
    TCrsDialog* CrsDialog() const { return crsDialog_; }

    // The progress window that conversion runs show, whose "Отмена" calls a run off; none means
    // the runs show no progress.
    void SetProgressWindow(TGreed* greed);
    // Where runs and previews get their paths; an empty list means the user cancelled. By default
    // the file dialog OpenTabFiles asks the user.
    void SetFileChooser(std::function<QStringList()> chooser);
    void SetLinkOpener(std::unique_ptr<LinkOpener> opener);

    // Handlers of the window's events.
    void LX1Change(std::size_t field, const QString& text);
    void SpeedButton8MouseUp();
    void PSelectRoundTriggered(QAction* item);
    void SpeedButton2Click();
    // The conversion run over paths already chosen; dropping files on the window runs it too.
    void ConvertFiles(const QStringList& chosen);
    void SpeedButton1Click();
    void StatusBar1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

    // Controls, by the form's names.
    QWidget* Client;
    QFrame* Panel2;
    QTextEdit* Memo1;
    QLineEdit *LX1, *LY1, *LZ1, *LX2, *LY2, *LZ2;
    QLineEdit *EX1, *EY1, *EZ1, *EX2, *EY2, *EZ2;
    QLineEdit *ED1, *ED2;
    std::array<QLabel*, kDisplayCount> LD;  // LD1 ... LD10, in the order of Display
    QFrame* Bevel1;
    QLineEdit* EdRound;
    QToolButton* SpeedButton8;
    QPlainTextEdit* Memo;
    QFrame* Panel1;
    QPushButton* SpeedButton2;
    QPushButton* SpeedButton1;
    TStatusBar* StatusBar1;
    QMenu* PSelectRound;
    QActionGroup* RoundingItems;
    QAction *N1, *N11, *N21, *N31, *N41, *N51;
    QFileDialog* OpenTabFiles = nullptr;  // made when a run first asks for files
    QLabel* KeyLabel;

    // The menu bar's commands.
    QAction* ConvertFilesCommand;  // "Преобразовать файлы…"
    QAction* PreviewCommand;       // "Просмотр…"
    QAction* UndoCommand;  // "Отменить последнее преобразование"
    QAction* ExitCommand;  // "Выход"
    QAction* KeyFromCommonPoints;  // "Ключ по общим точкам…", Ctrl+K
    QAction* CoordinateSystemsCommand;  // "Системы координат…"
    QAction* WebPageCommand;       // the maker's web page
    QAction* MailCommand;          // a mail to the maker
    QAction* AboutCommand;         // "О программе"
    QMenu* LanguageMenu;           // "Язык / Language" in "Справка"
    QActionGroup* LanguageChoices;
    QAction* RussianCommand;  // "Русский"
    QAction* EnglishCommand;  // "English"

    // "Язык / Language": the window and its dialogs speak `language` at once, and the choice is
    // remembered for the next start.
    void ChooseLanguage(Language language);

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // What the form asks of the window.
    void ShowDisplay(Display display, const std::string& text) override;
    void ShowField(Field field, const std::string& text) override;
    void ShowRounding(const std::string& text) override;
    void ShowKey(const std::string& text) override;
    void ShowTwoPointKeySetAside(const std::string& hint) override;
    void ShowError(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& question) override;
    std::vector<std::string> ChooseFiles(const std::string& title) override;
    bool OpenLink(const std::string& link) override;
    void ProgressStarted(std::size_t count) override;
    void ProgressAt(std::size_t position) override;
    void CancelDisabled() override;
    void RunEnded() override;
    void ProgressEnded() override;
    void Post(std::function<void()> event) override;
    bool ShowPreview(const PreviewPlan& plan, const std::string& note) override;
    void CloseWindow() override;

    void BuildLayout();
    void BuildRoundingMenu();
    void BuildMenuBar();
    void BuildFileDialog();
    static void ShortenFilterTexts(QFileDialog& dialog);
    // Every text of the window in WindowLanguage(): the layout's from the catalogue, the menu
    // bar's and the file dialog's through the window's translation, the form's through the form.
    void WordTexts();
    QString FileDialogTitle() const;
    QStringList FileDialogFilters() const;
    void ConnectHandlers();
    void LayOutEdges();
    QStringList ChooseTabFiles();
    // Files dragged onto any part of the window, the entry fields included, go to the run;
    // returns whether the event was such a drag.
    bool TakeFileDrag(QEvent* event);
    MessageSink& Messages();

    QMenu *FileMenu, *KeyMenu, *HelpMenu;
    std::array<QLineEdit*, kFieldCount> fields_{};  // in the order of Field
    Journal journal_;
    MainForm form_;
    TFitDialog* fitDialog_ = nullptr;
    std::unique_ptr<CoordinateSystems> systems_;
    TCrsDialog* crsDialog_ = nullptr;
    TGreed* greed_ = nullptr;
    std::function<QStringList()> chooseFiles_;
    QString chooserTitle_;  // the title the file dialog is shown with
    std::unique_ptr<QFileIconProvider> folderTypes_;  // outlives the file dialog it serves
    // The two-point key's controls set aside, with the palettes they had before.
    std::vector<std::pair<QWidget*, QPalette>> setAside_;
    std::unique_ptr<LinkOpener> opener_;
    DialogMessageSink ownMessages_;  // when the application is not a TApplication
    class InputBlocker;
    InputBlocker* inputBlocker_;  // a child of the window
};

}  // namespace tabtransform
