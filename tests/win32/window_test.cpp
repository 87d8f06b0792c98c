// The Windows window driven through its controls, found by name through the ID table: texts set
// with WM_SETTEXT, buttons clicked with BM_CLICK, displays read back. Needs a display (under Wine,
// an X server).

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "files/system_files.h"
#include "files/win32_text.h"
#include "form/window_layout.h"
#include "journal/journal.h"
#include "win32/control_ids.h"
#include "win32/main_window.h"
#include "win32/preview_window.h"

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
        seams.previewShown = [this](HWND preview) {
            if (onPreview_)
                onPreview_(preview);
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
    HWND Progress(const char* name) const {
        HWND control = GetDlgItem(ProgressWindowOf(main_), ControlId(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    int Gauge() const { return static_cast<int>(SendMessageW(Progress("PBar"), PBM_GETPOS, 0, 0)); }

    // Turns the event loop while a run works (the main window takes no input then), calling
    // `each` after every message; true once the run has ended, false after five minutes.
    bool WaitForRun(const std::function<void(const MSG&)>& each = {}) {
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
            if (each)
                each(message);
        }
        return true;
    }

    HWND main_ = nullptr;
    Seen seen_;
    std::function<void(HWND)> onPreview_;
};

std::string ReadFileText(const std::string& path) {
    HANDLE h = CreateFileW(Utf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    std::string text(4096, '\0');
    DWORD got = 0;
    ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
    CloseHandle(h);
    text.resize(got);
    return text;
}

void WriteFileText(const std::string& path, const std::string& text) {
    HANDLE h = CreateFileW(Utf16(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
}

std::wstring TextOf(HWND control) {
    wchar_t text[512] = {};
    GetWindowTextW(control, text, 512);
    return text;
}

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

TEST_F(WindowTest, EveryControlStandsWhereTheLayoutTablePutsIt) {
    POINT origin{0, 0};
    ClientToScreen(main_, &origin);
    for (const LayoutControl& row : kMainLayout) {
        // The buttons stand straight in the client area; the status bar places itself.
        if (row.kind == ControlKind::ButtonPanel || row.kind == ControlKind::HiddenMemo ||
            row.kind == ControlKind::StatusBar)
            continue;
        RECT place{};
        GetWindowRect(Control(row.name), &place);
        // The note's one line is drawn 4 pixels lower, in the middle of its band.
        const int inset = row.kind == ControlKind::Note ? 4 : 0;
        EXPECT_EQ(place.left - origin.x, row.place.left) << row.name;
        EXPECT_EQ(place.top - origin.y, row.place.top + inset) << row.name;
        EXPECT_EQ(place.right - place.left, row.place.width) << row.name;
        EXPECT_EQ(place.bottom - place.top, row.place.height - inset) << row.name;
        if (row.text) {
            EXPECT_EQ(Read(row.name), row.text) << row.name;
        }
    }

    HWND progress = ProgressWindowOf(main_);
    RECT client{};
    GetClientRect(progress, &client);
    EXPECT_EQ(client.right, 374);
    EXPECT_EQ(client.bottom, 68);
    for (const LayoutControl& row : kProgressLayout) {
        RECT place{};
        GetWindowRect(Progress(row.name), &place);
        MapWindowPoints(nullptr, progress, reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, row.place.left) << row.name;
        EXPECT_EQ(place.top, row.place.top) << row.name;
        EXPECT_EQ(place.right - place.left, row.place.width) << row.name;
        EXPECT_EQ(place.bottom - place.top, row.place.height) << row.name;
    }
    EXPECT_EQ(TextOf(Progress("ProgressCancel")), L"Отмена");
    EXPECT_FALSE(IsWindowEnabled(Progress("ProgressCancel"))) << "no run works";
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
    ASSERT_TRUE(WaitForRun());

    ASSERT_EQ(seen_.messages.size(), 1u);
    EXPECT_FALSE(seen_.errors[0]);
    EXPECT_EQ(Utf8(seen_.messages[0]),
              "Операция преобразования успешно выполнена для 1 фйлов\n\nНе преобразованы:\n" +
                  text + " — пропущен: по имени не таблица .TAB, не файл привязки, не .aux.xml и не GeoTIFF");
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

TEST_F(WindowTest, ThePreviewWindowShowsThePictureAndConvertsOnlyWhenAsked) {
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, folder);
    const std::string base = Utf8(folder) + "Просмотр " + std::to_string(GetCurrentProcessId());
    const std::string table = base + ".TAB", text = base + ".txt";
    const std::string old =
        "  (100,200) (0,0) Label \"1\"\r\n  (150,200) (1,0) Label \"2\"\r\n"
        "  (150,260) (1,1) Label \"3\"\r\n";
    WriteFileText(table, old);
    WriteFileText(text, old);
    Type("LX1", "100");
    Type("LY1", "200");
    Type("EX1", "1100");
    Type("EY1", "2200");
    seen_.files = {table, text};

    const char* button = "PreviewClose";
    int shows = 0;
    onPreview_ = [&](HWND preview) {
        ++shows;
        EXPECT_FALSE(IsWindowEnabled(main_)) << "the main window waits for the preview";
        EXPECT_EQ(TextOf(preview), L"Просмотр");
        RECT picture{};
        GetClientRect(GetDlgItem(preview, ControlId("PreviewPicture")), &picture);
        EXPECT_GE(picture.right, 450);
        EXPECT_GE(picture.bottom, 300);
        const std::wstring note = TextOf(GetDlgItem(preview, ControlId("PreviewNote")));
        EXPECT_NE(note.find(L"Не показаны"), std::wstring::npos);
        EXPECT_NE(note.find(Utf16(text)), std::wstring::npos);
        EXPECT_EQ(note.find(Utf16(table)), std::wstring::npos) << "the table is drawn";
        EXPECT_EQ(TextOf(GetDlgItem(preview, ControlId("PreviewConvert"))), L"Преобразовать");
        EXPECT_EQ(TextOf(GetDlgItem(preview, ControlId("PreviewClose"))), L"Закрыть");
        // Paints the window and its picture now, through WM_PAINT.
        RedrawWindow(preview, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (button == nullptr)
            SendMessageW(preview, WM_CLOSE, 0, 0);
        else
            SendMessageW(GetDlgItem(preview, ControlId(button)), BM_CLICK, 0, 0);
    };

    // "Закрыть" and the close box leave every file as it was.
    for (const char* closing : {"PreviewClose", static_cast<const char*>(nullptr)}) {
        button = closing;
        SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("PreviewCommand"), 0), 0);
        EXPECT_TRUE(IsWindowEnabled(main_));
        EXPECT_TRUE(seen_.messages.empty());
        EXPECT_EQ(ReadFileText(table), old);
    }
    EXPECT_EQ(shows, 2);

    // "Преобразовать" converts the files shown, as the convert button would.
    button = "PreviewConvert";
    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(ControlId("PreviewCommand"), 0), 0);
    ASSERT_TRUE(WaitForRun());
    EXPECT_EQ(shows, 3);
    ASSERT_EQ(seen_.messages.size(), 1u);
    EXPECT_EQ(Utf8(seen_.messages[0]).rfind("Операция преобразования успешно выполнена для 1 ", 0),
              0u);
    EXPECT_EQ(ReadFileText(table),
              "  (1100,2200) (0,0) Label \"1\"\r\n  (1150,2200) (1,0) Label \"2\"\r\n"
              "  (1150,2260) (1,1) Label \"3\"\r\n");
    EXPECT_EQ(ReadFileText(text), old);
    DeleteFileW(Utf16(table).c_str());
    DeleteFileW(Utf16(text).c_str());
}

TEST(PreviewPicture, GreyWhereThePointsAreAndBlueWhereTheRunPutsThem) {
    // A triangle on the left, carried to the right by the key.
    PreviewPlan plan;
    plan.files.push_back(
        PreviewFile{"a.TAB", {{0, 0}, {100, 0}, {0, 100}}, {{300, 0}, {400, 0}, {300, 100}}});
    plan.params.conditional.station.x = 0;
    plan.params.reduced.station.x = 300;
    constexpr int kWidth = 900, kHeight = 700;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT area{0, 0, kWidth, kHeight};
    PaintPreview(dc, area, plan);
    GdiFlush();

    // Below the legend: the mean column of the grey pixels and of the blue ones.
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    double greyX = 0, blueX = 0;
    int grey = 0, blue = 0, white = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t p = pixels[y * kWidth + x];
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            white += r == 255 && g == 255 && b == 255;
            if (y < 60)
                continue;
            if (b > 180 && r < 90) {
                ++blue;
                blueX += x;
            } else if (r > 110 && r < 150 && std::abs(r - g) < 6 && std::abs(g - b) < 6) {
                ++grey;
                greyX += x;
            }
        }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    EXPECT_GT(white, kWidth * kHeight / 2) << "a white picture";
    ASSERT_GT(grey, 100);
    ASSERT_GT(blue, 100);
    EXPECT_GT(blueX / blue, greyX / grey + 100) << "after lies to the right of before";
}

namespace {

// A folder of small tables made for one test, and removed with it.
struct ManyTables {
    static constexpr char kText[] = "  (100,200) (0,0) Label \"1\"\n";
    std::string folder;
    std::vector<std::string> paths;

    explicit ManyTables(int count) {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        folder = Utf8(temp) + "Много " + std::to_string(GetCurrentProcessId()) + " " +
                 std::to_string(GetTickCount64());
        CreateDirectoryW(Utf16(folder).c_str(), nullptr);
        for (int i = 0; i < count; ++i) {
            paths.push_back(folder + "\\T" + std::to_string(i) + ".TAB");
            WriteFileText(paths.back(), kText);
        }
    }
    ~ManyTables() {
        for (const std::string& name : Entries())
            DeleteFileW(Utf16(folder + "\\" + name).c_str());
        RemoveDirectoryW(Utf16(folder).c_str());
    }

    // The names in the folder.
    std::vector<std::string> Entries() const { return tabtransform::FolderNames(folder); }
    // How many of the tables no longer hold kText.
    int Changed() const {
        int changed = 0;
        for (const std::string& path : paths)
            changed += ReadFileText(path) != kText;
        return changed;
    }
};

}  // namespace

TEST_F(WindowTest, ALongRunLeavesTheWindowPaintingAndTakingNoInput) {
    ManyTables tables(300);
    Type("LX1", "100");
    Type("LY1", "200");
    Type("EX1", "1100");
    Type("EY1", "2200");
    seen_.files = tables.paths;
    const std::size_t runs = Journal().Runs().size();
    SendMessageW(Control("SpeedButton2"), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(main_)) << "the click waited for the run, or let input in";
    // A timer of the test's own fires while the run works, and sees the gauge move.
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, nullptr);
    std::vector<int> seen;
    ASSERT_TRUE(WaitForRun([&](const MSG& message) {
        if (message.message == WM_TIMER && message.hwnd == nullptr && !IsWindowEnabled(main_))
            seen.push_back(Gauge());
    }));
    KillTimer(nullptr, timer);

    ASSERT_FALSE(seen.empty()) << "the event loop did not turn during the run";
    EXPECT_GT(std::set<int>(seen.begin(), seen.end()).size(), 1u) << "the gauge did not move";
    EXPECT_EQ(Gauge(), 300);
    EXPECT_EQ(tables.Changed(), 300);
    ASSERT_EQ(seen_.messages.size(), 1u);
    EXPECT_EQ(Utf8(seen_.messages[0]), "Операция преобразования успешно выполнена для 300 фйлов");
    EXPECT_EQ(Journal().Runs().size(), runs + 1);
    EXPECT_FALSE(IsWindowVisible(ProgressWindowOf(main_)));
}

TEST_F(WindowTest, OtmenaBeforeTheFirstReplacementLeavesEveryFileAndRecordsNothing) {
    ManyTables tables(300);
    Type("EX1", "1000");
    seen_.files = tables.paths;
    const std::size_t runs = Journal().Runs().size();
    HWND cancel = Progress("ProgressCancel");
    SendMessageW(Control("SpeedButton2"), BM_CLICK, 0, 0);
    // Pressed as soon as the gauge moves.
    bool pressed = false;
    ASSERT_TRUE(WaitForRun([&](const MSG&) {
        if (pressed || Gauge() == 0)
            return;
        pressed = true;
        EXPECT_TRUE(IsWindowEnabled(cancel));
        SendMessageW(cancel, BM_CLICK, 0, 0);
        EXPECT_FALSE(IsWindowEnabled(cancel)) << "pressed once";
    }));

    EXPECT_TRUE(pressed);
    EXPECT_EQ(tables.Changed(), 0);
    // Neither a temporary file nor an entry in the journal is left.
    EXPECT_EQ(tables.Entries().size(), 300u);
    EXPECT_EQ(Journal().Runs().size(), runs);
    ASSERT_EQ(seen_.messages.size(), 1u);
    EXPECT_FALSE(seen_.errors[0]);
    EXPECT_EQ(Utf8(seen_.messages[0]), "Преобразование отменено, файлы не изменены");
    EXPECT_FALSE(IsWindowVisible(ProgressWindowOf(main_)));
    EXPECT_FALSE(IsWindowEnabled(cancel));
}
