/*
 * Parses the link tolerantly and hands it to the desktop through QDesktopServices.
 */
#include "ui/link_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace tabtransform {

bool DesktopLinkOpener::open(const QString& link) {
    return QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

}  // namespace tabtransform
