#pragma once

#include <QStringList>

class QMimeData;

namespace tabtransform {

// The local files a drag carries, in its order; anything else (web addresses, plain text) is
// left out. Empty when the drag holds no local file.
QStringList DroppedLocalFiles(const QMimeData* data);

}  // namespace tabtransform
