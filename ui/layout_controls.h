#pragma once

#include <QRect>
#include <QWidget>
#include <span>

#include "form/catalogue.h"
#include "form/window_layout.h"

namespace tabtransform {

// The Qt controls of the form's layout tables (form/window_layout.h).

// Makes the control of one row, of its kind, with its objectName and its text, in `parent`; not
// yet placed. A status bar comes without panels, and buttons without pictures.
//   Field    a QLineEdit without a frame or margins that takes the focus by Tab and click
//   Value    a QLabel right-aligned on the colour of tooltips
//   Gauge    a QProgressBar of 0 to 100 at 0 that shows its percentage
QWidget* MakeControl(const LayoutControl& control, QWidget* parent);

// Makes every control of `table` in its order, each in its panel (`within`) or in `parent`, and
// places it for a client area of `width` x `height`.
void MakeControls(std::span<const LayoutControl> table, QWidget* parent, int width, int height);

// Where a control of `table` stands in its panel, or in the client area, for a client area of
// `width` x `height`.
//   PlaceInParent(kMainLayout, SpeedButton2's row, 601, 373) -> (160, 6, 113, 25), in Panel1
QRect PlaceInParent(std::span<const LayoutControl> table, const LayoutControl& control, int width,
                    int height);

// Gives the captions, headings, the note and the buttons of `table` their texts in `language`
// (LayoutWording); entry fields and values keep theirs.
//   WordControls(kMainLayout, client, Language::English) -> Label12 "rounding"
void WordControls(std::span<const LayoutControl> table, QWidget* parent, Language language);

// Places again the controls of `table` that follow an edge, for a client area of `width` x
// `height`; `parent` holds the controls by their names.
void LayOutEdges(std::span<const LayoutControl> table, QWidget* parent, int width, int height);

}  // namespace tabtransform
