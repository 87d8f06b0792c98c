/*
 * Connects a set of widgets to a CrsForm, which holds the choice and judges it. Each edit of the
 * source or target field goes into the form, and ShowState then reads the form's state back into
 * the labels and buttons. A search fills the list, and a found code reaches the form by being
 * written into a field, so it takes the same path as typing. Applying asks the form for its
 * choice, has the coordinate systems build a move from it and hands both to the callback. The
 * fixed texts are set by a method of their own, so that a language change can repeat them.
 */
#include "ui/crs_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "core/errors.h"
#include "ui/language.h"

namespace tabtransform {

namespace {

QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

template <typename Control>
Control* Named(Control* control, const char* name) {
    control->setObjectName(QLatin1String(name));
    return control;
}

}  // namespace

// The widgets are made and worded first, laid out next and connected last, so that setting the
// first texts and check marks runs no handler. `systems` is kept as a reference and has to outlive
// the dialog.
TCrsDialog::TCrsDialog(CoordinateSystems& systems, Apply apply, Drop drop, QWidget* parent)
    : QDialog(parent),
      systems_(systems),
      form_(systems, WindowLanguage()),
      apply_(std::move(apply)),
      drop_(std::move(drop)) {
    setObjectName(QStringLiteral("CrsDialog"));
    CrsSourceLabel = Named(new QLabel(this), "CrsSourceLabel");
    CrsSourceEdit = Named(new QLineEdit(this), "CrsSourceEdit");
    CrsTargetLabel = Named(new QLabel(this), "CrsTargetLabel");
    CrsTargetEdit = Named(new QLineEdit(this), "CrsTargetEdit");
    CrsSourceName = Named(new QLabel(this), "CrsSourceName");
    CrsTargetName = Named(new QLabel(this), "CrsTargetName");
    CrsSearchLabel = Named(new QLabel(this), "CrsSearchLabel");
    CrsSearchEdit = Named(new QLineEdit(this), "CrsSearchEdit");
    CrsFoundList = Named(new QListWidget(this), "CrsFoundList");
    CrsUseAsSource = Named(new QPushButton(this), "CrsUseAsSource");
    CrsUseAsTarget = Named(new QPushButton(this), "CrsUseAsTarget");
    CrsAfterKey = Named(new QCheckBox(this), "CrsAfterKey");
    // Set before the toggled signal is connected, so the form does not hear of it: the box and the
    // form's own starting value have to agree.
    CrsAfterKey->setChecked(true);
    CrsAllowBallpark = Named(new QCheckBox(this), "CrsAllowBallpark");
    CrsOperationCaption = Named(new QLabel(this), "CrsOperationCaption");
    CrsOperationLabel = Named(new QLabel(this), "CrsOperationLabel");
    CrsOperationLabel->setWordWrap(true);
    CrsOperationLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for three lines is kept even for a shorter text: with a line spacing of 16 pixels the
    // label is at least 48 high.
    CrsOperationLabel->setMinimumHeight(CrsOperationLabel->fontMetrics().lineSpacing() * 3);
    CrsOperationLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CrsApply = Named(new QPushButton(this), "CrsApply");
    CrsDrop = Named(new QPushButton(this), "CrsDrop");
    CrsClose = Named(new QPushButton(this), "CrsClose");
    WordTexts();

    auto* grid = new QGridLayout(this);
    grid->addWidget(CrsSourceLabel, 0, 0);
    grid->addWidget(CrsSourceEdit, 0, 1);
    grid->addWidget(CrsSourceName, 1, 1);
    grid->addWidget(CrsTargetLabel, 2, 0);
    grid->addWidget(CrsTargetEdit, 2, 1);
    grid->addWidget(CrsTargetName, 3, 1);
    grid->addWidget(CrsSearchLabel, 4, 0, 1, 2);
    grid->addWidget(CrsSearchEdit, 5, 0, 1, 2);
    grid->addWidget(CrsFoundList, 6, 0, 1, 2);
    auto* use = new QHBoxLayout;
    use->addWidget(CrsUseAsSource);
    use->addWidget(CrsUseAsTarget);
    use->addStretch();
    grid->addLayout(use, 7, 0, 1, 2);
    grid->addWidget(CrsAfterKey, 8, 0, 1, 2);
    grid->addWidget(CrsAllowBallpark, 9, 0, 1, 2);
    grid->addWidget(CrsOperationCaption, 10, 0, Qt::AlignTop);
    grid->addWidget(CrsOperationLabel, 10, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CrsDrop);
    bottom->addStretch();
    bottom->addWidget(CrsApply);
    bottom->addWidget(CrsClose);
    grid->addLayout(bottom, 11, 0, 1, 2);
    // Only the second column stretches, so a wider window widens the fields and not their
    // captions.
    grid->setColumnStretch(1, 1);
    resize(640, 480);

    // textChanged is also emitted when the program sets the text, so a code put in by UseFound
    // arrives here too.
    connect(CrsSourceEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_.SetSource(text.toStdString());
        ShowState();
    });
    connect(CrsTargetEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_.SetTarget(text.toStdString());
        ShowState();
    });
    connect(CrsSearchEdit, &QLineEdit::textChanged, this, &TCrsDialog::Search);
    connect(CrsUseAsSource, &QPushButton::clicked, this, [this] { UseFound(CrsSourceEdit); });
    connect(CrsUseAsTarget, &QPushButton::clicked, this, [this] { UseFound(CrsTargetEdit); });
    // A double click chooses the target; the source can be taken from the list only with its
    // button.
    connect(CrsFoundList, &QListWidget::itemDoubleClicked, this,
            [this] { UseFound(CrsTargetEdit); });
    connect(CrsAfterKey, &QCheckBox::toggled, this,
            [this](bool checked) { form_.SetAfterKey(checked); });
    connect(CrsAllowBallpark, &QCheckBox::toggled, this,
            [this](bool checked) { form_.SetAllowBallpark(checked); });
    connect(CrsApply, &QPushButton::clicked, this, &TCrsDialog::ApplyChoice);
    // The callback may be empty. The dialog closes as accepted here, as after applying, while the
    // close button rejects it.
    connect(CrsDrop, &QPushButton::clicked, this, [this] {
        if (drop_)
            drop_();
        accept();
    });
    connect(CrsClose, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the labels and sets which buttons are enabled before the first edit.
    ShowState();
}

// Sets only the fixed wording. The operation and the names of the systems come from the form, so
// ShowState has to follow when the language changes.
void TCrsDialog::WordTexts() {
    setWindowTitle(Worded(Phrase::CrsTitle));
    CrsSourceLabel->setText(Worded(Phrase::CrsSource));
    CrsSourceEdit->setPlaceholderText(Worded(Phrase::CrsFromFiles));
    CrsTargetLabel->setText(Worded(Phrase::CrsTarget));
    CrsSearchLabel->setText(Worded(Phrase::CrsFind));
    CrsUseAsSource->setText(Worded(Phrase::CrsUseAsSource));
    CrsUseAsTarget->setText(Worded(Phrase::CrsUseAsTarget));
    CrsAfterKey->setText(Worded(Phrase::CrsAfterKey));
    CrsAllowBallpark->setText(Worded(Phrase::CrsAllowBallpark));
    CrsOperationCaption->setText(Worded(Phrase::CrsOperation));
    CrsApply->setText(Worded(Phrase::FitApply));
    CrsDrop->setText(Worded(Phrase::CrsDrop));
    CrsClose->setText(Worded(Phrase::CloseButton));
}

// The form gets the new language before ShowState reads its state; in the other order the labels
// would be filled from a state read before the switch. The base class receives the event in every
// case.
void TCrsDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        form_.SetLanguage(WindowLanguage());
        WordTexts();
        ShowState();
    }
    QDialog::changeEvent(event);
}

// The list is rebuilt from nothing on each change of the search text. A row shows the code, two
// blanks and the name, while the bare code is kept under Qt::UserRole, so UseFound need not cut it
// out of the shown text.
void TCrsDialog::Search() {
    CrsFoundList->clear();
    for (const FoundSystem& found : form_.Search(CrsSearchEdit->text().toStdString())) {
        // Giving the list as the parent appends the item to it and makes the list its owner.
        auto* item = new QListWidgetItem(Utf8(found.code + "  " + found.name), CrsFoundList);
        item->setData(Qt::UserRole, Utf8(found.code));
        item->setToolTip(Utf8(found.area));
    }
    // With a current row from the start, the two use buttons have an item to take without a click
    // in the list.
    if (CrsFoundList->count() > 0)
        CrsFoundList->setCurrentRow(0);
    // Comes after the filling, because the use buttons are enabled by the number of rows, and it
    // also shows a problem the search has left in the state.
    ShowState();
}

// Setting the text triggers the field's own handler, which updates the form and the labels, so
// nothing more is done here. Without a current item the field stays as it is.
void TCrsDialog::UseFound(QLineEdit* into) {
    if (QListWidgetItem* item = CrsFoundList->currentItem())
        into->setText(item->data(Qt::UserRole).toString());
}

// A problem takes the place of the operation, and a search problem is added below on its own line:
// the operation "A" with the search problem "B" gives "A" and "B" on two lines.
void TCrsDialog::ShowState() {
    const CrsForm::FormState& state = form_.State();
    QString text = Utf8(state.problem.empty() ? state.operation : state.problem);
    if (!state.searchProblem.empty())
        text += QStringLiteral("\n") + Utf8(state.searchProblem);
    CrsOperationLabel->setText(text);
    // A source field holding only blanks counts as empty and is said to come from the files.
    CrsSourceName->setText(CrsSourceEdit->text().trimmed().isEmpty() ? Worded(Phrase::CrsFromFiles)
                                                                     : Utf8(state.sourceName));
    CrsTargetName->setText(Utf8(state.targetName));
    CrsApply->setEnabled(state.canApply);
    // These two buttons depend on the list alone, not on whether the form can be applied.
    const bool found = CrsFoundList->count() > 0;
    CrsUseAsSource->setEnabled(found);
    CrsUseAsTarget->setEnabled(found);
}

// Does nothing while the form has no complete choice. When the move cannot be made, the reason
// replaces the operation text and the dialog stays open for another try; the next ShowState
// overwrites that message.
void TCrsDialog::ApplyChoice() {
    const std::optional<SystemChoice> choice = form_.Choice();
    if (!choice)
        return;
    std::shared_ptr<SystemMove> move;
    try {
        move = systems_.MakeMove(choice->from, choice->to, choice->allowBallpark,
                                 Worded(Phrase::CrsAcceptBallpark).toStdString());
    } catch (const ConversionError& e) {
        CrsOperationLabel->setText(Utf8(e.what()));
        return;
    }
    // The callback takes over the move, and runs before the dialog closes.
    if (apply_)
        apply_(std::move(move), *choice);
    accept();
}

}  // namespace tabtransform
