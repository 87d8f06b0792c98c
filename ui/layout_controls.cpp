/*
 * Makes Qt widgets from a table of LayoutControl records, and later words and places them again
 * from the same table. MakeControls has to run first: it gives each widget the name of its record,
 * and the other passes find the widgets by that name, so names have to be unique under one parent.
 * WordControls and LayOutEdges pass over a record whose widget is not found. Places are computed
 * afresh from the table and the given width and height, not from where a widget stands.
 */
#include "ui/layout_controls.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include "ui/marks_label.h"
#include "ui/status_bar.h"

namespace tabtransform {

namespace {

QFrame* MakeFrame(QWidget* parent, QFrame::Shape shape) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(shape | QFrame::Sunken);
    frame->setLineWidth(1);
    return frame;
}

QLabel* MakeCaption(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Alignment belongs to the paragraphs in the selection, so the whole text is selected before it is
// centred, and it has to be set before that. Moving the cursor to the start then drops the
// selection.
QTextEdit* MakeNote(QWidget* parent, const QString& text) {
    auto* note = new QTextEdit(parent);
    note->setFrameStyle(QFrame::NoFrame);
    note->setAcceptRichText(false);
    note->setLineWrapMode(QTextEdit::NoWrap);
    note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control and is not typed into the note.
    note->setTabChangesFocus(true);
    note->document()->setDocumentMargin(2);
    note->setPlainText(text);
    note->selectAll();
    note->setAlignment(Qt::AlignHCenter);
    note->moveCursor(QTextCursor::Start);
    return note;
}

}  // namespace

// Each kind has a case of its own, and the name is set through the result after the switch. A new
// kind therefore needs a case here, or that line would use a null pointer. The widget belongs to
// `parent`; a record without text gives an empty one.
QWidget* MakeControl(const LayoutControl& control, QWidget* parent) {
    const QString text = control.text ? QString::fromUtf8(control.text) : QString();
    QWidget* made = nullptr;
    switch (control.kind) {
        case ControlKind::Panel:
            made = MakeFrame(parent, QFrame::Panel);
            break;
        case ControlKind::ButtonPanel: {
            auto* panel = new QFrame(parent);
            panel->setFrameStyle(QFrame::NoFrame);
            made = panel;
            break;
        }
        case ControlKind::Note:
            made = MakeNote(parent, text);
            break;
        case ControlKind::Heading: {
            QLabel* label = MakeCaption(parent, text);
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            // The palette is changed in a copy and set back, so only this label gets the heading
            // colour.
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText,
                             QColor(kHeadingColour[0], kHeadingColour[1], kHeadingColour[2]));
            label->setPalette(palette);
            made = label;
            break;
        }
        case ControlKind::Caption:
            made = MakeCaption(parent, text);
            break;
        case ControlKind::WrappedCaption: {
            QLabel* label = MakeCaption(parent, text);
            label->setWordWrap(true);
            made = label;
            break;
        }
        case ControlKind::Field: {
            auto* field = new QLineEdit(text, parent);
            field->setFrame(false);
            field->setTextMargins(0, 0, 0, 0);
            field->setFocusPolicy(Qt::StrongFocus);
            made = field;
            break;
        }
        case ControlKind::Value: {
            QLabel* label = MakeCaption(parent, text);
            label->setAlignment(Qt::AlignRight | Qt::AlignTop);
            // A label does not paint its own background unless this is on, and the Window colour
            // set below would not be seen.
            label->setAutoFillBackground(true);
            QPalette palette = label->palette();
            palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
            label->setPalette(palette);
            made = label;
            break;
        }
        case ControlKind::Marks:
            made = new TMarksLabel(text, parent);
            break;
        case ControlKind::DropButton: {
            auto* button = new QToolButton(parent);
            button->setText(text);
            button->setFocusPolicy(Qt::NoFocus);
            button->setAutoRaise(true);
            button->setIconSize(QSize(7, 4));
            made = button;
            break;
        }
        case ControlKind::SpeedButton: {
            // Its picture and caption are centred together; it never takes the focus.
            auto* button = new QPushButton(text, parent);
            button->setFocusPolicy(Qt::NoFocus);
            made = button;
            break;
        }
        case ControlKind::Button:
            made = new QPushButton(text, parent);
            break;
        // Hidden explicitly, so that it stays hidden when its parent is shown.
        case ControlKind::HiddenMemo: {
            auto* memo = new QPlainTextEdit(text, parent);
            memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            memo->setFocusPolicy(Qt::NoFocus);
            memo->hide();
            made = memo;
            break;
        }
        case ControlKind::Gauge: {
            auto* gauge = new QProgressBar(parent);
            // With a range of 0 to 100 the value set is also the percentage shown.
            gauge->setRange(0, 100);
            gauge->setValue(0);
            gauge->setFormat(QStringLiteral("%p%"));
            gauge->setAlignment(Qt::AlignCenter);
            gauge->setTextVisible(true);
            made = gauge;
            break;
        }
        case ControlKind::StatusBar:
            made = new TStatusBar(parent);
            break;
    }
    made->setObjectName(QLatin1String(control.name));
    return made;
}

// PlaceIn gives places for the whole area, while Qt wants them relative to the parent widget, so
// the panel's corner is subtracted: a control at 120, 50 in a panel at 100, 40 lands at 20, 10.
// `within` has to name a record of the same table, since the record found is used without a test.
QRect PlaceInParent(std::span<const LayoutControl> table, const LayoutControl& control, int width,
                    int height) {
    const LayoutRect place = PlaceIn(control, width, height);
    QRect rect(place.left, place.top, place.width, place.height);
    if (control.within) {
        const LayoutRect panel = PlaceIn(*FindControl(table, control.within), width, height);
        rect.translate(-panel.left, -panel.top);
    }
    return rect;
}

// A panel has to stand in the table before the controls within it, because its widget is looked up
// among those already made.
void MakeControls(std::span<const LayoutControl> table, QWidget* parent, int width, int height) {
    for (const LayoutControl& control : table) {
        QWidget* panel =
            control.within ? parent->findChild<QWidget*>(QLatin1String(control.within)) : parent;
        QWidget* made = MakeControl(control, panel);
        made->setGeometry(PlaceInParent(table, control, width, height));
    }
}

// Only notes, headings, captions and buttons are worded anew. The other kinds keep their text, so
// a field still holds what was typed into it after a change of language.
void WordControls(std::span<const LayoutControl> table, QWidget* parent, Language language) {
    for (const LayoutControl& control : table) {
        if (control.text == nullptr)
            continue;
        const QString text = QString::fromUtf8(LayoutWording(control.text, language));
        QWidget* made = parent->findChild<QWidget*>(QLatin1String(control.name));
        if (made == nullptr)
            continue;
        switch (control.kind) {
            case ControlKind::Note:
                if (auto* note = qobject_cast<QTextEdit*>(made);
                    note && note->toPlainText() != text) {
                    // Reached only when the text differs, so an unchanged note keeps its cursor
                    // and selection. New plain text has to be selected and centred again, as when
                    // the note was made.
                    note->setPlainText(text);
                    note->selectAll();
                    note->setAlignment(Qt::AlignHCenter);
                    note->moveCursor(QTextCursor::Start);
                }
                break;
            case ControlKind::Heading:
            case ControlKind::Caption:
            case ControlKind::WrappedCaption:
                if (auto* label = qobject_cast<QLabel*>(made))
                    label->setText(text);
                break;
            case ControlKind::SpeedButton:
            case ControlKind::Button:
                if (auto* button = qobject_cast<QPushButton*>(made))
                    button->setText(text);
                break;
            default:
                break;
        }
    }
}

// Meant for a change of size. Controls held to the top left keep the geometry they have; the
// others are placed for the new width and height.
void LayOutEdges(std::span<const LayoutControl> table, QWidget* parent, int width, int height) {
    for (const LayoutControl& control : table) {
        if (control.edges == Edges::TopLeft)
            continue;
        if (auto* made = parent->findChild<QWidget*>(QLatin1String(control.name)))
            made->setGeometry(PlaceInParent(table, control, width, height));
    }
}

}  // namespace tabtransform
