#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "core/recalculation.h"
#include "form/main_form.h"

namespace tabtransform {

// The layout of the windows, written once: each view (ui/ with Qt, win32/) makes its controls
// from these tables, in their order, and the tests hold them to the pixel. Places are in pixels
// of the window's client area, which is 601 x 373 for the main window (the menu bar stands above
// it and takes nothing of it) and 374 x 68 for the progress window. Texts are UTF-8.
//
//   const LayoutControl* field = FindControl(kMainLayout, "LX1");
//     -> kind Field, place {168, 56, 90, 14}, text "0"
//   PlaceIn(*FindControl(kMainLayout, "Panel1"), 800, 500)  -> {0, 440, 800, 41}
//   PlaceIn(*FindControl(kMainLayout, "LX1"), 800, 500)     -> {168, 56, 90, 14}

inline constexpr int kClientWidth = 601;
inline constexpr int kClientHeight = 373;
inline constexpr int kProgressWidth = 374;
inline constexpr int kProgressHeight = 68;

struct LayoutRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    constexpr int Right() const { return left + width; }
    constexpr int Bottom() const { return top + height; }
    friend constexpr bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

enum class ControlKind {
    Panel,           // a sunken frame (the note's band at the top, the bevel of the rounding field)
    ButtonPanel,     // the frameless band that holds the two buttons
    Note,            // the note at the top: editable text, centred, on the face of the window
    Heading,         // a caption in bold, in the heading colour
    Caption,         // a caption on one line
    WrappedCaption,  // a caption whose words wrap to the next line
    Field,           // an entry field without a frame
    Value,           // a value the form computes: right-aligned, on the colour of tooltips
    Marks,           // the marks of degrees, minutes and seconds, in the gaps of a row of values
    DropButton,      // the small button that opens the rounding menu
    SpeedButton,     // a button with a picture that never takes the focus
    Button,          // an ordinary push button
    HiddenMemo,      // a text box kept hidden
    Gauge,           // a progress bar
    StatusBar,
};

// The edges of the client area a control keeps its distance to when the client area is resized
// from the size of the table. Top and Bottom controls stretch: both their side margins stay.
enum class Edges {
    TopLeft,     // its place and size
    Top,         // its top; its width follows the client area's
    Bottom,      // its distance to the bottom edge; its width follows the client area's
    BottomLeft,  // its distance to the bottom edge and its size
};

struct LayoutControl {
    const char* name;  // the objectName, and on Windows the name of its control ID
    ControlKind kind;
    LayoutRect place;  // in the client area
    const char* text;  // the text it starts with where the table fixes it; nullptr otherwise
    Edges edges = Edges::TopLeft;
    // The panel it stands in, where a view nests it there (the Qt view does; the Win32 view puts
    // every control straight into the client area); nullptr for the client area.
    const char* within = nullptr;
};

inline constexpr const char kNoteText[] =
    "При нулевых значениях приведённых координат можно ввести дирекционный угол или угол "
    "вращения";
inline constexpr const char kMarksText[] = "*             '             \"";

// The main window's client area, in the order the controls are made: a control comes after every
// control it stands on (the marks before the values over them, the bevel before the rounding
// field), so that the last made is on top. The Х of the X captions is the Cyrillic letter.
inline constexpr LayoutControl kMainLayout[] = {
    {"Panel2", ControlKind::Panel, {0, 0, 601, 25}, nullptr, Edges::Top},
    {"Memo1", ControlKind::Note, {1, 1, 599, 23}, kNoteText, Edges::Top, "Panel2"},
    {"Label1", ControlKind::Heading, {16, 32, 173, 13}, "Условные координаты точек"},
    {"Label2", ControlKind::Heading, {16, 128, 187, 13}, "Приведённые коорднаты точек"},
    {"Label9", ControlKind::Heading, {16, 224, 187, 13}, "Вращение условных координат"},
    // The conditional station and sighting point.
    {"Label3", ControlKind::Caption, {48, 56, 41, 13}, "стояния"},
    {"Label20", ControlKind::Caption, {136, 56, 22, 13}, "Х1 ="},
    {"LX1", ControlKind::Field, {168, 56, 90, 14}, "0"},
    {"Label21", ControlKind::Caption, {272, 56, 22, 13}, "Y1 ="},
    {"LY1", ControlKind::Field, {302, 56, 90, 14}, "0"},
    {"Label35", ControlKind::Caption, {408, 56, 22, 13}, "Z1 ="},
    {"LZ1", ControlKind::Field, {438, 56, 51, 14}, "0"},
    {"Label4", ControlKind::Caption, {48, 78, 54, 13}, "наведения"},
    {"Label22", ControlKind::Caption, {136, 78, 22, 13}, "Х2 ="},
    {"LX2", ControlKind::Field, {168, 78, 90, 14}, "0"},
    {"Label23", ControlKind::Caption, {272, 78, 22, 13}, "Y2 ="},
    {"LY2", ControlKind::Field, {302, 78, 90, 14}, "0"},
    {"Label36", ControlKind::Caption, {408, 78, 22, 13}, "Z2 ="},
    {"LZ2", ControlKind::Field, {438, 78, 51, 14}, "0"},
    // The conditional directional angle.
    {"Label16", ControlKind::Caption, {48, 100, 99, 13}, "дирекционный угол"},
    {"Label30", ControlKind::Marks, {266, 100, 89, 13}, kMarksText},
    {"LD1", ControlKind::Value, {168, 100, 50, 13}, "0"},
    {"LD2", ControlKind::Value, {232, 100, 33, 13}, "0"},
    {"LD3", ControlKind::Value, {274, 100, 33, 13}, "0"},
    {"LD4", ControlKind::Value, {316, 100, 33, 13}, "0"},
    // The reduced station and sighting point.
    {"Label13", ControlKind::Caption, {48, 152, 41, 13}, "стояния"},
    {"Label5", ControlKind::Caption, {136, 152, 22, 13}, "Х1 ="},
    {"EX1", ControlKind::Field, {168, 152, 90, 14}, "0"},
    {"Label6", ControlKind::Caption, {272, 152, 22, 13}, "Y1 ="},
    {"EY1", ControlKind::Field, {302, 152, 90, 14}, "0"},
    {"Label39", ControlKind::Caption, {408, 152, 22, 13}, "Z1 ="},
    {"EZ1", ControlKind::Field, {438, 152, 51, 14}, "0"},
    {"Label14", ControlKind::Caption, {48, 174, 54, 13}, "наведения"},
    {"Label7", ControlKind::Caption, {136, 174, 22, 13}, "Х2 ="},
    {"EX2", ControlKind::Field, {168, 174, 90, 14}, "0"},
    {"Label8", ControlKind::Caption, {272, 174, 22, 13}, "Y2 ="},
    {"EY2", ControlKind::Field, {302, 174, 90, 14}, "0"},
    {"Label40", ControlKind::Caption, {408, 174, 22, 13}, "Z2 ="},
    {"EZ2", ControlKind::Field, {438, 174, 51, 14}, "0"},
    // The reduced directional angle.
    {"Label15", ControlKind::Caption, {48, 196, 99, 13}, "дирекционный угол"},
    {"Label32", ControlKind::Marks, {266, 196, 89, 13}, kMarksText},
    {"ED1", ControlKind::Field, {168, 196, 50, 14}, "0"},
    {"LD5", ControlKind::Value, {232, 196, 33, 13}, "0"},
    {"LD6", ControlKind::Value, {274, 196, 33, 13}, "0"},
    {"LD7", ControlKind::Value, {316, 196, 33, 13}, "0"},
    // The rotation.
    {"Label10", ControlKind::WrappedCaption, {48, 248, 22, 13}, "угол"},
    {"Label11", ControlKind::Marks, {266, 248, 89, 13}, kMarksText},
    {"ED2", ControlKind::Field, {168, 248, 50, 14}, "0"},
    {"LD8", ControlKind::Value, {232, 248, 33, 13}, "0"},
    {"LD9", ControlKind::Value, {274, 248, 33, 13}, "0"},
    {"LD10", ControlKind::Value, {316, 248, 33, 13}, "0"},
    // The rounding field and its drop-down button, which look like one control inside the bevel.
    {"Label12", ControlKind::Caption, {47, 271, 63, 13}, "окуругление"},
    {"Bevel1", ControlKind::Panel, {165, 267, 81, 20}, nullptr},
    {"EdRound", ControlKind::Field, {168, 270, 62, 14}, "0"},
    {"SpeedButton8", ControlKind::DropButton, {232, 268, 13, 18}, ""},
    // The bands at the bottom.
    {"Memo", ControlKind::HiddenMemo, {0, 289, 601, 24}, "", Edges::Bottom},
    {"Panel1", ControlKind::ButtonPanel, {0, 313, 601, 41}, nullptr, Edges::Bottom},
    {"SpeedButton2",
     ControlKind::SpeedButton,
     {160, 319, 113, 25},
     "Преобразовать",
     Edges::BottomLeft,
     "Panel1"},
    {"SpeedButton1",
     ControlKind::SpeedButton,
     {328, 319, 113, 25},
     "Выход",
     Edges::BottomLeft,
     "Panel1"},
    {"StatusBar1", ControlKind::StatusBar, {0, 354, 601, 19}, nullptr, Edges::Bottom},
};

// The progress window of a run: files begun out of files chosen on PBar, PSubBar kept for the
// part of one file and left at 0, and "Отмена", which calls the run off.
inline constexpr LayoutControl kProgressLayout[] = {
    {"PBar", ControlKind::Gauge, {0, 0, 374, 16}, nullptr},
    {"PSubBar", ControlKind::Gauge, {0, 17, 374, 16}, nullptr},
    {"ProgressCancel", ControlKind::Button, {150, 39, 75, 23}, "Отмена"},
};

// The status bar's panels from the left, in pixels: the web page, the mail address, an empty one.
// The line naming the active key stands to their right.
inline constexpr int kStatusPanelWidths[] = {100, 100, 50};

// The heading colour, red, green and blue.
inline constexpr int kHeadingColour[3] = {0, 0, 160};

// The controls that show the entry fields, in the order of Field, and the displays, in the order
// of Display.
inline constexpr const char* kFieldControls[kFieldCount] = {"LX1", "LY1", "LZ1", "LX2", "LY2",
                                                            "LZ2", "EX1", "EY1", "EZ1", "EX2",
                                                            "EY2", "EZ2", "ED1", "ED2"};
inline constexpr const char* kDisplayControls[kDisplayCount] = {"LD1", "LD2", "LD3", "LD4", "LD5",
                                                                "LD6", "LD7", "LD8", "LD9", "LD10"};

// The order Tab goes through the controls that take the focus: the reduced fields and angles
// first, then the rounding, then the conditional fields, then the note at the top.
inline constexpr const char* kTabOrder[] = {"ED1", "EX1", "EY1",     "EZ1",  "EX2", "EY2",
                                            "EZ2", "ED2", "EdRound", "LX1",  "LX2", "LY1",
                                            "LY2", "LZ1", "LZ2",     "Memo1"};

// The row of a table that names `name`; nullptr when none does.
constexpr const LayoutControl* FindControl(std::span<const LayoutControl> table,
                                           std::string_view name) {
    for (const LayoutControl& control : table) {
        if (name == control.name)
            return &control;
    }
    return nullptr;
}

// Where a control stands in a client area of `width` x `height`, by the edges it keeps.
constexpr LayoutRect PlaceIn(const LayoutControl& control, int width, int height) {
    LayoutRect place = control.place;
    const int wider = width - kClientWidth;
    const int taller = height - kClientHeight;
    switch (control.edges) {
        case Edges::TopLeft:
            break;
        case Edges::Top:
            place.width += wider;
            break;
        case Edges::Bottom:
            place.top += taller;
            place.width += wider;
            break;
        case Edges::BottomLeft:
            place.top += taller;
            break;
    }
    return place;
}

}  // namespace tabtransform
