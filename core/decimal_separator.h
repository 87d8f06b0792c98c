#pragma once

namespace tabtransform {

// The user's decimal separator: the entry fields are read and shown with it. It is the one
// process-wide setting of the core; the window refreshes it from the regional settings at start
// and whenever they change, and every conversion reads the value current at its call.
// '.' until someone sets it.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

}  // namespace tabtransform
