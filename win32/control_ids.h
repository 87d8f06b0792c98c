#pragma once

// Every control of the Windows window keeps the name it has in the window's description; this
// table gives the control ID that carries it, so that tests and tools find a control by name
// (GetDlgItem(window, ControlId("LX1"))).
//   ControlId("LX1") == 1001   ControlId("StatusBar1") == 1400   ControlId("nothing") == 0

#include <string_view>

namespace tabtransform::win32 {

struct NamedControl {
    const char* name;
    int id;
};

inline constexpr NamedControl kControls[] = {
    // The fourteen entry fields, in the order of the recalculation, and the rounding field.
    {"LX1", 1001},
    {"LY1", 1002},
    {"LZ1", 1003},
    {"LX2", 1004},
    {"LY2", 1005},
    {"LZ2", 1006},
    {"EX1", 1007},
    {"EY1", 1008},
    {"EZ1", 1009},
    {"EX2", 1010},
    {"EY2", 1011},
    {"EZ2", 1012},
    {"ED1", 1013},
    {"ED2", 1014},
    {"EdRound", 1015},
    // The ten value labels.
    {"LD1", 1101},
    {"LD2", 1102},
    {"LD3", 1103},
    {"LD4", 1104},
    {"LD5", 1105},
    {"LD6", 1106},
    {"LD7", 1107},
    {"LD8", 1108},
    {"LD9", 1109},
    {"LD10", 1110},
    // Headings, captions and marks.
    {"Label1", 1201},
    {"Label2", 1202},
    {"Label9", 1209},
    {"Label3", 1203},
    {"Label4", 1204},
    {"Label13", 1213},
    {"Label14", 1214},
    {"Label20", 1220},
    {"Label21", 1221},
    {"Label35", 1235},
    {"Label22", 1222},
    {"Label23", 1223},
    {"Label36", 1236},
    {"Label5", 1205},
    {"Label6", 1206},
    {"Label39", 1239},
    {"Label7", 1207},
    {"Label8", 1208},
    {"Label40", 1240},
    {"Label16", 1216},
    {"Label15", 1215},
    {"Label10", 1210},
    {"Label30", 1230},
    {"Label32", 1232},
    {"Label11", 1211},
    {"Label12", 1212},
    // Frames, buttons and bars.
    {"Panel2", 1301},
    {"Memo1", 1302},
    {"Bevel1", 1303},
    {"SpeedButton8", 1304},
    {"SpeedButton2", 1305},
    {"SpeedButton1", 1306},
    {"Panel1", 1307},
    {"StatusBar1", 1400},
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
    // The window of keys from common points.
    {"FitPointsLabel", 1801},
    {"FitPoints", 1802},
    {"FitModel", 1803},
    {"FitResult", 1804},
    {"FitLoad", 1805},
    {"FitSave", 1806},
    {"FitApply", 1807},
    {"FitClose", 1808},
    // The preview window.
    {"PreviewPicture", 1901},
    {"PreviewNote", 1902},
    {"PreviewConvert", 1903},
    {"PreviewClose", 1904},
    // The progress window's gauges.
    {"PBar", 1601},
    {"PSubBar", 1602},
};

constexpr int ControlId(std::string_view name) {
    for (const NamedControl& c : kControls) {
        if (name == c.name)
            return c.id;
    }
    return 0;
}

}  // namespace tabtransform::win32
