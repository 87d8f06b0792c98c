/*
 * Filters the URLs of a drag down to the non-empty paths of local files; a null pointer gives an
 * empty list.
 */
#include "ui/dropped_files.h"

#include <QMimeData>
#include <QUrl>

namespace tabtransform {

QStringList DroppedLocalFiles(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    }
    return paths;
}

}  // namespace tabtransform
