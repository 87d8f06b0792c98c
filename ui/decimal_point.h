#pragma once

#include <QLocale>

namespace tabtransform {

// The decimal separator the entry fields use under a locale: its decimal point when that is one
// ASCII character, else '.'. The fields hold UTF-8, in which only an ASCII character is one byte.
char DecimalSeparatorOf(const QLocale& locale);

}  // namespace tabtransform
