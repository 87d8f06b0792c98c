#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "form/system_choice.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tabtransform {

// "Ключ" → "Системы координат…": a view of a CrsForm. The source system is typed (a code such
// as "EPSG:28407", a PROJ string) or left empty for each file's own; so is the target. The words
// typed into the search list the systems of PROJ's database whose names hold them, and a chosen
// one goes into the source or the target. The operation between them and its accuracy follow
// every change. "Применить" hands the move and the choice to `apply` and closes the dialog;
// "Без переноса" drops a move applied before. Controls by name: CrsSourceEdit, CrsTargetEdit,
// CrsSearchEdit, CrsFoundList, CrsUseAsSource, CrsUseAsTarget, CrsAfterKey, CrsAllowBallpark
// (a pair joined without a datum shift accepted, off at first), CrsOperationLabel, CrsApply,
// CrsDrop, CrsClose; CrsSourceName and CrsTargetName name the systems read.
class TCrsDialog : public QDialog {
    Q_OBJECT

  public:
    using Apply = std::function<void(std::shared_ptr<SystemMove> move, const SystemChoice& choice)>;
    using Drop = std::function<void()>;

    TCrsDialog(CoordinateSystems& systems, Apply apply, Drop drop, QWidget* parent = nullptr);

    CrsForm& Form() { return form_; }

    QLineEdit *CrsSourceEdit, *CrsTargetEdit, *CrsSearchEdit;
    QListWidget* CrsFoundList;
    QPushButton *CrsUseAsSource, *CrsUseAsTarget, *CrsApply, *CrsDrop, *CrsClose;
    QCheckBox *CrsAfterKey, *CrsAllowBallpark;
    QLabel *CrsSourceLabel, *CrsTargetLabel, *CrsSearchLabel, *CrsOperationCaption,
        *CrsOperationLabel;
    // The names of the systems read from the two fields; the source's says "из файлов" when none
    // is given.
    QLabel *CrsSourceName, *CrsTargetName;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void WordTexts();
    void Search();
    void UseFound(QLineEdit* into);
    void ShowState();
    void ApplyChoice();

    CoordinateSystems& systems_;
    CrsForm form_;
    Apply apply_;
    Drop drop_;
};

}  // namespace tabtransform
