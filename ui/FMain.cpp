#include "ui/FMain.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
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
#include <algorithm>
#include <string>
#include <vector>

#include "formats/file_kind.h"
#include "ui/FGreed.h"
#include "ui/application.h"
#include "ui/decimal_point.h"
#include "ui/dropped_files.h"
#include "ui/fit_dialog.h"
#include "ui/marks_label.h"
#include "ui/pictures.h"
#include "ui/preview_dialog.h"
#include "ui/status_bar.h"
#include "ui/window_font.h"

namespace tabtransform {

namespace {

constexpr int kClientWidth = 601;
constexpr int kClientHeight = 373;
constexpr int kTopPanelHeight = 25;
constexpr int kStatusBarHeight = 19;
constexpr int kButtonPanelHeight = 41;
constexpr int kMemoHeight = 24;

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                 int width, int height = 13) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(left, top, width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel* AddHeading(QWidget* parent, const char* name, const QString& text, int top, int width) {
    QLabel* label = AddLabel(parent, name, text, 16, top, width);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 160));
    label->setPalette(palette);
    return label;
}

QLineEdit* AddField(QWidget* parent, const char* name, int left, int top, int width) {
    auto* field = new QLineEdit(QStringLiteral("0"), parent);
    field->setObjectName(QLatin1String(name));
    field->setFrame(false);
    field->setGeometry(left, top, width, 14);
    field->setTextMargins(0, 0, 0, 0);
    field->setFocusPolicy(Qt::StrongFocus);
    return field;
}

QLabel* AddValue(QWidget* parent, const char* name, int left, int top, int width) {
    QLabel* label = AddLabel(parent, name, QStringLiteral("0"), left, top, width);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
    label->setPalette(palette);
    return label;
}

// A button with its picture and caption centred together; it never takes the focus.
template <typename Button>
Button* AddButton(QWidget* parent, const char* name, const QString& text, const QIcon& icon,
                  int left, int top, int width, int height) {
    auto* button = new Button(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setIcon(icon);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(left, top, width, height);
    return button;
}

// The marks of one angle row: degrees, minutes and seconds.
QString Marks() {
    return QStringLiteral("*") + QString(13, QLatin1Char(' ')) + QStringLiteral("'") +
           QString(13, QLatin1Char(' ')) + QStringLiteral("\"");
}

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

TMain::TMain(QWidget* parent)
    : QMainWindow(parent),
      form_(*this, DecimalSeparatorOf(QLocale::system()), journal_),
      chooseFiles_([this] { return ChooseTabFiles(); }),
      opener_(std::make_unique<DesktopLinkOpener>()) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral(
        "Трансформирование координатной привязки растра в TAB файлах  программы MapInfo"));
    setWindowIcon(WindowIcon());
    setFont(WindowFont());

    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);
    BuildLayout();
    BuildRoundingMenu();
    BuildMenuBar();
    ConnectHandlers();

    // The client area keeps its size; the menu bar comes on top of it.
    Client->resize(kClientWidth, kClientHeight);
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    move(120, 110);
    ED1->setFocus();
}

TMain::~TMain() = default;

void TMain::BuildLayout() {
    Panel2 = new QFrame(Client);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(1);
    Panel2->setGeometry(0, 0, kClientWidth, kTopPanelHeight);

    Memo1 = new QTextEdit(Panel2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFrameStyle(QFrame::NoFrame);
    Memo1->setAcceptRichText(false);
    Memo1->setLineWrapMode(QTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setTabChangesFocus(true);
    Memo1->document()->setDocumentMargin(2);
    Memo1->setPlainText(
        QStringLiteral("При нулевых значениях приведённых координат можно ввести дирекционный "
                       "угол или угол вращения"));
    Memo1->selectAll();
    Memo1->setAlignment(Qt::AlignHCenter);
    Memo1->moveCursor(QTextCursor::Start);
    Memo1->setGeometry(1, 1, kClientWidth - 2, kTopPanelHeight - 2);

    AddHeading(Client, "Label1", QStringLiteral("Условные координаты точек"), 32, 173);
    AddHeading(Client, "Label2", QStringLiteral("Приведённые коорднаты точек"), 128, 187);
    AddHeading(Client, "Label9", QStringLiteral("Вращение условных координат"), 224, 187);

    // Coordinate rows: caption, then X, Y and Z with their axis captions.
    struct CoordinateRow {
        int top;
        const char* caption;
        const char* captionText;
        int captionWidth;
        const char* axisLabels[3];
        const char* axisTexts[3];
        QLineEdit** fields[3];
    };
    const CoordinateRow rows[] = {
        {56,
         "Label3",
         "стояния",
         41,
         {"Label20", "Label21", "Label35"},
         {"Х1 =", "Y1 =", "Z1 ="},
         {&LX1, &LY1, &LZ1}},
        {78,
         "Label4",
         "наведения",
         54,
         {"Label22", "Label23", "Label36"},
         {"Х2 =", "Y2 =", "Z2 ="},
         {&LX2, &LY2, &LZ2}},
        {152,
         "Label13",
         "стояния",
         41,
         {"Label5", "Label6", "Label39"},
         {"Х1 =", "Y1 =", "Z1 ="},
         {&EX1, &EY1, &EZ1}},
        {174,
         "Label14",
         "наведения",
         54,
         {"Label7", "Label8", "Label40"},
         {"Х2 =", "Y2 =", "Z2 ="},
         {&EX2, &EY2, &EZ2}},
    };
    constexpr int axisLeft[3] = {136, 272, 408};
    constexpr int fieldLeft[3] = {168, 302, 438};
    constexpr int fieldWidth[3] = {90, 90, 51};
    const char* fieldNames[4][3] = {
        {"LX1", "LY1", "LZ1"}, {"LX2", "LY2", "LZ2"}, {"EX1", "EY1", "EZ1"}, {"EX2", "EY2", "EZ2"}};
    for (int r = 0; r < 4; ++r) {
        const CoordinateRow& row = rows[r];
        AddLabel(Client, row.caption, QString::fromUtf8(row.captionText), 48, row.top,
                 row.captionWidth);
        for (int axis = 0; axis < 3; ++axis) {
            AddLabel(Client, row.axisLabels[axis], QString::fromUtf8(row.axisTexts[axis]),
                     axisLeft[axis], row.top, 22);
            *row.fields[axis] =
                AddField(Client, fieldNames[r][axis], fieldLeft[axis], row.top, fieldWidth[axis]);
        }
    }

    // Angle rows: caption, decimal value, and the marks beneath degrees, minutes and seconds.
    struct AngleRow {
        int top;
        const char* caption;
        const char* captionText;
        int captionWidth;
        const char* marks;
        int firstValue;  // index into LD of the degrees
    };
    const AngleRow angles[] = {
        {100, "Label16", "дирекционный угол", 99, "Label30", 1},
        {196, "Label15", "дирекционный угол", 99, "Label32", 4},
        {248, "Label10", "угол", 22, "Label11", 7},
    };
    for (const AngleRow& row : angles) {
        QLabel* caption = AddLabel(Client, row.caption, QString::fromUtf8(row.captionText), 48,
                                   row.top, row.captionWidth);
        caption->setWordWrap(row.captionWidth == 22);
        auto* marks = new TMarksLabel(Marks(), Client);
        marks->setObjectName(QLatin1String(row.marks));
        marks->setGeometry(266, row.top, 89, 13);
    }
    LD[0] = AddValue(Client, "LD1", 168, 100, 50);
    ED1 = AddField(Client, "ED1", 168, 196, 50);
    ED2 = AddField(Client, "ED2", 168, 248, 50);
    constexpr int dmsLeft[3] = {232, 274, 316};
    const char* dmsNames[9] = {"LD2", "LD3", "LD4", "LD5", "LD6", "LD7", "LD8", "LD9", "LD10"};
    for (const AngleRow& row : angles) {
        for (int part = 0; part < 3; ++part) {
            const int index = row.firstValue + part;
            LD[index] = AddValue(Client, dmsNames[index - 1], dmsLeft[part], row.top, 33);
        }
    }

    // The rounding field and its drop-down button look like one control inside the bevel.
    AddLabel(Client, "Label12", QStringLiteral("окуругление"), 47, 271, 63);
    Bevel1 = new QFrame(Client);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel1->setLineWidth(1);
    Bevel1->setGeometry(165, 267, 81, 20);
    EdRound = AddField(Client, "EdRound", 168, 270, 62);
    SpeedButton8 = AddButton<QToolButton>(Client, "SpeedButton8", QString(), DropDownPicture(), 232,
                                          268, 13, 18);
    SpeedButton8->setAutoRaise(true);
    SpeedButton8->setIconSize(QSize(7, 4));

    Memo = new QPlainTextEdit(Client);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setFocusPolicy(Qt::NoFocus);
    Memo->hide();

    Panel1 = new QFrame(Client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::NoFrame);
    SpeedButton2 = AddButton<QPushButton>(Panel1, "SpeedButton2", QStringLiteral("Преобразовать"),
                                          ConvertPicture(), 160, 6, 113, 25);
    SpeedButton1 = AddButton<QPushButton>(Panel1, "SpeedButton1", QStringLiteral("Выход"),
                                          ExitPicture(), 328, 6, 113, 25);

    StatusBar1 = new TStatusBar(Client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->SetPanels({
        {Text(HostOf(WebPage())), 100, Qt::AlignHCenter, true},
        {Text(MailAddress()), 100, Qt::AlignHCenter, true},
        {QString(), 50, Qt::AlignLeft, false},
    });

    // Which key is active, in the free part of the status bar right of its three panels.
    KeyLabel = new QLabel(StatusBar1);
    KeyLabel->setObjectName(QStringLiteral("KeyLabel"));
    KeyLabel->setGeometry(StatusBar1->PanelRect(2).right() + 6, 0, 330, kStatusBarHeight);
    KeyLabel->setText(Text(form_.KeyText()));

    fields_ = {LX1, LY1, LZ1, LX2, LY2, LZ2, EX1, EY1, EZ1, EX2, EY2, EZ2, ED1, ED2};

    // Reduced fields and angles first, then the conditional ones, then the note at the top.
    const QWidget* order[] = {ED1,     EX1, EY1, EZ1, EX2, EY2, EZ2, ED2,
                              EdRound, LX1, LX2, LY1, LY2, LZ1, LZ2, Memo1};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
}

void TMain::BuildRoundingMenu() {
    PSelectRound = new QMenu(this);
    PSelectRound->setObjectName(QStringLiteral("PSelectRound"));
    RoundingItems = new QActionGroup(this);
    QAction** items[] = {&N1, &N11, &N21, &N31, &N41, &N51};
    const char* names[] = {"N1", "N11", "N21", "N31", "N41", "N51"};
    const std::vector<std::string>& digits = tabtransform::RoundingItems();
    for (std::size_t i = 0; i < std::size(items); ++i) {
        QAction* item = PSelectRound->addAction(Text(digits.at(i)));
        item->setObjectName(QLatin1String(names[i]));
        item->setToolTip(item->text());
        item->setStatusTip(item->text());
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

    QMenu* file = bar->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("FileMenu"));
    ConvertFilesCommand =
        command(file, "ConvertFilesCommand", QStringLiteral("Преобразовать файлы…"));
    ConvertFilesCommand->setShortcut(QKeySequence::Open);
    PreviewCommand = command(file, "PreviewCommand", QStringLiteral("Просмотр…"));
    UndoCommand = command(file, "UndoCommand", QStringLiteral("Отменить последнее преобразование"));
    UndoCommand->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    file->addSeparator();
    ExitCommand = command(file, "ExitCommand", QStringLiteral("Выход"));

    QMenu* key = bar->addMenu(QStringLiteral("Ключ"));
    key->setObjectName(QStringLiteral("KeyMenu"));
    KeyFromCommonPoints =
        command(key, "KeyFromCommonPoints", QStringLiteral("Ключ по общим точкам…"));
    KeyFromCommonPoints->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));

    QMenu* help = bar->addMenu(QStringLiteral("Справка"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    WebPageCommand = command(help, "WebPageCommand", Text(HostOf(WebPage())));
    MailCommand = command(help, "MailCommand", Text(MailAddress()));
    help->addSeparator();
    AboutCommand = command(help, "AboutCommand", QStringLiteral("О программе"));
}

void TMain::BuildFileDialog() {
    // Built on first use: its file-system model and icons cost start-up a third of its time.
    if (OpenTabFiles != nullptr)
        return;
    // The tables first, as always; beside them every kind of georeferencing file a run takes.
    const QString filters = QStringLiteral("Mapinfo tab (*.tab);;Файлы привязки растров (") +
                            QString::fromStdString(KindPatterns()) + QStringLiteral(")");
    OpenTabFiles = new QFileDialog(this, QStringLiteral("Выбор растрового изображения"),
                                   QStringLiteral("."), filters);
    OpenTabFiles->setObjectName(QStringLiteral("OpenTabFiles"));
    OpenTabFiles->setOption(QFileDialog::DontUseNativeDialog, true);
    OpenTabFiles->setOption(QFileDialog::ReadOnly, false);
    OpenTabFiles->setAcceptMode(QFileDialog::AcceptOpen);
    OpenTabFiles->setFileMode(QFileDialog::ExistingFiles);
    OpenTabFiles->setDefaultSuffix(QStringLiteral("tab"));
    OpenTabFiles->setSizeGripEnabled(true);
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
    connect(WebPageCommand, &QAction::triggered, this, [this] { form_.WebPageClicked(); });
    connect(MailCommand, &QAction::triggered, this, [this] { form_.MailClicked(); });
    connect(AboutCommand, &QAction::triggered, this, [this] { form_.AboutClicked(); });
}

void TMain::SetFileChooser(std::function<QStringList()> chooser) {
    chooseFiles_ = chooser ? std::move(chooser) : [this] { return ChooseTabFiles(); };
}

void TMain::SetLinkOpener(std::unique_ptr<LinkOpener> opener) {
    opener_ = opener ? std::move(opener) : std::make_unique<DesktopLinkOpener>();
}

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
            [this](const AffineKey& key, const QString& summary) {
                form_.ApplyFittedKey(key, summary.toStdString());
            },
            this);
    }
    fitDialog_->show();
    fitDialog_->raise();
    fitDialog_->activateWindow();
}

void TMain::SpeedButton8MouseUp() {
    PSelectRound->popup(Bevel1->mapToGlobal(QPoint(0, Bevel1->height())));
}

void TMain::PSelectRoundTriggered(QAction* item) {
    form_.RoundingItemChosen(item->data().toULongLong());
}

QStringList TMain::ChooseTabFiles() {
    BuildFileDialog();
    OpenTabFiles->setDirectory(QStringLiteral("."));
    if (OpenTabFiles->exec() != QDialog::Accepted)
        return {};
    return OpenTabFiles->selectedFiles();
}

void TMain::SpeedButton2Click() {
    form_.ConvertClicked();
}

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
    form_.StatusBarClicked(x);
}

void TMain::ShowDisplay(Display display, const std::string& text) {
    LD[static_cast<std::size_t>(display)]->setText(Text(text));
}

void TMain::ShowField(Field field, const std::string& text) {
    fields_[static_cast<std::size_t>(field)]->setText(Text(text));
}

void TMain::ShowRounding(const std::string& text) {
    EdRound->setText(Text(text));
}

void TMain::ShowKey(const std::string& text) {
    KeyLabel->setText(Text(text));
}

void TMain::ShowError(const std::string& text) {
    // Shown once the event that led here has been delivered, never in the middle of a keystroke.
    if (TApplication* app = TApplication::Instance())
        app->ShowErrorWhenDelivered(Text(text));
    else
        ownMessages_.ShowError(Text(text));
}

void TMain::ShowMessage(const std::string& text) {
    Messages().ShowMessage(Text(text));
}

bool TMain::Confirm(const std::string& question) {
    return Messages().Ask(Text(question));
}

std::vector<std::string> TMain::ChooseFiles() {
    std::vector<std::string> paths;
    for (const QString& path : chooseFiles_())
        paths.push_back(QFile::encodeName(path).toStdString());
    return paths;
}

bool TMain::OpenLink(const std::string& link) {
    return opener_->open(Text(link));
}

void TMain::ProgressStarted(std::size_t count) {
    if (!greed_)
        return;
    greed_->ShowCentred();
    // Let the window appear; the user's input waits until the run is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QProgressBar* gauge = greed_->PBar;
    const int maximum = static_cast<int>(std::min<std::size_t>(count, 1 << 30));
    gauge->setMaximum(maximum);
    gauge->setValue(std::clamp(gauge->value(), 0, maximum));
    gauge->repaint();
}

void TMain::ProgressAt(std::size_t position) {
    if (!greed_)
        return;
    // The run holds the thread, so the gauge is drawn at once or not at all.
    QProgressBar* gauge = greed_->PBar;
    gauge->setValue(static_cast<int>(std::min<std::size_t>(position, gauge->maximum())));
    gauge->repaint();
}

void TMain::ProgressEnded() {
    if (greed_)
        greed_->hide();
}

bool TMain::ShowPreview(const PreviewPlan& plan, const std::string& note) {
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
    QMainWindow::changeEvent(event);
}

void TMain::LayOutEdges() {
    const int w = Client->width();
    const int h = Client->height();
    Panel2->setGeometry(0, 0, w, kTopPanelHeight);
    Memo1->setGeometry(1, 1, w - 2, kTopPanelHeight - 2);
    StatusBar1->setGeometry(0, h - kStatusBarHeight, w, kStatusBarHeight);
    Panel1->setGeometry(0, h - kStatusBarHeight - kButtonPanelHeight, w, kButtonPanelHeight);
    Memo->setGeometry(0, h - kStatusBarHeight - kButtonPanelHeight - kMemoHeight, w, kMemoHeight);
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Client && event->type() == QEvent::Resize)
        LayOutEdges();
    if (watched == SpeedButton8 && event->type() == QEvent::MouseButtonRelease)
        SpeedButton8MouseUp();
    if (watched != this && watched != Client && TakeFileDrag(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool TMain::TakeFileDrag(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (DroppedLocalFiles(drag->mimeData()).isEmpty())
                return false;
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
            ConvertFiles(paths);
            return true;
        }
        default:
            return false;
    }
}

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
