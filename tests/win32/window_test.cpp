// The Windows window driven through its controls, found by name through the ID table: texts set
// with WM_SETTEXT, buttons clicked with BM_CLICK, displays read back. Needs a display (under Wine,
// an X server).

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/win32_text.h"
#include "win32/control_ids.h"
#include "win32/main_window.h"

using namespace tabtransform;
using namespace tabtransform::win32;

namespace {

struct Seen {
    std::vector<std::wstring> questions, links;
    std::vector<std::wstring> messages;
    std::vector<bool> errors;
    std::vector<std::string> files;
};

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        seen_ = Seen{};
        WindowSeams seams;
        seams.chooseFiles = [this] { return seen_.files; };
        seams.showMessage = [this](const std::wstring& text, bool error) {
            seen_.messages.push_back(text);
            seen_.errors.push_back(error);
        };
        seams.confirm = [this](const std::wstring& question) {
            seen_.questions.push_back(question);
            return true;
        };
        seams.openLink = [this](const std::wstring& link) {
            seen_.links.push_back(link);
            return true;
        };
        main_ = CreateMainWindow(GetModuleHandleW(nullptr), seams);
    }
    void TearDown() override { DestroyWindow(main_); }

    HWND Control(const char* name) const {
        HWND control = GetDlgItem(main_, ControlId(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void Type(const char* name, const std::string& text) {
        SendMessageW(Control(name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Utf16(text).c_str()));
    }
    std::string Read(const char* name) const {
        wchar_t text[256] = {};
        GetWindowTextW(Control(name), text, 256);
        return Utf8(text);
    }
    std::string Row(const char* a, const char* b, const char* c, const char* d) const {
        return Read(a) + " " + Read(b) + " " + Read(c) + " " + Read(d);
    }

    HWND main_ = nullptr;
    Seen seen_;
};

}  // namespace

TEST_F(WindowTest, OpensWithItsCaptionLayoutAndZeros) {
    wchar_t caption[128] = {};
    GetWindowTextW(main_, caption, 128);
    EXPECT_EQ(std::wstring(caption), kMainCaption);
    RECT client;
    GetClientRect(main_, &client);
    EXPECT_EQ(client.right, 601);
    EXPECT_EQ(client.bottom, 373);
    POINT origin{0, 0};
    ClientToScreen(main_, &origin);
    RECT frame;
    GetWindowRect(main_, &frame);
    EXPECT_EQ(frame.left, 120);
    EXPECT_EQ(frame.top, 110);
    for (const char* name : {"LX1", "EY2", "ED1", "ED2", "EdRound", "LD1", "LD10"})
        EXPECT_EQ(Read(name), "0") << name;
    EXPECT_EQ(GetFocus(), Control("ED1"));
    EXPECT_EQ(Read("SpeedButton2"), "Преобразовать");
    EXPECT_EQ(Read("Label2"), "Приведённые коорднаты точек");
    EXPECT_EQ(Read("Label30"), "*             '             \"");
    RECT place;
    GetWindowRect(Control("LX2"), &place);
    EXPECT_EQ(place.left - origin.x, 168);
    EXPECT_EQ(place.top - origin.y, 78);
    EXPECT_FALSE(IsWindowVisible(ProgressWindowOf(main_)));
}

TEST_F(WindowTest, WorkedExampleShowsTheAngles) {
    Type("LX2", "3");
    Type("LY2", "4");
    Type("EX1", "10");
    Type("EY1", "10");
    Type("EX2", "10");
    Type("EY2", "20");
    EXPECT_EQ(Row("LD1", "LD2", "LD3", "LD4"), "53.13 53 7 48.37");
    EXPECT_EQ(Row("ED1", "LD5", "LD6", "LD7"), "90 89 59 59.79");
    EXPECT_EQ(Row("ED2", "LD8", "LD9", "LD10"), "36.87 36 52 11.43");
    EXPECT_TRUE(seen_.messages.empty());
}

TEST_F(WindowTest, RejectedNumberShowsTheErrorBox) {
    Type("LX1", "abc");
    ASSERT_EQ(seen_.messages.size(), 1u);
    EXPECT_TRUE(seen_.errors[0]);
    EXPECT_EQ(Utf8(seen_.messages[0]), "'abc' is not a valid floating point value.");
}

TEST_F(WindowTest, RoundingMenuItemsSetTheRoundingField) {
    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("N31"), 0), 0);
    EXPECT_EQ(Read("EdRound"), "3");
    EXPECT_EQ(Read("LD1"), "0");
}

TEST_F(WindowTest, ConversionRunWithChosenFiles) {
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, folder);
    const std::string base = Utf8(folder) + "Окно " + std::to_string(GetCurrentProcessId());
    const std::string table = base + ".TAB", text = base + ".txt";
    for (const std::string& path : {table, text}) {
        HANDLE h = CreateFileW(Utf16(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        const char bytes[] = "  (100,200) (0,0) Label \"1\"\n";
        DWORD written = 0;
        WriteFile(h, bytes, sizeof bytes - 1, &written, nullptr);
        CloseHandle(h);
    }
    Type("LX1", "100");
    Type("LY1", "200");
    Type("EX1", "1100");
    Type("EY1", "2200");
    seen_.files = {table, text};
    SendMessageW(Control("SpeedButton2"), BM_CLICK, 0, 0);

    ASSERT_EQ(seen_.messages.size(), 1u);
    EXPECT_FALSE(seen_.errors[0]);
    EXPECT_EQ(Utf8(seen_.messages[0]),
              "Операция преобразования успешно выполнена для 1 фйлов\n\nНе преобразованы:\n" +
                  text + " — пропущен: в имени нет .TAB");
    EXPECT_FALSE(IsWindowVisible(ProgressWindowOf(main_)));
    EXPECT_EQ(
        SendMessageW(GetDlgItem(ProgressWindowOf(main_), ControlId("PBar")), PBM_GETPOS, 0, 0), 2);
    HANDLE h = CreateFileW(Utf16(table).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    char bytes[256] = {};
    DWORD got = 0;
    ReadFile(h, bytes, sizeof bytes, &got, nullptr);
    CloseHandle(h);
    EXPECT_EQ(std::string(bytes, got), "  (1100,2200) (0,0) Label \"1\"\r\n");

    // A cancelled dialog changes nothing and shows nothing.
    seen_.files.clear();
    SendMessageW(Control("SpeedButton2"), BM_CLICK, 0, 0);
    EXPECT_EQ(seen_.messages.size(), 1u);

    // The menu's undo asks, naming the run, and puts the old text back.
    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("UndoCommand"), 0), 0);
    ASSERT_EQ(seen_.questions.size(), 1u);
    EXPECT_NE(Utf8(seen_.questions[0]).find("Файлов: 1"), std::string::npos)
        << Utf8(seen_.questions[0]);
    ASSERT_EQ(seen_.messages.size(), 2u);
    EXPECT_EQ(Utf8(seen_.messages[1]), "Восстановлено файлов: 1 из 1.");
    h = CreateFileW(Utf16(table).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                    nullptr);
    got = 0;
    ReadFile(h, bytes, sizeof bytes, &got, nullptr);
    CloseHandle(h);
    EXPECT_EQ(std::string(bytes, got), "  (100,200) (0,0) Label \"1\"\n");
    DeleteFileW(Utf16(table).c_str());
    DeleteFileW(Utf16(text).c_str());
}

TEST_F(WindowTest, AKeyFromCommonPointsHoldsUntilAFieldIsTyped) {
    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("KeyFromCommonPoints"), 0), 0);
    HWND fit = FindWindowW(L"TFitWindow", nullptr);
    ASSERT_NE(fit, nullptr);
    EXPECT_TRUE(IsWindowVisible(fit));
    auto item = [fit](const char* name) { return GetDlgItem(fit, ControlId(name)); };
    const std::wstring rows =
        L"A\t0\t0\t1000\t2000\r\nB\t100\t0\t1000\t2100\r\nC\t0\t100\t900\t2000\r\n";
    // As a paste does: the rows replace the selection.
    SendMessageW(item("FitPoints"), EM_SETSEL, 0, -1);
    SendMessageW(item("FitPoints"), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(rows.c_str()));
    wchar_t shown[1024] = {};
    GetWindowTextW(item("FitResult"), shown, 1024);
    EXPECT_NE(Utf8(shown).find("Поворот: 90 (90° 0′ 0″)"), std::string::npos) << Utf8(shown);
    EXPECT_TRUE(IsWindowEnabled(item("FitApply")));
    SendMessageW(item("FitApply"), BM_CLICK, 0, 0);
    SendMessageW(Control("StatusBar1"), SB_GETTEXTW, 3, reinterpret_cast<LPARAM>(shown));
    EXPECT_EQ(Utf8(shown), "Ключ по общим точкам: жёсткая, N = 3, СКО = 0");
    SendMessageW(item("FitClose"), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowVisible(fit));

    Type("EX1", "10");
    SendMessageW(Control("StatusBar1"), SB_GETTEXTW, 3, reinterpret_cast<LPARAM>(shown));
    EXPECT_EQ(Utf8(shown), "Ключ по двум точкам");
    EXPECT_TRUE(seen_.messages.empty());
}

TEST_F(WindowTest, TheMenuBarAndTheStatusBarReachTheForm) {
    HMENU bar = GetMenu(main_);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 3);
    wchar_t text[64] = {};
    GetMenuStringW(bar, 0, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"Файл");
    GetMenuStringW(bar, ControlId("UndoCommand"), text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(text), L"Отменить последнее преобразование");

    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("AboutCommand"), 0), 0);
    ASSERT_EQ(seen_.messages.size(), 1u);
    EXPECT_EQ(Utf8(seen_.messages[0]).rfind("Трансформирование TAB файлов, версия ", 0), 0u);

    // Only X decides which link a released button opens.
    for (const int x : {50, 150, 101, 230}) {
        SendMessageW(Control("StatusBar1"), WM_LBUTTONUP, 0, MAKELPARAM(x, 9));
    }
    ASSERT_EQ(seen_.links.size(), 2u);
    EXPECT_EQ(Utf8(seen_.links[1]).rfind("mailto:", 0), 0u);

    SendMessageW(Control("StatusBar1"), SB_GETTEXTW, 3, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(Utf8(text), "Ключ по двум точкам");
}
