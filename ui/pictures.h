#pragma once

#include <QIcon>

namespace tabtransform {

// The program's pictures, drawn when asked for; the toolkit derives the greyed images.
QIcon WindowIcon();        // 16 x 16: a raster sheet with a control point on it
QIcon ConvertPicture();    // the convert button: a sheet and a turning arrow
QIcon ExitPicture();       // the exit button: a red diagonal cross
QIcon DropDownPicture();   // the drop-down button: a small downward triangle
QIcon MenuCrossPicture();  // the first rounding item: a small black diagonal cross

}  // namespace tabtransform
