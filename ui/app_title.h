#pragma once

#include <QString>

#include "ui/language.h"

namespace tabtransform {

// The program's name on the task bar and the caption of every message box.
inline QString ApplicationTitle() {
    return Worded(Phrase::ApplicationTitle);
}

}  // namespace tabtransform
