#pragma once

// Every control of the Windows windows keeps the name it has in the window's description, and the
// control ID that carries it is found by that name, so that tests and tools find a control by
// name (GetDlgItem(window, ControlId("LX1"))). The controls of the main window's client area and
// of the progress window are numbered after their rows in the form's layout tables
// (form/window_layout.h), from 1001 and from 1601; the others are listed below.
//   ControlId("Panel2") == 1001   ControlId("LX1") == 1008   ControlId("PBar") == 1601
//   ControlId("ProgressCancel") == 1603   ControlId("N1") == 1500   ControlId("nothing") == 0

#include <cstddef>
#include <string_view>

#include "form/window_layout.h"

namespace tabtransform::win32 {

inline constexpr int kMainLayoutIds = 1001;
inline constexpr int kProgressLayoutIds = 1601;

struct NamedControl {
    const char* name;
    int id;
};

inline constexpr NamedControl kControls[] = {
    // The items of the rounding menu.
    {"N1", 1500},
    {"N11", 1501},
    {"N21", 1502},
    {"N31", 1503},
    {"N41", 1504},
    {"N51", 1505},
    // The commands of the menu bar.
    {"ConvertFilesCommand", 1701},
    {"PreviewCommand", 1702},
    {"UndoCommand", 1703},
    {"ExitCommand", 1704},
    {"WebPageCommand", 1705},
    {"MailCommand", 1706},
    {"AboutCommand", 1707},
    {"KeyFromCommonPoints", 1708},
    {"RussianCommand", 1709},
    {"EnglishCommand", 1710},
    {"CoordinateSystemsCommand", 1711},
    // The window of keys from common points.
    {"FitPointsLabel", 1801},
    {"FitPoints", 1802},
    {"FitModel", 1803},
    {"FitResult", 1804},
    {"FitLoad", 1805},
    {"FitSave", 1806},
    {"FitApply", 1807},
    {"FitClose", 1808},
    {"FitPaste", 1809},
    {"FitRemoveRow", 1810},
    {"FitCellEdit", 1811},
    // The preview window.
    {"PreviewPicture", 1901},
    {"PreviewNote", 1902},
    {"PreviewConvert", 1903},
    {"PreviewClose", 1904},
    // The window of coordinate systems.
    {"CrsSourceLabel", 2001},
    {"CrsSourceEdit", 2002},
    {"CrsSourceName", 2003},
    {"CrsTargetLabel", 2004},
    {"CrsTargetEdit", 2005},
    {"CrsTargetName", 2006},
    {"CrsSearchLabel", 2007},
    {"CrsSearchEdit", 2008},
    {"CrsFoundList", 2009},
    {"CrsUseAsSource", 2010},
    {"CrsUseAsTarget", 2011},
    {"CrsAfterKey", 2012},
    {"CrsOperationCaption", 2013},
    {"CrsOperationLabel", 2014},
    {"CrsApply", 2015},
    {"CrsDrop", 2016},
    {"CrsClose", 2017},
    {"CrsAllowBallpark", 2018},
};

constexpr int ControlId(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kMainLayout); ++i) {
        if (name == kMainLayout[i].name)
            return kMainLayoutIds + static_cast<int>(i);
    }
    for (std::size_t i = 0; i < std::size(kProgressLayout); ++i) {
        if (name == kProgressLayout[i].name)
            return kProgressLayoutIds + static_cast<int>(i);
    }
    for (const NamedControl& c : kControls) {
        if (name == c.name)
            return c.id;
    }
    return 0;
}

// The row of the main window's layout table whose control carries `id`; nullptr for none.
constexpr const LayoutControl* MainControlOf(int id) {
    const int row = id - kMainLayoutIds;
    return row >= 0 && row < static_cast<int>(std::size(kMainLayout)) ? &kMainLayout[row] : nullptr;
}

// No two controls share an ID: the numbered rows stay below the listed IDs.
static_assert(kMainLayoutIds + std::size(kMainLayout) <= 1500);
static_assert(kProgressLayoutIds + std::size(kProgressLayout) <= 1701);
static_assert(ControlId("Panel2") == 1001 && ControlId("LX1") == 1008 &&
              ControlId("PBar") == 1601 && ControlId("ProgressCancel") == 1603 &&
              ControlId("N1") == 1500 && ControlId("nothing") == 0);
static_assert(MainControlOf(ControlId("LD1"))->kind == ControlKind::Value &&
              MainControlOf(ControlId("PBar")) == nullptr);

}  // namespace tabtransform::win32
