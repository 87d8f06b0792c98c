#pragma once

#include <QFont>

namespace tabtransform {

// The font both windows are laid out for: 8 points at 96 pixels per inch, 11 pixels high. The
// first family that the machine has wins.
QFont WindowFont();

}  // namespace tabtransform
