#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "core/fit.h"
#include "form/fit_form.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tabtransform {

// The picture of the residual vectors: each common point where it lies in the conditional frame,
// with its residual drawn as an arrow enlarged to a tenth of the points' spread for the largest;
// the flagged point in red. Points and arrows are scaled together to stay inside the picture.
class TResidualPlot : public QWidget {
  public:
    explicit TResidualPlot(QWidget* parent = nullptr);
    void SetState(const FitState* state) {
        state_ = state;
        update();
    }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const FitState* state_ = nullptr;
};

// "Ключ по общим точкам…": a view of a FitForm. The table of points is typed into, pasted into
// (Ctrl+V or "Вставить", rows copied from a spreadsheet), loaded from and saved to a points file;
// the model is chosen; the key, the residuals (largest first, the flagged one marked) and their
// picture follow every change. "Применить" hands the key to `apply` and closes the dialog.
class TFitDialog : public QDialog {
    Q_OBJECT

  public:
    using Apply = std::function<void(const FitResult& fit, const FitSummary& summary)>;
    // Asks for a file to read or write; an empty text means the user cancelled.
    using Chooser = std::function<QString(bool save)>;

    TFitDialog(char separator, Apply apply, QWidget* parent = nullptr);

    FitForm& Form() { return form_; }
    // Where load and save get their paths; by default a file dialog.
    void SetFileChooser(Chooser chooser) { choose_ = std::move(chooser); }

    // The clipboard's text pasted from the current row (or the first).
    void PasteFromClipboard();
    void LoadFile();
    void SaveFile();

    QTableWidget* PointsTable;
    QPushButton *PasteButton, *RemoveRowButton, *LoadButton, *SaveButton;
    QComboBox* ModelBox;
    QLabel* KeyLabel;
    QTableWidget* ResidualsTable;
    TResidualPlot* ResidualPlot;
    QPushButton *ApplyButton, *CloseButton;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Every text in the window's language.
    void WordTexts();
    void CellEdited(int row, int column);
    // Shows the form's rows and state; the table's own edits are not reported back meanwhile.
    void ShowRows();
    void ShowState();

    FitForm form_;
    Apply apply_;
    Chooser choose_;
    bool showing_ = false;
};

}  // namespace tabtransform
