#pragma once

#include <QString>

namespace tabtransform {

// The program's name on the task bar and the caption of every message box.
inline QString ApplicationTitle() {
    return QStringLiteral("Трансформирование TAB файлов");
}

}  // namespace tabtransform
