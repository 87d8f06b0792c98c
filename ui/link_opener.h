#pragma once

#include <QString>

namespace tabtransform {

// Hands a link to the desktop: a web address to the browser, a "mailto:" link to the mail
// program. Returns whether the desktop took it.
class LinkOpener {
  public:
    virtual ~LinkOpener() = default;
    virtual bool open(const QString& link) = 0;
};

// The desktop's own handlers. The link goes as it is: blanks and Cyrillic letters are not
// escaped here.
class DesktopLinkOpener : public LinkOpener {
  public:
    bool open(const QString& link) override;
};

}  // namespace tabtransform
