#include "ui/FMain.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <string>
#include <vector>

#include "form/window_layout.h"
#include "formats/file_kind.h"
#include "ui/FGreed.h"
#include "ui/application.h"
#include "ui/decimal_point.h"
#include "ui/dropped_files.h"
#include "ui/crs_dialog.h"
#include "ui/fit_dialog.h"
#include "ui/language.h"
#include "ui/layout_controls.h"
#include "ui/pictures.h"
#include "ui/preview_dialog.h"
#include "ui/status_bar.h"
#include "ui/window_font.h"

namespace tabtransform {

namespace {

template <typename Control>
Control* Child(QWidget* parent, const char* name) {
    return parent->findChild<Control*>(QLatin1String(name));
}

// Whether a key is one of the menu commands' shortcuts.
bool IsCommandKey(const QWidget* window, const QKeyEvent* key) {
    const QKeySequence pressed(key->keyCombination());
    for (const QAction* action : window->findChildren<QAction*>()) {
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed)
            return true;
    }
    return false;
}

// Strings from the form are read as UTF-8. File paths going to the form take another route,
// through QFile::encodeName.
QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The file dialog's type of a folder. Qt names it from a context that Qt's shipped Russian
// translation lacks, so the Russian dialog would call a folder "Folder"; the window's own
// translation words it instead. Files keep the types Qt gives them.
class FolderTypeProvider : public QFileIconProvider {
  public:
    QString type(const QFileInfo& info) const override {
        if (info.isDir() && !info.isRoot())
            return QCoreApplication::translate("tabtransform::TMain", "Папка");
        return QFileIconProvider::type(info);
    }
};

}  // namespace

// While a run works the main window takes no input: clicks, keys, wheel turns, drops and its
// close box are swallowed before they reach it, and so are the menu commands' shortcuts; the
// progress window and every box go on as ever.
class TMain::InputBlocker : public QObject {
  public:
    explicit InputBlocker(QWidget* window) : QObject(window), window_(window) {}

    void Block(bool block) {
        if (block == blocking_)
            return;
        blocking_ = block;
        if (block)
            QCoreApplication::instance()->installEventFilter(this);
        else
            QCoreApplication::instance()->removeEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Shortcut:
                return true;
            case QEvent::Close:
                if (receiver != window_)
                    return false;
                event->ignore();
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ContextMenu:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
                return receiver->isWidgetType() &&
                       static_cast<QWidget*>(receiver)->window() == window_;
            default:
                return false;
        }
    }

  private:
    QWidget* window_;
    bool blocking_ = false;
};

TMain::TMain(QWidget* parent)
    : QMainWindow(parent),
      form_(*this, DecimalSeparatorOf(QLocale::system()), journal_),
      chooseFiles_([this] { return ChooseTabFiles(); }),
      opener_(std::make_unique<DesktopLinkOpener>()),
      inputBlocker_(new InputBlocker(this)) {
    setObjectName(QStringLiteral("Main"));
    setWindowIcon(WindowIcon());
    setFont(WindowFont());

    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);
    BuildLayout();
    BuildRoundingMenu();
    BuildMenuBar();
    ConnectHandlers();
    WordTexts();

    // The client area keeps its size; the menu bar comes on top of it.
    Client->resize(kClientWidth, kClientHeight);
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    move(120, 110);
    ED1->setFocus();
}

TMain::~TMain() {
    // Before the folder types and the systems they use.
    delete OpenTabFiles;
    delete crsDialog_;
}

void TMain::BuildLayout() {
    MakeControls(kMainLayout, Client, kClientWidth, kClientHeight);
    Panel2 = Child<QFrame>(Client, "Panel2");
    Memo1 = Child<QTextEdit>(Client, "Memo1");
    QLineEdit** named[kFieldCount] = {&LX1, &LY1, &LZ1, &LX2, &LY2, &LZ2, &EX1,
                                      &EY1, &EZ1, &EX2, &EY2, &EZ2, &ED1, &ED2};
    for (std::size_t i = 0; i < kFieldCount; ++i)
        fields_[i] = *named[i] = Child<QLineEdit>(Client, kFieldControls[i]);
    for (std::size_t i = 0; i < kDisplayCount; ++i)
        LD[i] = Child<QLabel>(Client, kDisplayControls[i]);
    Bevel1 = Child<QFrame>(Client, "Bevel1");
    EdRound = Child<QLineEdit>(Client, "EdRound");
    SpeedButton8 = Child<QToolButton>(Client, "SpeedButton8");
    SpeedButton8->setIcon(DropDownPicture());
    Memo = Child<QPlainTextEdit>(Client, "Memo");
    Panel1 = Child<QFrame>(Client, "Panel1");
    SpeedButton2 = Child<QPushButton>(Client, "SpeedButton2");
    SpeedButton2->setIcon(ConvertPicture());
    SpeedButton1 = Child<QPushButton>(Client, "SpeedButton1");
    SpeedButton1->setIcon(ExitPicture());

    StatusBar1 = Child<TStatusBar>(Client, "StatusBar1");
    StatusBar1->SetPanels({
        {Text(HostOf(WebPage())), kStatusPanelWidths[0], Qt::AlignHCenter, true},
        {Text(MailAddress()), kStatusPanelWidths[1], Qt::AlignHCenter, true},
        {QString(), kStatusPanelWidths[2], Qt::AlignLeft, false},
    });
    // Which key is active, in the free part of the status bar right of its three panels.
    KeyLabel = new QLabel(StatusBar1);
    KeyLabel->setObjectName(QStringLiteral("KeyLabel"));
    KeyLabel->setGeometry(StatusBar1->PanelRect(2).right() + 6, 0, 330, StatusBar1->height());
    KeyLabel->setText(Text(form_.KeyText()));

    for (std::size_t i = 0; i + 1 < std::size(kTabOrder); ++i)
        setTabOrder(Child<QWidget>(Client, kTabOrder[i]), Child<QWidget>(Client, kTabOrder[i + 1]));
}

void TMain::BuildRoundingMenu() {
    PSelectRound = new QMenu(this);
    PSelectRound->setObjectName(QStringLiteral("PSelectRound"));
    RoundingItems = new QActionGroup(this);
    QAction** items[] = {&N1, &N11, &N21, &N31, &N41, &N51};
    const char* names[] = {"N1", "N11", "N21", "N31", "N41", "N51"};
    // The namespace is spelled out because inside the class the plain name means the member
    // RoundingItems, the action group, and not this function.
    const std::vector<std::string>& digits = tabtransform::RoundingItems();
    for (std::size_t i = 0; i < std::size(items); ++i) {
        // at() throws if the list holds fewer than six texts, rather than reading past its end.
        QAction* item = PSelectRound->addAction(Text(digits.at(i)));
        item->setObjectName(QLatin1String(names[i]));
        item->setToolTip(item->text());
        item->setStatusTip(item->text());
        // The index travels with the action: PSelectRoundTriggered reads it back and hands it to
        // the form, so the handler does not depend on the item's text.
        item->setData(static_cast<qulonglong>(i));
        RoundingItems->addAction(item);
        *items[i] = item;
    }
    // The items are commands, not choices: none stays checked.
    RoundingItems->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    N1->setIcon(MenuCrossPicture());
}

void TMain::BuildMenuBar() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    auto command = [this](QMenu* menu, const char* name, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        return action;
    };

    // The texts come from WordTexts, in the window's language.
    FileMenu = bar->addMenu(QString());
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    ConvertFilesCommand = command(FileMenu, "ConvertFilesCommand", QString());
    ConvertFilesCommand->setShortcut(QKeySequence::Open);
    PreviewCommand = command(FileMenu, "PreviewCommand", QString());
    UndoCommand = command(FileMenu, "UndoCommand", QString());
    UndoCommand->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    FileMenu->addSeparator();
    ExitCommand = command(FileMenu, "ExitCommand", QString());

    KeyMenu = bar->addMenu(QString());
    KeyMenu->setObjectName(QStringLiteral("KeyMenu"));
    KeyFromCommonPoints = command(KeyMenu, "KeyFromCommonPoints", QString());
    KeyFromCommonPoints->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    CoordinateSystemsCommand = command(KeyMenu, "CoordinateSystemsCommand", QString());

    HelpMenu = bar->addMenu(QString());
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    WebPageCommand = command(HelpMenu, "WebPageCommand", Text(HostOf(WebPage())));
    MailCommand = command(HelpMenu, "MailCommand", Text(MailAddress()));
    HelpMenu->addSeparator();
    // Named in both languages, so that a user who cannot read the other finds it.
    LanguageMenu = HelpMenu->addMenu(Worded(Phrase::LanguageMenu));
    LanguageMenu->setObjectName(QStringLiteral("LanguageMenu"));
    LanguageMenu->menuAction()->setObjectName(QStringLiteral("LanguageCommand"));
    LanguageChoices = new QActionGroup(this);
    RussianCommand = command(LanguageMenu, "RussianCommand", Worded(Phrase::RussianLanguage));
    EnglishCommand = command(LanguageMenu, "EnglishCommand", Worded(Phrase::EnglishLanguage));
    for (QAction* choice : {RussianCommand, EnglishCommand}) {
        choice->setCheckable(true);
        LanguageChoices->addAction(choice);
    }
    HelpMenu->addSeparator();
    AboutCommand = command(HelpMenu, "AboutCommand", QString());
}

void TMain::WordTexts() {
    const Language language = WindowLanguage();
    form_.SetLanguage(language);
    setWindowTitle(Worded(Phrase::MainWindowTitle));
    WordControls(kMainLayout, Client, language);

    FileMenu->setTitle(tr("Файл"));
    ConvertFilesCommand->setText(tr("Преобразовать файлы…"));
    PreviewCommand->setText(tr("Просмотр…"));
    UndoCommand->setText(tr("Отменить последнее преобразование"));
    ExitCommand->setText(tr("Выход"));
    KeyMenu->setTitle(tr("Ключ"));
    KeyFromCommonPoints->setText(tr("Ключ по общим точкам…"));
    CoordinateSystemsCommand->setText(Worded(Phrase::CoordinateSystemsCommand));
    HelpMenu->setTitle(tr("Справка"));
    AboutCommand->setText(tr("О программе"));
    RussianCommand->setChecked(language == Language::Russian);
    EnglishCommand->setChecked(language == Language::English);

    // Qt's dialog words some of its parts once, when it is made (the side bar's "Computer"
    // among them): it is made anew in the new language when next asked for.
    delete OpenTabFiles;
    OpenTabFiles = nullptr;
}

void TMain::ChooseLanguage(Language language) {
    SettingsLanguageStore store;
    RememberLanguage(store, language);
    SetWindowLanguage(language);
    // At once, not when the toolkit delivers the change to every window.
    WordTexts();
}

QString TMain::FileDialogTitle() const {
    return tr("Выбор растрового изображения");
}

QStringList TMain::FileDialogFilters() const {
    // The tables first, as always; beside them every kind of georeferencing file a run takes.
    return {QStringLiteral("Mapinfo tab (*.tab)"),
            tr("Файлы привязки растров (%1)").arg(QString::fromStdString(KindPatterns()))};
}

void TMain::BuildFileDialog() {
    // Built on first use: its file-system model and icons cost start-up a third of its time.
    if (OpenTabFiles != nullptr)
        return;
    OpenTabFiles = new QFileDialog(this, FileDialogTitle(), QStringLiteral("."));
    OpenTabFiles->setNameFilters(FileDialogFilters());
    OpenTabFiles->setObjectName(QStringLiteral("OpenTabFiles"));
    OpenTabFiles->setOption(QFileDialog::DontUseNativeDialog, true);
    OpenTabFiles->setOption(QFileDialog::ReadOnly, false);
    OpenTabFiles->setAcceptMode(QFileDialog::AcceptOpen);
    OpenTabFiles->setFileMode(QFileDialog::ExistingFiles);
    OpenTabFiles->setDefaultSuffix(QStringLiteral("tab"));
    OpenTabFiles->setSizeGripEnabled(true);
    if (!folderTypes_)
        folderTypes_ = std::make_unique<FolderTypeProvider>();
    OpenTabFiles->setIconProvider(folderTypes_.get());
    // Wide enough for a file's name beside its size, type and date in full: those three columns
    // take the width of what they show, the name the rest. Qt's own dialog names its list
    // "treeView" and its filter box "fileTypeCombo"; a Qt without them leaves both as they are.
    OpenTabFiles->resize(std::max(OpenTabFiles->sizeHint().width(), 860),
                         std::max(OpenTabFiles->sizeHint().height(), 480));
    if (auto* list = OpenTabFiles->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    ShortenFilterTexts(*OpenTabFiles);
}

void TMain::ShortenFilterTexts(QFileDialog& dialog) {
    // The georeferencing filter has more patterns than its line holds. The line shows those that
    // fit, an ellipsis and the last; its tooltip shows them all. The dialog keeps filtering by
    // the whole list, which it takes from nameFilters() by the line's index.
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (types == nullptr)
        return;
    const QFontMetrics metrics = types->fontMetrics();
    // The line's width at the dialog's size, less the arrow.
    const int room = dialog.width() - 300;
    const QStringList filters = dialog.nameFilters();
    for (int i = 0; i < std::min<int>(types->count(), static_cast<int>(filters.size())); ++i) {
        const QString& filter = filters[i];
        if (metrics.horizontalAdvance(filter) <= room)
            continue;
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        if (open < 0 || !filter.endsWith(QLatin1Char(')')))
            continue;
        const QStringList patterns =
            filter.mid(open + 1, filter.size() - open - 2).split(QLatin1Char(' '));
        const QString head = filter.left(open + 1);
        const QString tail = QStringLiteral(" … ") + patterns.last() + QLatin1Char(')');
        QString shown = head;
        for (qsizetype k = 0; k + 1 < patterns.size(); ++k) {
            const QString longer = shown + (k > 0 ? QStringLiteral(" ") : QString()) + patterns[k];
            if (metrics.horizontalAdvance(longer + tail) > room)
                break;
            shown = longer;
        }
        types->setItemText(i, shown + tail);
        types->setItemData(i, filter, Qt::ToolTipRole);
    }
}

void TMain::ConnectHandlers() {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        connect(fields_[i], &QLineEdit::textChanged, this,
                [this, i](const QString& text) { LX1Change(i, text); });
    }
    connect(EdRound, &QLineEdit::textChanged, this,
            [this](const QString& text) { form_.RoundingEdited(text.toStdString()); });

    SpeedButton8->installEventFilter(this);
    Client->installEventFilter(this);
    // The controls that take the focus give way to the menu commands' keys.
    for (const char* name : kTabOrder)
        Child<QWidget>(Client, name)->installEventFilter(this);
    // The text fields take drops of their own; files dropped on them are the window's.
    setAcceptDrops(true);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->acceptDrops())
            child->installEventFilter(this);
    }
    connect(RoundingItems, &QActionGroup::triggered, this, &TMain::PSelectRoundTriggered);
    connect(SpeedButton2, &QPushButton::clicked, this, &TMain::SpeedButton2Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TMain::SpeedButton1Click);
    connect(StatusBar1, &TStatusBar::MouseUp, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point) {
                StatusBar1MouseUp(button, shift, point.x(), point.y());
            });

    connect(ConvertFilesCommand, &QAction::triggered, this, &TMain::SpeedButton2Click);
    connect(PreviewCommand, &QAction::triggered, this, [this] { form_.PreviewClicked(); });
    connect(UndoCommand, &QAction::triggered, this, [this] { form_.UndoClicked(); });
    connect(ExitCommand, &QAction::triggered, this, &TMain::SpeedButton1Click);
    connect(KeyFromCommonPoints, &QAction::triggered, this, &TMain::OpenFitDialog);
    connect(CoordinateSystemsCommand, &QAction::triggered, this, &TMain::OpenCrsDialog);
    connect(WebPageCommand, &QAction::triggered, this, [this] { form_.WebPageClicked(); });
    connect(MailCommand, &QAction::triggered, this, [this] { form_.MailClicked(); });
    connect(AboutCommand, &QAction::triggered, this, [this] { form_.AboutClicked(); });
    connect(RussianCommand, &QAction::triggered, this,
            [this] { ChooseLanguage(Language::Russian); });
    connect(EnglishCommand, &QAction::triggered, this,
            [this] { ChooseLanguage(Language::English); });
}

// An empty function restores the default, the window's own file dialog, so chooseFiles_ can be
// called without a check.
void TMain::SetFileChooser(std::function<QStringList()> chooser) {
    chooseFiles_ = chooser ? std::move(chooser) : [this] { return ChooseTabFiles(); };
}

void TMain::SetProgressWindow(TGreed* greed) {
    if (greed_)
        disconnect(greed_->ProgressCancel, nullptr, this, nullptr);
    greed_ = greed;
    if (greed_)
        connect(greed_->ProgressCancel, &QPushButton::clicked, this,
                [this] { form_.CancelClicked(); });
}

// Takes ownership of the opener; null brings back the desktop opener, which keeps opener_ non-null
// for OpenLink.
void TMain::SetLinkOpener(std::unique_ptr<LinkOpener> opener) {
    opener_ = opener ? std::move(opener) : std::make_unique<DesktopLinkOpener>();
}

// The sink is looked up on each call, so messages go through the application object whenever there
// is one and through the window's own sink otherwise.
MessageSink& TMain::Messages() {
    if (TApplication* app = TApplication::Instance())
        return app->Messages();
    return ownMessages_;
}

void TMain::LX1Change(std::size_t field, const QString& text) {
    form_.FieldEdited(static_cast<Field>(field), text.toStdString());
}

void TMain::OpenFitDialog() {
    if (!fitDialog_) {
        fitDialog_ = new TFitDialog(
            form_.Separator(),
            [this](const FitResult& fit, const FitSummary& summary) {
                form_.ApplyFittedKey(fit, summary);
            },
            this);
    }
    fitDialog_->show();
    fitDialog_->raise();
    fitDialog_->activateWindow();
}

void TMain::SetCoordinateSystems(std::unique_ptr<CoordinateSystems> systems) {
    delete crsDialog_;
    crsDialog_ = nullptr;
    systems_ = std::move(systems);
}

void TMain::OpenCrsDialog() {
    if (!systems_) {
        Messages().ShowMessage(Worded(Phrase::CrsNotAvailable));
        return;
    }
    if (!crsDialog_) {
        crsDialog_ = new TCrsDialog(
            *systems_,
            [this](std::shared_ptr<SystemMove> move, const SystemChoice& choice) {
                form_.ApplySystemMove(std::move(move), choice);
            },
            [this] { form_.DropSystemMove(); }, this);
    }
    crsDialog_->show();
    crsDialog_->raise();
    crsDialog_->activateWindow();
}

void TMain::SpeedButton8MouseUp() {
    // The menu opens at the lower left corner of the frame. popup() returns at once, and the
    // choice arrives later through the group's triggered signal.
    PSelectRound->popup(Bevel1->mapToGlobal(QPoint(0, Bevel1->height())));
}

void TMain::PSelectRoundTriggered(QAction* item) {
    form_.RoundingItemChosen(item->data().toULongLong());
}

QStringList TMain::ChooseTabFiles() {
    BuildFileDialog();
    if (!chooserTitle_.isEmpty())
        OpenTabFiles->setWindowTitle(chooserTitle_);
    OpenTabFiles->setDirectory(QStringLiteral("."));
    if (OpenTabFiles->exec() != QDialog::Accepted)
        return {};
    return OpenTabFiles->selectedFiles();
}

void TMain::SpeedButton2Click() {
    form_.ConvertClicked();
}

// Entry for paths that are already known, such as dropped files; it goes past the file chooser.
// encodeName gives the bytes the platform uses for file names, and ChooseFiles encodes in the same
// way, so the form sees one kind of path from both.
void TMain::ConvertFiles(const QStringList& chosen) {
    std::vector<std::string> paths;
    paths.reserve(chosen.size());
    for (const QString& path : chosen)
        paths.push_back(QFile::encodeName(path).toStdString());
    form_.ConvertFiles(paths);
}

void TMain::SpeedButton1Click() {
    form_.ExitClicked();
}

void TMain::StatusBar1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int) {
    // The form needs only the horizontal position; the button, the modifier keys and y are
    // dropped.
    form_.StatusBarClicked(x);
}

void TMain::ShowDisplay(Display display, const std::string& text) {
    // The index is not checked: a Display value must be below kDisplayCount, and LD must keep the
    // order of that enum.
    LD[static_cast<std::size_t>(display)]->setText(Text(text));
}

void TMain::ShowField(Field field, const std::string& text) {
    fields_[static_cast<std::size_t>(field)]->setText(Text(text));
}

void TMain::ShowRounding(const std::string& text) {
    EdRound->setText(Text(text));
}

void TMain::ShowKey(const std::string& text) {
    // A line longer than its place (a move into a system of a long name) is shortened in the
    // middle; its tooltip holds it whole.
    const QString line = Text(text);
    KeyLabel->setText(
        KeyLabel->fontMetrics().elidedText(line, Qt::ElideMiddle, KeyLabel->width()));
    KeyLabel->setToolTip(line);
}

void TMain::ShowTwoPointKeySetAside(const std::string& hint) {
    // The coordinates, the reduced angle and the angles they give; the rotation's row shows the
    // active key and keeps its colours.
    std::vector<QWidget*> twoPoint(fields_.begin(),
                                   fields_.begin() + static_cast<std::size_t>(Field::Rotation));
    for (std::size_t i = 0; i <= static_cast<std::size_t>(Display::ReducedSeconds); ++i)
        twoPoint.push_back(LD[i]);
    if (hint.empty()) {
        for (const auto& [control, palette] : setAside_)
            control->setPalette(palette);
        setAside_.clear();
    } else if (setAside_.empty()) {
        // Greyed as a disabled control is, but still open to typing.
        for (QWidget* control : twoPoint) {
            setAside_.emplace_back(control, control->palette());
            QPalette palette = control->palette();
            for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText}) {
                const QColor grey = palette.color(QPalette::Disabled, role);
                palette.setColor(QPalette::Active, role, grey);
                palette.setColor(QPalette::Inactive, role, grey);
            }
            control->setPalette(palette);
        }
    }
    twoPoint.push_back(ED2);
    for (std::size_t i = static_cast<std::size_t>(Display::RotationDegrees); i < kDisplayCount; ++i)
        twoPoint.push_back(LD[i]);
    for (QWidget* control : twoPoint)
        control->setToolTip(Text(hint));
}

void TMain::ShowError(const std::string& text) {
    // Shown once the event that led here has been delivered, never in the middle of a keystroke.
    if (TApplication* app = TApplication::Instance())
        app->ShowErrorWhenDelivered(Text(text));
    else
        ownMessages_.ShowError(Text(text));
}

// Unlike ShowError, this goes to the sink at once, and so does the question in Confirm.
void TMain::ShowMessage(const std::string& text) {
    Messages().ShowMessage(Text(text));
}

bool TMain::Confirm(const std::string& question) {
    return Messages().Ask(Text(question));
}

std::vector<std::string> TMain::ChooseFiles(const std::string& title) {
    chooserTitle_ = Text(title);
    std::vector<std::string> paths;
    for (const QString& path : chooseFiles_())
        paths.push_back(QFile::encodeName(path).toStdString());
    return paths;
}

bool TMain::OpenLink(const std::string& link) {
    return opener_->open(Text(link));
}

void TMain::ProgressStarted(std::size_t count) {
    inputBlocker_->Block(true);
    if (!greed_)
        return;
    greed_->ShowCentred();
    greed_->SetWorking(true);
    // Let the window appear before the run moves its gauge.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QProgressBar* gauge = greed_->PBar;
    const int maximum = static_cast<int>(std::min<std::size_t>(count, 1 << 30));
    gauge->setMaximum(maximum);
    gauge->setValue(std::clamp(gauge->value(), 0, maximum));
    gauge->repaint();
}

void TMain::ProgressAt(std::size_t position) {
    // The gauge draws itself at once whenever what it shows changes.
    if (greed_)
        greed_->PBar->setValue(
            static_cast<int>(std::min<std::size_t>(position, greed_->PBar->maximum())));
}

void TMain::CancelDisabled() {
    if (greed_)
        greed_->ProgressCancel->setEnabled(false);
}

void TMain::RunEnded() {
    inputBlocker_->Block(false);
    if (greed_)
        greed_->SetWorking(false);
}

// Hiding the window, rather than leaving it open, lets the next run centre it again and start from
// 0.
void TMain::ProgressEnded() {
    if (greed_)
        greed_->hide();
}

void TMain::Post(std::function<void()> event) {
    QMetaObject::invokeMethod(
        this, [event = std::move(event)] { RunHandler(event); }, Qt::QueuedConnection);
}

bool TMain::ShowPreview(const PreviewPlan& plan, const std::string& note) {
    // The dialog lives on the stack for the length of exec(), which blocks until the user closes
    // it; true is returned only if it was accepted.
    TPreview preview(QByteArray::fromStdString(plan.Svg()), this);
    preview.SetNote(Text(note));
    return preview.exec() == QDialog::Accepted;
}

void TMain::CloseWindow() {
    close();
}

void TMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        form_.SetSeparator(DecimalSeparatorOf(QLocale::system()));
    if (event->type() == QEvent::LanguageChange)
        WordTexts();
    QMainWindow::changeEvent(event);
}

void TMain::LayOutEdges() {
    tabtransform::LayOutEdges(kMainLayout, Client, Client->width(), Client->height());
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Client && event->type() == QEvent::Resize)
        LayOutEdges();
    if (watched == SpeedButton8 && event->type() == QEvent::MouseButtonRelease)
        SpeedButton8MouseUp();
    // A menu command's key is the window's wherever the focus is: an entry field's own use of it
    // (Ctrl+Shift+Z is a field's redo) gives way, so that the shortcut reaches the command.
    if (event->type() == QEvent::ShortcutOverride &&
        IsCommandKey(this, static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
    }
    if (watched != this && watched != Client && TakeFileDrag(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool TMain::TakeFileDrag(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // One cast serves both cases, since QDragEnterEvent derives from QDragMoveEvent.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Drags without local files, such as selected text, return false, so a text field can
            // still handle them itself.
            if (DroppedLocalFiles(drag->mimeData()).isEmpty())
                return false;
            // The action is forced to copy, whatever the source proposed: after a move the source
            // might delete its files. accept() keeps the action set here, where
            // acceptProposedAction() would put the proposed one back.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList paths = DroppedLocalFiles(drop->mimeData());
            if (paths.isEmpty())
                return false;
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // The drop is answered before the run starts, and the run happens inside this event,
            // so true is returned only when ConvertFiles is done.
            ConvertFiles(paths);
            return true;
        }
        default:
            return false;
    }
}

// Reached for drags over the window that no child has taken. Ignoring one without files tells the
// source that it can't be dropped here; the two handlers below follow the same pattern.
void TMain::dragEnterEvent(QDragEnterEvent* event) {
    if (!TakeFileDrag(event))
        event->ignore();
}

void TMain::dragMoveEvent(QDragMoveEvent* event) {
    if (!TakeFileDrag(event))
        event->ignore();
}

void TMain::dropEvent(QDropEvent* event) {
    if (!TakeFileDrag(event))
        event->ignore();
}

}  // namespace tabtransform
