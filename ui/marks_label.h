#pragma once

#include <QLabel>

namespace tabtransform {

// The label of degree, minute and second marks that lies beneath the three value labels of an
// angle row. Its text spaces the marks for a narrow font; here every character gets an equal
// share of the width, so that the marks land in the gaps between the value labels whatever font
// is at hand.
class TMarksLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tabtransform
