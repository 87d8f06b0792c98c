// GeoTIFFs moved in place by the Windows window, through tabtransform-geodesy.dll beside the test
// program as beside the window. Each case makes, through GDAL, a north-up GeoTIFF with its system
// and a GeoTIFF with GCPs, beside a raster table, chooses the three as a user does and runs: once
// with a key typed into the fields, once with a move into another system chosen in "Системы
// координат…". GDAL reads the files back: their georeferencing is the one the command line gives
// copies of the same files, their pixels are the same, no .aux.xml is made beside them; the
// closing message names each GeoTIFF with what was moved in it; the menu's undo puts the old
// georeferencing back.

#include <windows.h>

#include <commctrl.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_srs_api.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "files/program_folder.h"
#include "files/win32_text.h"
#include "win32/built_cli.h"
#include "form/catalogue.h"
#include "win32/control_ids.h"
#include "win32/main_window.h"
#include "win32/win_files.h"
#include "win32/zone38_table.h"

using namespace tabtransform;
using namespace tabtransform::win32;

using win_files::RemoveAll;

namespace {

// The table declares zone 38N, as the GeoTIFFs beside it do.
constexpr const char* kTable = kZone38Table;

constexpr int kWidth = 64, kHeight = 48;

// What GDAL reads of a GeoTIFF: its geotransform, its GCPs (pixel, line, x, y), the system of
// either as WKT, and the checksum of its pixels.
struct Georeferencing {
    std::optional<std::array<double, 6>> geoTransform;
    std::vector<std::array<double, 4>> gcps;
    std::string system;
    int pixels = -1;
    bool operator==(const Georeferencing&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Georeferencing& g) {
    out.precision(17);
    out << "geotransform";
    if (g.geoTransform) {
        for (double v : *g.geoTransform)
            out << ' ' << v;
    } else {
        out << " none";
    }
    out << "; GCPs";
    for (const auto& gcp : g.gcps)
        out << " (" << gcp[0] << ' ' << gcp[1] << ' ' << gcp[2] << ' ' << gcp[3] << ')';
    return out << "; checksum " << g.pixels << "; " << g.system;
}

void PrintTo(const Georeferencing& g, std::ostream* out) {
    *out << g;
}

OGRSpatialReferenceH System(const char* code) {
    OGRSpatialReferenceH system = OSRNewSpatialReference(nullptr);
    EXPECT_EQ(OSRSetFromUserInput(system, code), OGRERR_NONE) << code << CPLGetLastErrorMsg();
    OSRSetAxisMappingStrategy(system, OAMS_TRADITIONAL_GIS_ORDER);
    return system;
}

// A GeoTIFF of kWidth × kHeight pixels of a pattern, in EPSG:32638: with `transform` as its
// geotransform, or else with `gcps`.
void MakeGeoTiff(const std::string& path, const std::vector<double>& transform,
                 const std::vector<std::array<double, 4>>& gcps) {
    GDALDatasetH made = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), kWidth, kHeight, 1,
                                   GDT_Byte, nullptr);
    ASSERT_NE(made, nullptr) << path << ": " << CPLGetLastErrorMsg();
    std::vector<std::uint8_t> pattern(kWidth * kHeight);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<std::uint8_t>((i * 7 + i / kWidth) % 251);
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(made, 1), GF_Write, 0, 0, kWidth, kHeight,
                           pattern.data(), kWidth, kHeight, GDT_Byte, 0, 0),
              CE_None);
    OGRSpatialReferenceH system = System("EPSG:32638");
    if (!transform.empty()) {
        std::vector<double> given = transform;
        EXPECT_EQ(GDALSetGeoTransform(made, given.data()), CE_None);
        EXPECT_EQ(GDALSetSpatialRef(made, system), CE_None);
    } else {
        std::vector<GDAL_GCP> points(gcps.size());
        std::vector<std::string> ids(gcps.size());
        for (std::size_t i = 0; i < gcps.size(); ++i) {
            ids[i] = std::to_string(i + 1);
            points[i] = GDAL_GCP{ids[i].data(),
                                 const_cast<char*>(""),
                                 gcps[i][0],
                                 gcps[i][1],
                                 gcps[i][2],
                                 gcps[i][3],
                                 0};
        }
        EXPECT_EQ(GDALSetGCPs2(made, static_cast<int>(points.size()), points.data(), system),
                  CE_None);
    }
    OSRDestroySpatialReference(system);
    GDALClose(made);
}

Georeferencing Read(const std::string& path) {
    Georeferencing read;
    GDALDatasetH file = GDALOpen(path.c_str(), GA_ReadOnly);
    EXPECT_NE(file, nullptr) << path << ": " << CPLGetLastErrorMsg();
    if (file == nullptr)
        return read;
    std::array<double, 6> transform{};
    if (GDALGetGeoTransform(file, transform.data()) == CE_None)
        read.geoTransform = transform;
    const GDAL_GCP* gcps = GDALGetGCPs(file);
    for (int i = 0; i < GDALGetGCPCount(file); ++i)
        read.gcps.push_back(
            {gcps[i].dfGCPPixel, gcps[i].dfGCPLine, gcps[i].dfGCPX, gcps[i].dfGCPY});
    OGRSpatialReferenceH system = GDALGetSpatialRef(file);
    if (system == nullptr)
        system = GDALGetGCPSpatialRef(file);
    if (system != nullptr) {
        char* wkt = nullptr;
        OSRExportToWkt(system, &wkt);
        read.system = wkt;
        CPLFree(wkt);
    }
    read.pixels = GDALChecksumImage(GDALGetRasterBand(file, 1), 0, 0, kWidth, kHeight);
    GDALClose(file);
    return read;
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(Utf16(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Runs the command line of the same build on `args`; its exit code.
int Cli(const std::wstring& args) {
    return built_cli::Run(args);
}

// A run as a user makes it: a key typed into the fields, or a move chosen in the window of
// coordinate systems; the command line's options for the same run, and the messages the window
// closes the run and its undo with.
struct Case {
    const char* name;
    Language language;
    std::vector<std::pair<const char*, const char*>> typed;  // field, text
    const char* target;                                      // the move's target; none: a key run
    const wchar_t* cliOptions;
    const char* converted;
    const char* movedHeading;
    const char* geoTransformMoved;  // what the closing message says was moved in the north-up one
    const char* restored;
};

const Case kCases[] = {
    {"KeyTyped",
     Language::Russian,
     {{"LX1", "100"},
      {"LY1", "200"},
      {"EX1", "1100"},
      {"EY1", "2200"},
      {"ED2", "0.5"},
      {"EdRound", "2"}},
     nullptr,
     L"--from-station 100,200 --to-station 1100,2200 --rotation 0.5 --digits 2",
     "Операция преобразования успешно выполнена для 3 фйлов",
     "Перенесено:",
     "geotransform",
     "Восстановлено файлов: 3 из 3."},
    {"MoveIntoAnotherSystem",
     Language::English,
     {{"EdRound", "2"}},
     "EPSG:32637",
     L"--to-crs EPSG:32637 --digits 2",
     "Conversion completed for 3 file(s)",
     "Moved:",
     "geotransform, fitted to 441 points, largest misfit 0.0056 pixels",
     "Files restored: 3 of 3."},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class WindowGeoTiffTest : public ::testing::TestWithParam<Case> {
  protected:
    static void SetUpTestSuite() {
        // This program's own GDAL makes and reads the files; it keeps nothing in .aux.xml files,
        // so that one found beside a GeoTIFF was made by the window, and it finds proj.db where
        // the window's DLL does.
        CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
        const std::string folder = ProgramFolder();
        const char* paths[] = {folder.c_str(), nullptr};
        OSRSetPROJSearchPaths(paths);
        GDALAllRegister();
    }

    // A folder of its own with a Cyrillic name, the window's files in one folder and the command
    // line's copies in another, the user's state (the journal of runs) in a third.
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        root_ = std::wstring(temp) + L"Растры " + std::to_wstring(GetCurrentProcessId()) + L" " +
                Utf16(GetParam().name);
        CreateDirectoryW(root_.c_str(), nullptr);
        for (const wchar_t* folder : {L"\\окно", L"\\cli", L"\\профиль"})
            CreateDirectoryW((root_ + folder).c_str(), nullptr);
        wchar_t saved[MAX_PATH + 1];
        if (GetEnvironmentVariableW(L"LOCALAPPDATA", saved, MAX_PATH + 1) > 0)
            savedState_ = saved;
        const std::wstring state = root_ + L"\\профиль";
        SetEnvironmentVariableW(L"LOCALAPPDATA", state.c_str());
        _wputenv_s(L"LOCALAPPDATA", state.c_str());

        WindowSeams seams;
        seams.language = GetParam().language;
        seams.languages = &store_;
        seams.chooseFiles = [this](const std::wstring&) { return chosen_; };
        seams.showMessage = [this](const std::wstring& text, bool error) {
            messages_.push_back(Utf8(text));
            errors_.push_back(error);
        };
        seams.confirm = [](const std::wstring&) { return true; };
        main_ = CreateMainWindow(GetModuleHandleW(nullptr), seams);
    }
    void TearDown() override {
        DestroyWindow(main_);
        SetEnvironmentVariableW(L"LOCALAPPDATA",
                                savedState_.empty() ? nullptr : savedState_.c_str());
        _wputenv_s(L"LOCALAPPDATA", savedState_.c_str());
        RemoveAll(root_);
    }

    std::string In(const wchar_t* folder, const char* name) const {
        return Utf8(root_ + L"\\" + folder + L"\\") + name;
    }
    void Click(HWND parent, const char* name) {
        HWND button = GetDlgItem(parent, ControlId(name));
        ASSERT_NE(button, nullptr) << name;
        SendMessageW(button, BM_CLICK, 0, 0);
    }
    // The move alone into `target`, the key left out, as the window of coordinate systems makes
    // it the run's.
    void ChooseMove(const char* target) {
        SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("CoordinateSystemsCommand"), 0), 0);
        HWND systems = FindWindowW(L"TCrsWindow", nullptr);
        ASSERT_NE(systems, nullptr);
        SetWindowTextW(GetDlgItem(systems, ControlId("CrsTargetEdit")), Utf16(target).c_str());
        Click(systems, "CrsAfterKey");
        Click(systems, "CrsApply");
        ASSERT_FALSE(IsWindowVisible(systems));
    }
    // Clicks "Преобразовать" with `files` chosen and turns the event loop until the run has ended.
    void Convert(const std::vector<std::string>& files) {
        chosen_ = files;
        Click(main_, "SpeedButton2");
        const ULONGLONG end = GetTickCount64() + 300'000;
        while (!IsWindowEnabled(main_)) {
            ASSERT_LT(GetTickCount64(), end) << "the run did not end";
            MSG message;
            if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    struct MemoryStore : LanguageStore {
        std::optional<std::string> code;
        std::optional<std::string> Read() const override { return code; }
        void Write(const std::string& written) override { code = written; }
    } store_;
    std::wstring root_, savedState_;
    HWND main_ = nullptr;
    std::vector<std::string> chosen_, messages_;
    std::vector<bool> errors_;
};

}  // namespace

TEST_P(WindowGeoTiffTest, MovesGeoTiffsAsTheCommandLineDoesAndUndoesThem) {
    const Case& given = GetParam();
    // Pixels of 0.5 m, the corner at (399000, 6202000); GCPs at three corners of the image.
    const char* names[] = {"План.TAB", "снимок север.tif", "скан по точкам.tiff"};
    MakeGeoTiff(In(L"окно", names[1]), {399000, 0.5, 0, 6202000, 0, -0.5}, {});
    MakeGeoTiff(In(L"окно", names[2]), {},
                {{0, 0, 399000.125, 6202000.5},
                 {kWidth, 0, 399032.25, 6202000.75},
                 {0, kHeight, 398999.5, 6201976.25}});
    win_files::WriteAll(In(L"окно", names[0]), kTable);
    std::vector<std::string> window, cli;
    for (const char* name : names) {
        window.push_back(In(L"окно", name));
        cli.push_back(In(L"cli", name));
        ASSERT_TRUE(CopyFileW(Utf16(window.back()).c_str(), Utf16(cli.back()).c_str(), TRUE));
    }
    const Georeferencing before[] = {Read(window[1]), Read(window[2])};
    ASSERT_TRUE(before[0].geoTransform);
    ASSERT_EQ(before[1].gcps.size(), 3u);

    // The command line first, so that the window's run is the last one the journal holds.
    std::wstring arguments = given.cliOptions;
    for (const std::string& file : cli)
        arguments += L" \"" + Utf16(file) + L"\"";
    ASSERT_EQ(Cli(arguments), 0);

    for (const auto& [field, text] : given.typed)
        SetWindowTextW(GetDlgItem(main_, ControlId(field)), Utf16(text).c_str());
    if (given.target)
        ChooseMove(given.target);
    Convert(window);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(errors_[0]);
    EXPECT_EQ(messages_[0], std::string(given.converted) + "\n\n" + given.movedHeading + "\n" +
                                window[0] + " — 3 control points\n" + window[1] + " — " +
                                given.geoTransformMoved + "\n" + window[2] + " — 3 GCPs");

    EXPECT_EQ(win_files::ReadAll(window[0]), win_files::ReadAll(cli[0]));
    for (int i : {1, 2}) {
        const Georeferencing moved = Read(window[i]);
        EXPECT_EQ(moved, Read(cli[i])) << names[i];
        EXPECT_NE(moved, before[i - 1]) << names[i];
        EXPECT_EQ(moved.pixels, before[i - 1].pixels) << names[i];
        EXPECT_FALSE(Exists(window[i] + ".aux.xml")) << names[i];
        if (given.target)
            EXPECT_NE(moved.system.find("UTM zone 37N"), std::string::npos) << moved;
        else
            EXPECT_EQ(moved.system, before[i - 1].system) << names[i];
    }

    // The menu's undo: every file as it was.
    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("UndoCommand"), 0), 0);
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1], given.restored);
    EXPECT_EQ(win_files::ReadAll(window[0]), kTable);
    for (int i : {1, 2}) {
        EXPECT_EQ(Read(window[i]), before[i - 1]) << names[i];
        EXPECT_FALSE(Exists(window[i] + ".aux.xml")) << names[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, WindowGeoTiffTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });
