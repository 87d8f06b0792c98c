/*
 * Shows a FitForm as a table of points, a text with the fitted key, a table of residuals and a
 * picture. Typing, pasting, loading and removing rows change the form first; ShowRows then brings
 * the form's rows back into the table, and ShowState shows what follows from them. ShowRows ends
 * in ShowState, so a caller needs just one of the two. While ShowRows fills the cells, showing_
 * keeps the table's change signal from writing them back into the form. The picture keeps a
 * pointer to the form's state and reads it at each painting, so that state has to outlive its use
 * there.
 */
#include "ui/fit_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "formats/points_file.h"
#include "ui/language.h"

namespace tabtransform {

namespace {

// The table starts with this many rows and ShowRows never makes it shorter.
constexpr int kEmptyRows = 10;

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPushButton* AddButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

}  // namespace

TResidualPlot::TResidualPlot(QWidget* parent) : QWidget(parent) {
    setMinimumSize(220, 180);
}

// The white ground and the border are drawn even without a fit. Points and residuals are matched
// by index, so the fit's residuals have to be in the order of the points and no fewer than them.
void TResidualPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::gray);
    // A one-pixel outline reaches one pixel past the rectangle on the right and at the bottom, so
    // the rectangle is made smaller to keep both edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!state_ || !state_->fit || state_->points.empty())
        return;
    double largest = 0;
    for (const Residual& r : state_->fit->residuals)
        largest = std::max(largest, static_cast<double>(r.length));
    double minX = state_->points[0].x, maxX = minX, minY = state_->points[0].y, maxY = minY;
    for (const CommonPoint& p : state_->points) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // The largest residual is drawn a tenth of the spread of the points long. The picture is
    // then fitted to the points and the ends of their arrows together, so that no arrow leaves
    // it, whichever way it points.
    const double spread = std::max({maxX - minX, maxY - minY, 1e-9});
    // With a spread of 1000 and a largest residual of 0.05 this is 0.1 * 1000 / 0.05 = 2000, so
    // the longest arrow is 100 long in the units of the points. When every residual is zero the
    // factor is 0, which avoids the division, and each arrow ends at its own point.
    const double enlarge = largest > 0 ? 0.1 * spread / largest : 0;
    const auto tip = [&](std::size_t i) {
        const Residual& r = state_->fit->residuals[i];
        return std::pair{state_->points[i].x + static_cast<double>(r.dx) * enlarge,
                         state_->points[i].y + static_cast<double>(r.dy) * enlarge};
    };
    // Widens the bounds by the arrow ends. This has to wait until `enlarge` is known, because that
    // is derived from the spread of the points alone.
    for (std::size_t i = 0; i < state_->points.size(); ++i) {
        const auto [x, y] = tip(i);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    const double margin = 12;
    // The lower limit keeps the scale from dividing by zero when everything lies on one vertical
    // or horizontal line, or in one place.
    const double spanX = std::max(maxX - minX, 1e-9), spanY = std::max(maxY - minY, 1e-9);
    // The smaller ratio is used for both directions, so that shapes and arrow directions are kept.
    // In a widget of 224 by 184 there are 200 by 160 pixels inside the margins; spans of 100 by 40
    // give ratios of 2 and 4, so the scale is 2 and the drawing takes 200 by 80.
    const double scale = std::min((width() - 2 * margin) / spanX, (height() - 2 * margin) / spanY);
    // Centred in the direction the points leave room in.
    const double left = (width() - spanX * scale) / 2, bottom = (height() + spanY * scale) / 2;
    // Widget rows grow downwards, so y is subtracted from the bottom edge. In a height of 184 with
    // 80 pixels drawn, `bottom` is 132: the lowest point lies at 132 and the highest at 52.
    const auto at = [&](double x, double y) {
        return QPointF(left + (x - minX) * scale, bottom - (y - minY) * scale);
    };
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < state_->points.size(); ++i) {
        const CommonPoint& p = state_->points[i];
        const Residual& r = state_->fit->residuals[i];
        const QPointF from = at(p.x, p.y);
        const auto [tipX, tipY] = tip(i);
        const QPointF to = at(tipX, tipY);
        painter.setPen(QPen(r.flagged ? Qt::red : Qt::blue, 1.5));
        painter.drawLine(from, to);
        // The circle comes after the line and so covers the start of its own arrow.
        painter.setBrush(r.flagged ? Qt::red : Qt::darkGray);
        painter.drawEllipse(from, 2.5, 2.5);
    }
}

// The widgets have to exist before WordTexts, which writes into them, and the signals are
// connected after it, so that building the window runs no handler. ShowState comes last and gives
// the key text, the picture and the apply button their first state.
TFitDialog::TFitDialog(char separator, Apply apply, QWidget* parent)
    : QDialog(parent), form_(separator, WindowLanguage()), apply_(std::move(apply)) {
    setObjectName(QStringLiteral("FitDialog"));

    PointsTable = new QTableWidget(kEmptyRows, static_cast<int>(kFitColumns), this);
    PointsTable->setObjectName(QStringLiteral("PointsTable"));
    // The columns share the table's width, so that every column is in sight at once.
    PointsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The filter sees the table's key presses before the table does. While a cell is being edited
    // the keys go to its editor, which pastes into that one cell as usual.
    PointsTable->installEventFilter(this);

    PasteButton = AddButton(this, "PasteButton");
    RemoveRowButton = AddButton(this, "RemoveRowButton");
    LoadButton = AddButton(this, "LoadButton");
    SaveButton = AddButton(this, "SaveButton");

    ModelBox = new QComboBox(this);
    ModelBox->setObjectName(QStringLiteral("ModelBox"));
    // The index of an item is later cast to a FitModel, so the captions have to come in the order
    // of that enumeration.
    for (const std::string& caption : FitModelCaptions(WindowLanguage()))
        ModelBox->addItem(Utf8(caption));

    KeyLabel = new QLabel(this);
    KeyLabel->setObjectName(QStringLiteral("KeyLabel"));
    KeyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    KeyLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    KeyLabel->setWordWrap(true);
    KeyLabel->setMinimumWidth(260);

    ResidualsTable = new QTableWidget(0, 5, this);
    ResidualsTable->setObjectName(QStringLiteral("ResidualsTable"));
    ResidualsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResidualsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The last column holds only the mark of a flagged residual, so it takes the width of its
    // content and leaves the rest to the other four.
    ResidualsTable->horizontalHeader()->setSectionResizeMode(4, QHeaderView::ResizeToContents);

    ResidualPlot = new TResidualPlot(this);
    ResidualPlot->setObjectName(QStringLiteral("ResidualPlot"));

    ApplyButton = AddButton(this, "ApplyButton");
    CloseButton = AddButton(this, "CloseButton");
    WordTexts();

    auto* tableButtons = new QHBoxLayout;
    for (QPushButton* b : {PasteButton, RemoveRowButton, LoadButton, SaveButton})
        tableButtons->addWidget(b);
    tableButtons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(PointsTable, 1);
    left->addLayout(tableButtons);
    left->addWidget(ResidualsTable, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(ModelBox);
    right->addWidget(KeyLabel);
    right->addWidget(ResidualPlot, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ApplyButton);
    bottom->addWidget(CloseButton);
    auto* grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->addLayout(bottom, 1, 0, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    // Wide enough for coordinates of seven whole digits and three decimals in every column.
    resize(860, 560);

    connect(PointsTable, &QTableWidget::cellChanged, this, &TFitDialog::CellEdited);
    connect(PasteButton, &QPushButton::clicked, this, &TFitDialog::PasteFromClipboard);
    // currentRow is -1 when no cell is current, and then nothing is removed. The rows below move
    // up in the form, so the whole table is shown again.
    connect(RemoveRowButton, &QPushButton::clicked, this, [this] {
        if (PointsTable->currentRow() >= 0) {
            form_.RemoveRow(static_cast<std::size_t>(PointsTable->currentRow()));
            ShowRows();
        }
    });
    connect(LoadButton, &QPushButton::clicked, this, &TFitDialog::LoadFile);
    connect(SaveButton, &QPushButton::clicked, this, &TFitDialog::SaveFile);
    connect(ModelBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        form_.SetModel(static_cast<FitModel>(index));
        ShowState();
    });
    // The fit is tested here as well as by the enabled state of the button, since reading an empty
    // optional is undefined. The callback gets references into the form's state, so it has to copy
    // whatever it keeps.
    connect(ApplyButton, &QPushButton::clicked, this, [this] {
        const FitState& state = form_.State();
        if (!state.fit)
            return;
        if (apply_)
            apply_(*state.fit, state.summaryParts);
        accept();
    });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    // The default way to get a path, which SetFileChooser can replace. A cancelled file dialog
    // returns an empty text, on which LoadFile and SaveFile do nothing.
    choose_ = [this](bool save) {
        const QString filter = tr("Общие точки (*.txt *.csv);;Все файлы (*)");
        return save ? QFileDialog::getSaveFileName(this, tr("Сохранить общие точки"), QString(),
                                                   filter)
                    : QFileDialog::getOpenFileName(this, tr("Загрузить общие точки"), QString(),
                                                   filter);
    };
    ShowState();
}

// Called by the constructor and at each language change. It words the fixed texts only; the key
// text is put together in ShowState, which has to run afterwards.
void TFitDialog::WordTexts() {
    const Language language = WindowLanguage();
    form_.SetLanguage(language);
    setWindowTitle(tr("Ключ по общим точкам"));
    QStringList captions;
    for (std::size_t c = 0; c < kFitColumns; ++c)
        captions << Utf8(FitColumnCaption(static_cast<FitColumn>(c), language));
    PointsTable->setHorizontalHeaderLabels(captions);
    PasteButton->setText(tr("Вставить"));
    RemoveRowButton->setText(tr("Удалить строку"));
    LoadButton->setText(tr("Загрузить…"));
    SaveButton->setText(tr("Сохранить…"));
    const std::vector<std::string>& models = FitModelCaptions(language);
    // The items are renamed in place and not added anew, so the chosen model stays chosen and no
    // index change is signalled. The loop ends with the shorter of the two lists.
    for (int i = 0; i < ModelBox->count() && i < static_cast<int>(models.size()); ++i)
        ModelBox->setItemText(i, Utf8(models[static_cast<std::size_t>(i)]));
    // The fifth heading is left empty, above the column of marks.
    ResidualsTable->setHorizontalHeaderLabels(
        {tr("Имя"), QStringLiteral("dX"), QStringLiteral("dY"), tr("длина"), QString()});
    ApplyButton->setText(tr("Применить"));
    CloseButton->setText(tr("Закрыть"));
}

// ShowState follows WordTexts because the words inside the key text, and any problem the form
// reports, are read there after the form has its new language. The cells of the points table are
// not refilled.
void TFitDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        WordTexts();
        ShowState();
    }
    QDialog::changeEvent(event);
}

// The event type is tested before the cast, which holds only for a key press. Returning true ends
// the handling, so the table does not act on the same key as well.
bool TFitDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PointsTable && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        PasteFromClipboard();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Passes one typed cell to the form; a cell without an item counts as empty text. An edit in row 9
// of a table of 10 rows sets the count to 11, so there is again an empty row at the end. Only the
// state is shown afterwards, since the table already holds the new text.
void TFitDialog::CellEdited(int row, int column) {
    if (showing_)
        return;
    const QTableWidgetItem* item = PointsTable->item(row, column);
    form_.SetCell(static_cast<std::size_t>(row), static_cast<FitColumn>(column),
                  item ? item->text().toStdString() : std::string());
    // A row typed into the last one brings a new empty row below it.
    if (row + 1 >= PointsTable->rowCount())
        PointsTable->setRowCount(row + 2);
    ShowState();
}

// Without a current cell the row is -1 and pasting starts at row 0. One paste can change many
// cells and add rows, so the table is filled again from the form.
void TFitDialog::PasteFromClipboard() {
    const int row = std::max(0, PointsTable->currentRow());
    form_.PasteRows(static_cast<std::size_t>(row), QApplication::clipboard()->text().toStdString());
    ShowRows();
}

// The path is turned into the bytes the system uses for file names. After a failed read the user
// sees the reason, and the return before ShowRows leaves the table as it was.
void TFitDialog::LoadFile() {
    const QString path = choose_(false);
    if (path.isEmpty())
        return;
    try {
        form_.Load(QFile::encodeName(path).toStdString());
    } catch (const PointsFileError& e) {
        QMessageBox::warning(this, windowTitle(), Utf8(e.what()));
        return;
    }
    ShowRows();
}

// Writes what the form holds, not what the table shows. Nothing in the form's rows changes by
// this, so there is nothing to show again.
void TFitDialog::SaveFile() {
    const QString path = choose_(true);
    if (path.isEmpty())
        return;
    try {
        form_.Save(QFile::encodeName(path).toStdString());
    } catch (const PointsFileError& e) {
        QMessageBox::warning(this, windowTitle(), Utf8(e.what()));
    }
}

// Fills the table from the form with at least one empty row left at the end for typing: 3 rows in
// the form give max(10, 4) = 10, and 10 give 11. Rows past the form's last are blanked, which
// clears what was left of removed ones.
void TFitDialog::ShowRows() {
    // Each setText below emits cellChanged; without this flag CellEdited would write every cell
    // back into the form and recompute the state each time.
    showing_ = true;
    PointsTable->setRowCount(std::max<int>(kEmptyRows, static_cast<int>(form_.RowCount()) + 1));
    for (int row = 0; row < PointsTable->rowCount(); ++row) {
        for (int column = 0; column < static_cast<int>(kFitColumns); ++column) {
            const QString text = static_cast<std::size_t>(row) < form_.RowCount()
                                     ? Utf8(form_.Row(static_cast<std::size_t>(
                                           row))[static_cast<std::size_t>(column)])
                                     : QString();
            // An existing item is reused. A new one belongs to the table once it is set.
            QTableWidgetItem* item = PointsTable->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                PointsTable->setItem(row, column, item);
            }
            item->setText(text);
        }
    }
    showing_ = false;
    ShowState();
}

// Shows everything that follows from the points: the key or the problem that prevents it, the
// residuals, the picture and whether the key can be applied. With a fit, the state has to hold six
// coefficients in the order a to f.
void TFitDialog::ShowState() {
    const FitState& state = form_.State();
    QString key;
    if (!state.fit) {
        key = Utf8(state.problem);
    } else {
        key = QStringLiteral("X′ = a·X + b·Y + c\nY′ = d·X + e·Y + f\n");
        const char* names[] = {"a", "b", "c", "d", "e", "f"};
        for (std::size_t i = 0; i < 6; ++i)
            key += QString::fromUtf8(names[i]) + " = " + Utf8(state.coefficients[i]) + "\n";
        // The label wraps at blanks; the rotation's value stays on one line.
        if (!state.rotation.empty())
            key += tr("Поворот: ") +
                   QString(Utf8(state.rotation) + "° = " + Utf8(state.rotationDms))
                       .replace(QChar(' '), QChar(0x00A0)) +
                   "\n";
        // Left out, as the rotation is, when the form gives no text for it.
        if (!state.scale.empty())
            key += tr("Масштаб: ") + Utf8(state.scale) + "\n";
        key += tr("СКО: ") + Utf8(state.rms) + "\n";
        // Unlike the rotation and the scale, this line stays when there is no value, with a dash
        // in its place.
        key += "σ₀: " + (state.sigma0.empty() ? QStringLiteral("—") : Utf8(state.sigma0));
    }
    KeyLabel->setText(key);

    // Lowering the count deletes the surplus rows with their items, so no residuals of an earlier
    // fit remain.
    ResidualsTable->setRowCount(static_cast<int>(state.residuals.size()));
    for (int i = 0; i < static_cast<int>(state.residuals.size()); ++i) {
        const FitResidualRow& r = state.residuals[static_cast<std::size_t>(i)];
        const QString texts[] = {Utf8(r.name), Utf8(r.dx), Utf8(r.dy), Utf8(r.length),
                                 r.flagged ? QStringLiteral("> 3σ₀") : QString()};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            if (r.flagged)
                item->setBackground(QColor(255, 200, 200));
            // The table takes the item over and deletes the one it replaces, so new items can be
            // made at each showing.
            ResidualsTable->setItem(i, c, item);
        }
    }
    // The picture gets a pointer and no copy. The call also asks for a repaint, without which the
    // previous picture would stay on the screen.
    ResidualPlot->SetState(&state);
    ApplyButton->setEnabled(state.fit.has_value());
}

}  // namespace tabtransform
