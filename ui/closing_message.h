#pragma once

#include <QString>

#include "conversion/conversion_run.h"

namespace tabtransform {

// The message that ends a conversion run. It counts the files actually rewritten; when a chosen
// path was left as it was, or a rewritten file held no control point, it goes on to name them:
//   Операция преобразования успешно выполнена для 1 фйлов
//
//   Не преобразованы:
//   /data/plan.txt — пропущен: в имени нет .TAB
//
//   Не найдено ни одной строки с контрольной точкой:
//   /data/A.TAB
QString ClosingMessage(const RunReport& report);

}  // namespace tabtransform
