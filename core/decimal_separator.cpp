/*
 * One file-local character backs both functions; setting the null character brings back '.'.
 */
#include "core/decimal_separator.h"

namespace tabtransform {

namespace {
char g_separator = '.';
}

char DecimalSeparator() {
    return g_separator;
}

void SetDecimalSeparator(char separator) {
    g_separator = separator ? separator : '.';
}

}  // namespace tabtransform
