#include "ui/FMain.h"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/journal.h"
#include "conversion/file_kind.h"
#include "core/decimal_separator.h"
#include "ui/FGreed.h"
#include "ui/application.h"
#include "ui/closing_message.h"
#include "ui/decimal_point.h"
#include "ui/dropped_files.h"
#include "ui/fit_dialog.h"
#include "ui/marks_label.h"
#include "ui/pictures.h"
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

const QString kWebPage = QStringLiteral(TABTRANSFORM_WEB_PAGE);
const QString kMailAddress = QStringLiteral(TABTRANSFORM_MAIL_ADDRESS);
const QString kMailSubject = QStringLiteral("Re: Korvelin");
const QString kMailName = QStringLiteral("Admin");

// The web page's host, as the status bar shows it.
QString HostOf(const QString& address) {
    const QString host = QUrl(address).host();
    return host.isEmpty() ? address : host;
}

class LinkNotOpened : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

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

void SetTextIfDifferent(QLabel* label, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (label->text() != value)
        label->setText(value);
}

void SetTextIfDifferent(QLineEdit* field, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (field->text() != value)
        field->setText(value);
}

// Moves the files gauge of the progress window as the run goes through the paths, and draws it
// at once: the run holds the thread, so nothing else would.
class GaugeObserver : public RunObserver {
  public:
    explicit GaugeObserver(QProgressBar* gauge) : gauge_(gauge) {}

    void Started(std::size_t count) override {
        if (!gauge_)
            return;
        const int maximum = static_cast<int>(std::min<std::size_t>(count, 1 << 30));
        const int position = std::clamp(gauge_->value(), 0, maximum);
        gauge_->setMaximum(maximum);
        gauge_->setValue(position);
        gauge_->repaint();
    }

    void FileStarting(std::size_t index, const std::string&) override {
        if (!gauge_)
            return;
        gauge_->setValue(static_cast<int>(std::min<std::size_t>(index + 1, gauge_->maximum())));
        gauge_->repaint();
    }

  private:
    QProgressBar* gauge_;
};

}  // namespace

TMain::TMain(QWidget* parent)
    : QWidget(parent),
      chooseFiles_([this] { return ChooseTabFiles(); }),
      opener_(std::make_unique<DesktopLinkOpener>()) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral(
        "Трансформирование координатной привязки растра в TAB файлах  программы MapInfo"));
    setWindowIcon(WindowIcon());
    setFont(WindowFont());
    RefreshDecimalSeparator();

    BuildLayout();
    BuildRoundingMenu();
    ConnectHandlers();

    resize(kClientWidth, kClientHeight);
    move(120, 110);
    ED1->setFocus();
}

TMain::~TMain() = default;

void TMain::BuildLayout() {
    Panel2 = new QFrame(this);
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

    AddHeading(this, "Label1", QStringLiteral("Условные координаты точек"), 32, 173);
    AddHeading(this, "Label2", QStringLiteral("Приведённые коорднаты точек"), 128, 187);
    AddHeading(this, "Label9", QStringLiteral("Вращение условных координат"), 224, 187);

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
        AddLabel(this, row.caption, QString::fromUtf8(row.captionText), 48, row.top,
                 row.captionWidth);
        for (int axis = 0; axis < 3; ++axis) {
            AddLabel(this, row.axisLabels[axis], QString::fromUtf8(row.axisTexts[axis]),
                     axisLeft[axis], row.top, 22);
            *row.fields[axis] =
                AddField(this, fieldNames[r][axis], fieldLeft[axis], row.top, fieldWidth[axis]);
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
        QLabel* caption = AddLabel(this, row.caption, QString::fromUtf8(row.captionText), 48,
                                   row.top, row.captionWidth);
        caption->setWordWrap(row.captionWidth == 22);
        auto* marks = new TMarksLabel(Marks(), this);
        marks->setObjectName(QLatin1String(row.marks));
        marks->setGeometry(266, row.top, 89, 13);
    }
    LD[0] = AddValue(this, "LD1", 168, 100, 50);
    ED1 = AddField(this, "ED1", 168, 196, 50);
    ED2 = AddField(this, "ED2", 168, 248, 50);
    constexpr int dmsLeft[3] = {232, 274, 316};
    const char* dmsNames[9] = {"LD2", "LD3", "LD4", "LD5", "LD6", "LD7", "LD8", "LD9", "LD10"};
    for (const AngleRow& row : angles) {
        for (int part = 0; part < 3; ++part) {
            const int index = row.firstValue + part;
            LD[index] = AddValue(this, dmsNames[index - 1], dmsLeft[part], row.top, 33);
        }
    }

    // The rounding field and its drop-down button look like one control inside the bevel.
    AddLabel(this, "Label12", QStringLiteral("окуругление"), 47, 271, 63);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel1->setLineWidth(1);
    Bevel1->setGeometry(165, 267, 81, 20);
    EdRound = AddField(this, "EdRound", 168, 270, 62);
    SpeedButton8 = AddButton<QToolButton>(this, "SpeedButton8", QString(), DropDownPicture(), 232,
                                          268, 13, 18);
    SpeedButton8->setAutoRaise(true);
    SpeedButton8->setIconSize(QSize(7, 4));

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setFocusPolicy(Qt::NoFocus);
    Memo->hide();

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::NoFrame);
    SpeedButton2 = AddButton<QPushButton>(Panel1, "SpeedButton2", QStringLiteral("Преобразовать"),
                                          ConvertPicture(), 160, 6, 113, 25);
    SpeedButton1 = AddButton<QPushButton>(Panel1, "SpeedButton1", QStringLiteral("Выход"),
                                          ExitPicture(), 328, 6, 113, 25);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->SetPanels({
        {HostOf(kWebPage), 100, Qt::AlignHCenter, true},
        {kMailAddress, 100, Qt::AlignHCenter, true},
        {QString(), 50, Qt::AlignLeft, false},
    });

    // Which key is active, in the free part of the status bar right of its three panels.
    KeyLabel = new QLabel(StatusBar1);
    KeyLabel->setObjectName(QStringLiteral("KeyLabel"));
    KeyLabel->setGeometry(StatusBar1->PanelRect(2).right() + 6, 0, 330, kStatusBarHeight);
    KeyFromCommonPoints = new QAction(QStringLiteral("Ключ по общим точкам…"), this);
    KeyFromCommonPoints->setObjectName(QStringLiteral("KeyFromCommonPoints"));
    KeyFromCommonPoints->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    addAction(KeyFromCommonPoints);
    ShowActiveKey();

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
    QAction** items[] = {&N1, &N11, &N21, &N31, &N41, &N51};
    const char* names[] = {"N1", "N11", "N21", "N31", "N41", "N51"};
    for (int digit = 0; digit < 6; ++digit) {
        QAction* item = PSelectRound->addAction(QString::number(digit));
        item->setObjectName(QLatin1String(names[digit]));
        item->setToolTip(QString::number(digit));
        item->setStatusTip(QString::number(digit));
        *items[digit] = item;
    }
    N1->setIcon(MenuCrossPicture());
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
    for (QLineEdit* field : fields_)
        connect(field, &QLineEdit::textChanged, this,
                [this] { RunHandler([this] { LX1Change(); }); });

    SpeedButton8->installEventFilter(this);
    // The text fields take drops of their own; files dropped on them are the window's.
    setAcceptDrops(true);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->acceptDrops())
            child->installEventFilter(this);
    }
    connect(N1, &QAction::triggered, this, [this] { RunHandler([this] { N1Click(); }); });
    connect(N11, &QAction::triggered, this, [this] { RunHandler([this] { N11Click(); }); });
    connect(N21, &QAction::triggered, this, [this] { RunHandler([this] { N21Click(); }); });
    connect(N31, &QAction::triggered, this, [this] { RunHandler([this] { N31Click(); }); });
    connect(N41, &QAction::triggered, this, [this] { RunHandler([this] { N41Click(); }); });
    connect(N51, &QAction::triggered, this, [this] { RunHandler([this] { N51Click(); }); });
    connect(SpeedButton2, &QPushButton::clicked, this,
            [this] { RunHandler([this] { SpeedButton2Click(); }); });
    connect(SpeedButton1, &QPushButton::clicked, this,
            [this] { RunHandler([this] { SpeedButton1Click(); }); });
    connect(KeyFromCommonPoints, &QAction::triggered, this,
            [this] { RunHandler([this] { OpenFitDialog(); }); });
    connect(StatusBar1, &TStatusBar::MouseUp, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point) {
                RunHandler([&] { StatusBar1MouseUp(button, shift, point.x(), point.y()); });
            });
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

void TMain::LX1Change() {
    // Typing into a two-point field makes the two-point key the active one again; the texts the
    // recalculation writes itself do not.
    if (fitted_ && !recalculating_) {
        fitted_.reset();
        ShowActiveKey();
    }
    Recalculate();
}

void TMain::ApplyFittedKey(const AffineKey& key, const QString& summary) {
    fitted_ = key;
    fittedSummary_ = summary;
    ShowActiveKey();
}

void TMain::ShowActiveKey() {
    KeyLabel->setText(fitted_ ? QStringLiteral("Ключ ") + fittedSummary_
                              : QStringLiteral("Ключ по двум точкам"));
}

void TMain::OpenFitDialog() {
    if (!fitDialog_) {
        fitDialog_ = new TFitDialog(
            DecimalSeparator(),
            [this](const AffineKey& key, const QString& summary) { ApplyFittedKey(key, summary); },
            this);
    }
    fitDialog_->show();
    fitDialog_->raise();
    fitDialog_->activateWindow();
}

void TMain::Recalculate() {
    // Writing ED1 or ED2 below raises their change notification again; a nested run would read
    // the texts just accepted and write the same, so it is left out.
    if (recalculating_)
        return;
    recalculating_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{recalculating_};

    FieldTexts texts;
    for (std::size_t i = 0; i < kFieldCount; ++i)
        texts[i] = fields_[i]->text().toStdString();
    Displays displays;
    for (std::size_t i = 0; i < LD.size(); ++i)
        displays.LD[i] = LD[i]->text().toStdString();
    displays.ED1 = ED1->text().toStdString();
    displays.ED2 = ED2->text().toStdString();

    // Whatever the recalculation got to before a rejected text is shown, then the error goes on.
    auto show = [&] {
        for (std::size_t i = 0; i < 4; ++i)
            SetTextIfDifferent(LD[i], displays.LD[i]);
        SetTextIfDifferent(ED1, displays.ED1);
        for (std::size_t i = 4; i < 7; ++i)
            SetTextIfDifferent(LD[i], displays.LD[i]);
        SetTextIfDifferent(ED2, displays.ED2);
        for (std::size_t i = 7; i < 10; ++i)
            SetTextIfDifferent(LD[i], displays.LD[i]);
    };
    try {
        tabtransform::Recalculate(texts, params_, displays);
    } catch (...) {
        show();
        throw;
    }
    show();
}

void TMain::SpeedButton8MouseUp() {
    PSelectRound->popup(Bevel1->mapToGlobal(QPoint(0, Bevel1->height())));
}

void TMain::TakeRoundingHint(const QAction* item) {
    EdRound->setText(item->toolTip());
}

void TMain::N1Click() {
    TakeRoundingHint(N1);
}
void TMain::N11Click() {
    TakeRoundingHint(N11);
}
void TMain::N21Click() {
    TakeRoundingHint(N21);
}
void TMain::N31Click() {
    TakeRoundingHint(N31);
}
void TMain::N41Click() {
    TakeRoundingHint(N41);
}
void TMain::N51Click() {
    TakeRoundingHint(N51);
}

QStringList TMain::ChooseTabFiles() {
    BuildFileDialog();
    OpenTabFiles->setDirectory(QStringLiteral("."));
    if (OpenTabFiles->exec() != QDialog::Accepted)
        return {};
    return OpenTabFiles->selectedFiles();
}

void TMain::SpeedButton2Click() {
    ConvertFiles(chooseFiles_());
}

void TMain::ConvertFiles(const QStringList& chosen) {
    if (chosen.isEmpty())
        return;

    if (greed_) {
        greed_->ShowCentred();
        // Let the window appear; the user's input waits until the run is over.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    std::vector<std::string> paths;
    paths.reserve(chosen.size());
    for (const QString& path : chosen)
        paths.push_back(QFile::encodeName(path).toStdString());

    GaugeObserver gauge(greed_ ? greed_->PBar : nullptr);
    const Key key = fitted_ ? Key{*fitted_} : Key{params_};
    // Every run that replaces files is recorded first, so that it can be taken back.
    const std::string rounding = EdRound->text().toStdString();
    Journal journal;
    RunOptions options;
    options.observer = &gauge;
    options.beforeReplacing = RecordBeforeReplacing(journal, DescribeKey(key, rounding));
    const RunReport report = RunConversion(paths, rounding, key, options);
    // A run that stopped changed no file; its failure goes to the error box.
    if (report.failure)
        throw *report.failure;

    Messages().ShowMessage(ClosingMessage(report));
    if (greed_)
        greed_->hide();
}

void TMain::SpeedButton1Click() {
    close();
}

void TMain::StatusBar1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int) {
    if (x > 0 && x < 100)
        OpenWebPage(kWebPage);
    if (x > 102 && x < 202)
        ComposeMail(kMailAddress, kMailSubject, kMailName);
}

void TMain::ComposeMail(const QString& address, const QString& subject, const QString& name) {
    const QString greeting = QStringLiteral("   Добрый день, ") + name + QStringLiteral(" !");
    const QString link = QStringLiteral("mailto:") + address + QStringLiteral("?subject=") +
                         subject + QStringLiteral("&body=") + greeting + QStringLiteral("%0d");
    if (!opener_->open(link))
        Messages().ShowMessage(QStringLiteral("Auto method failed."));
}

void TMain::OpenWebPage(const QString& url) {
    if (!opener_->open(url))
        throw LinkNotOpened(("Cannot open the web page " + url).toStdString());
}

void TMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    Panel2->setGeometry(0, 0, w, kTopPanelHeight);
    Memo1->setGeometry(1, 1, w - 2, kTopPanelHeight - 2);
    StatusBar1->setGeometry(0, h - kStatusBarHeight, w, kStatusBarHeight);
    Panel1->setGeometry(0, h - kStatusBarHeight - kButtonPanelHeight, w, kButtonPanelHeight);
    Memo->setGeometry(0, h - kStatusBarHeight - kButtonPanelHeight - kMemoHeight, w, kMemoHeight);
}

void TMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        RefreshDecimalSeparator();
    QWidget::changeEvent(event);
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SpeedButton8 && event->type() == QEvent::MouseButtonRelease)
        RunHandler([this] { SpeedButton8MouseUp(); });
    if (watched != this && TakeFileDrag(event))
        return true;
    return QWidget::eventFilter(watched, event);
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
            RunHandler([&] { ConvertFiles(paths); });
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
