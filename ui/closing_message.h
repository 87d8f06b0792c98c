#pragma once

#include <QString>

#include "conversion/conversion_run.h"

namespace tabtransform {

// The message that ends a conversion run. It counts the files actually rewritten; when world files
// or auxiliary files were among them, it names what was moved in each rewritten file; when a
// chosen path was left as it was, or a rewritten file held no control point, it goes on to name
// them:
//   Операция преобразования успешно выполнена для 3 фйлов
//
//   Перенесено:
//   /data/A.TAB — 4 control points
//   /data/A.tfw — world file
//   /data/B.png.aux.xml — geotransform and 12 GCPs
//
//   Не преобразованы:
//   /data/plan.txt — пропущен: в имени нет .TAB
//
//   Не найдено ни одной строки с контрольной точкой:
//   /data/C.TAB
QString ClosingMessage(const RunReport& report);

}  // namespace tabtransform
