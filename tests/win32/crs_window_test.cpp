// "Системы координат…" in the Windows window, through PROJ and GDAL in tabtransform-geodesy.dll
// beside the test program, as beside the window: a target chosen by the words of its name and a
// source by its code, the operation and its accuracy, "Применить" making the move the run's key,
// and a run that moves a table as the command line does, byte for byte; in both languages.

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "files/win32_text.h"
#include "win32/built_cli.h"
#include "form/catalogue.h"
#include "win32/control_ids.h"
#include "win32/main_window.h"
#include "win32/win_files.h"
#include "win32/zone38_table.h"

using namespace tabtransform;
using namespace tabtransform::win32;
using win_files::ReadAll;
using win_files::WriteAll;

namespace {

constexpr const char* kTable = kZone38Table;

std::string TextOf(HWND control) {
    wchar_t text[1024] = {};
    GetWindowTextW(control, text, 1024);
    return Utf8(text);
}

// Runs the command line of the same build on `args`; its exit code.
int Cli(const std::wstring& args) {
    return built_cli::Run(args);
}

struct Expected {
    Language language;
    const char* title;
    const char* noTarget;
    const char* fromFiles;
    const char* eachFile;
    const char* keyThenMove;
    const char* moveInto;
    const char* twoPointKey;
    const char* runDone;
};

const Expected kLanguages[] = {
    {Language::Russian, "Системы координат", "Целевая система не выбрана", "из файлов",
     "Операция выбирается по системе каждого файла",
     "Ключ по двум точкам, затем перенос в WGS 84 / UTM zone 37N",
     "Перенос в WGS 84 / UTM zone 37N", "Ключ по двум точкам",
     "Операция преобразования успешно выполнена для 1 фйлов"},
    {Language::English, "Coordinate systems", "No target system chosen", "from the files",
     "The operation follows each file's own system",
     "Two-point key, then into WGS 84 / UTM zone 37N", "Move into WGS 84 / UTM zone 37N",
     "Two-point key",
     "Conversion completed for 1 file(s)"},
};

void PrintTo(const Expected& expected, std::ostream* out) {
    *out << (expected.language == Language::English ? "English" : "Russian");
}

class CrsWindowTest : public ::testing::TestWithParam<Expected> {
  protected:
    void SetUp() override {
        WindowSeams seams;
        seams.language = GetParam().language;
        seams.languages = &store_;
        seams.chooseFiles = [this](const std::wstring&) { return files_; };
        seams.showMessage = [this](const std::wstring& text, bool error) {
            messages_.push_back(Utf8(text));
            errors_.push_back(error);
        };
        seams.confirm = [](const std::wstring&) { return true; };
        main_ = CreateMainWindow(GetModuleHandleW(nullptr), seams);
    }
    void TearDown() override { DestroyWindow(main_); }

    HWND Open() {
        SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("CoordinateSystemsCommand"), 0), 0);
        crs_ = FindWindowW(L"TCrsWindow", nullptr);
        return crs_;
    }
    HWND In(const char* name) const {
        HWND control = GetDlgItem(crs_, ControlId(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    std::string Read(const char* name) const { return TextOf(In(name)); }
    void Type(const char* name, const std::string& text) {
        SetWindowTextW(In(name), Utf16(text).c_str());
    }
    void Click(const char* name) { SendMessageW(In(name), BM_CLICK, 0, 0); }
    std::string KeyLine() const {
        wchar_t key[512] = {};
        SendMessageW(GetDlgItem(main_, ControlId("StatusBar1")), SB_GETTEXTW, 3,
                     reinterpret_cast<LPARAM>(key));
        return Utf8(key);
    }
    std::vector<std::string> Found() const {
        std::vector<std::string> rows;
        HWND list = In("CrsFoundList");
        const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT row = 0; row < count; ++row) {
            wchar_t text[512] = {};
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(text));
            rows.push_back(Utf8(text));
        }
        return rows;
    }
    bool WaitForRun() {
        const ULONGLONG end = GetTickCount64() + 300'000;
        while (!IsWindowEnabled(main_)) {
            if (GetTickCount64() > end)
                return false;
            MSG message;
            if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return true;
    }

    struct MemoryStore : LanguageStore {
        std::optional<std::string> code;
        std::optional<std::string> Read() const override { return code; }
        void Write(const std::string& written) override { code = written; }
    } store_;
    HWND main_ = nullptr, crs_ = nullptr;
    std::vector<std::string> files_, messages_;
    std::vector<bool> errors_;
};

}  // namespace

TEST_P(CrsWindowTest, ATargetByNameASourceByCodeTheOperationAndApply) {
    const Expected& expected = GetParam();
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(IsWindowVisible(crs_));
    EXPECT_EQ(TextOf(crs_), expected.title);
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(IsWindowEnabled(In("CrsApply")));
    EXPECT_FALSE(IsWindowEnabled(In("CrsUseAsTarget")));
    EXPECT_EQ(Read("CrsOperationLabel"), expected.noTarget);
    EXPECT_EQ(Read("CrsSourceName"), expected.fromFiles);

    // By the words of its name: the chosen row's code goes into the target.
    Type("CrsSearchEdit", "UTM zone 37N");
    const std::vector<std::string> found = Found();
    const auto row = std::find(found.begin(), found.end(), "EPSG:32637  WGS 84 / UTM zone 37N");
    ASSERT_NE(row, found.end()) << found.size();
    SendMessageW(In("CrsFoundList"), LB_SETCURSEL, static_cast<WPARAM>(row - found.begin()), 0);
    Click("CrsUseAsTarget");
    EXPECT_EQ(Read("CrsTargetEdit"), "EPSG:32637");
    EXPECT_EQ(Read("CrsTargetName"), "WGS 84 / UTM zone 37N");
    EXPECT_EQ(Read("CrsOperationLabel"), expected.eachFile);
    EXPECT_TRUE(IsWindowEnabled(In("CrsApply")));

    // By its code: the source, and the operation between the two with its accuracy.
    Type("CrsSourceEdit", "EPSG:32638");
    EXPECT_EQ(Read("CrsSourceName"), "WGS 84 / UTM zone 38N");
    EXPECT_EQ(Read("CrsOperationLabel"), "Inverse of UTM zone 38N + UTM zone 37N (accuracy 0 m)");

    // A code PROJ does not know: the reason instead, and nothing to apply.
    Type("CrsTargetEdit", "EPSG:1");
    EXPECT_FALSE(IsWindowEnabled(In("CrsApply")));
    EXPECT_NE(Read("CrsOperationLabel"), expected.eachFile);
    EXPECT_FALSE(Read("CrsOperationLabel").empty());
    Type("CrsTargetEdit", "EPSG:32637");
    Type("CrsSourceEdit", "");
    EXPECT_EQ(Read("CrsSourceName"), expected.fromFiles);

    Click("CrsApply");
    EXPECT_FALSE(IsWindowVisible(crs_));
    EXPECT_EQ(KeyLine(), expected.keyThenMove);

    // Shown again, it keeps what was typed; "Без переноса" brings the key back alone.
    ASSERT_EQ(Open(), crs_);
    EXPECT_EQ(Read("CrsTargetEdit"), "EPSG:32637");
    Click("CrsDrop");
    EXPECT_FALSE(IsWindowVisible(crs_));
    EXPECT_EQ(KeyLine(), expected.twoPointKey);
    EXPECT_TRUE(messages_.empty());

    // "Язык / Language" words the window again at once, what was typed kept.
    const bool english = expected.language == Language::English;
    SendMessageW(main_, WM_COMMAND,
                 MAKEWPARAM(ControlId(english ? "RussianCommand" : "EnglishCommand"), 0), 0);
    EXPECT_EQ(TextOf(crs_), english ? "Системы координат" : "Coordinate systems");
    EXPECT_EQ(Read("CrsApply"), english ? "Применить" : "Apply");
    EXPECT_EQ(Read("CrsOperationLabel"), english ? "Операция выбирается по системе каждого файла"
                                                 : "The operation follows each file's own system");
    EXPECT_EQ(Read("CrsTargetEdit"), "EPSG:32637");
}

// The move alone, the key left out: the table's points and its CoordSys clause in zone 37N, the
// bytes the command line writes for --to-crs.
TEST_P(CrsWindowTest, ARunMovesATableAsTheCommandLineDoes) {
    const Expected& expected = GetParam();
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    const std::string base = Utf8(temp) + "Системы " + std::to_string(GetCurrentProcessId()) +
                             (expected.language == Language::English ? "en" : "ru");
    const std::string window = base + " окно.TAB", cli = base + " cli.TAB";
    WriteAll(window, kTable);
    WriteAll(cli, kTable);

    ASSERT_NE(Open(), nullptr);
    Type("CrsTargetEdit", "EPSG:32637");
    Click("CrsAfterKey");
    Click("CrsApply");
    ASSERT_FALSE(IsWindowVisible(crs_));
    EXPECT_EQ(KeyLine(), expected.moveInto);
    SetWindowTextW(GetDlgItem(main_, ControlId("EdRound")), L"2");
    files_ = {window};
    SendMessageW(GetDlgItem(main_, ControlId("SpeedButton2")), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitForRun());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(errors_[0]);
    EXPECT_EQ(messages_[0], expected.runDone);

    ASSERT_EQ(Cli(L"--to-crs EPSG:32637 --digits 2 \"" + Utf16(cli) + L"\""), 0);
    const std::string moved = ReadAll(window);
    EXPECT_NE(moved, kTable);
    EXPECT_NE(moved.find("CoordSys Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0"),
              std::string::npos)
        << moved;
    EXPECT_EQ(moved, ReadAll(cli));
    DeleteFileW(Utf16(window).c_str());
    DeleteFileW(Utf16(cli).c_str());
}

// A pair PROJ joins only by a ballpark transformation (no datum shift known) is refused at
// "Применить" in the window's own words, saying how to accept it, and made once "Допускать
// приблизительный переход" is ticked.
TEST_P(CrsWindowTest, ABallparkPairIsMadeOnlyOnceAccepted) {
    const Expected& expected = GetParam();
    ASSERT_NE(Open(), nullptr);
    Type("CrsSourceEdit", "EPSG:28407");
    Type("CrsTargetEdit", "+proj=utm +zone=37 +ellps=WGS84 +units=m +type=crs");
    Click("CrsApply");
    EXPECT_TRUE(IsWindowVisible(crs_));
    const std::string said = Read("CrsOperationLabel");
    EXPECT_NE(said.find("PROJ knows no datum shift"), std::string::npos) << said;
    EXPECT_NE(said.find(Wording(Phrase::CrsAcceptBallpark, expected.language)), std::string::npos)
        << said;
    EXPECT_EQ(said.find("--allow-ballpark"), std::string::npos) << said;
    Click("CrsAllowBallpark");
    Click("CrsApply");
    EXPECT_FALSE(IsWindowVisible(crs_));
    EXPECT_TRUE(messages_.empty());
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, CrsWindowTest, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Expected>& info) {
                             return info.param.language == Language::English ? "English"
                                                                             : "Russian";
                         });
