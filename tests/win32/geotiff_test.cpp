// GeoTIFFs moved in place by the Windows command line, whose writes tabtransform-geotiff-writer.exe
// makes (geodesy/geotiff_access.cpp): a run killed (TerminateProcess) at moments spread over its
// length leaves every GeoTIFF readable by GDAL with its old georeferencing or its new one, and
// --undo puts every one back; a GeoTIFF another program holds open, or a read-only one, is refused
// and named, and the run stops there. The files are made here through GDAL, and read back by it.

#include <windows.h>

#include <tlhelp32.h>

#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_alg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "files/win32_text.h"
#include "win32/built_cli.h"
#include "win32/win_files.h"

using namespace tabtransform;
using win_files::ReadAll;
using win_files::RemoveAll;
using win_files::WriteAll;

namespace {

using Transform = std::array<double, 6>;

constexpr int kWritten = 64;  // the pixels of a test file that are written, from its corner

// A GeoTIFF of `size` × `size` pixels of one byte in tiles of 16 × 16, with the geotransform
// given. Only its first 64 × 64 pixels are written, a gradient, and its other tiles are left out
// of the file: a large one is a large directory (its tiles' offsets and sizes) and small data, so
// that rewriting the directory takes long enough for kills to fall into it.
void MakeGeoTiff(const std::string& path, int size, const Transform& transform) {
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    const char* const options[] = {"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16", "SPARSE_OK=TRUE",
                                   nullptr};
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), size, size, 1, GDT_Byte,
                                      const_cast<char**>(options));
    ASSERT_NE(dataset, nullptr) << CPLGetLastErrorMsg();
    const int written = std::min(size, kWritten);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(written) * written);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Write, 0, 0, written, written,
                           pixels.data(), written, written, GDT_Byte, 0, 0),
              CE_None);
    Transform copy = transform;
    ASSERT_EQ(GDALSetGeoTransform(dataset, copy.data()), CE_None);
    GDALClose(dataset);
}

// What GDAL reads of a GeoTIFF: its geotransform and its pixels' checksum, or why it cannot.
struct Read {
    std::string failure;
    Transform transform{};
    int checksum = 0;
    bool operator==(const Read&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Read& read) {
    if (!read.failure.empty())
        return out << "unreadable: " << read.failure;
    return out << "origin " << read.transform[0] << ", " << read.transform[3] << ", checksum "
               << read.checksum;
}

Read ReadBack(const std::string& path) {
    Read read;
    const char* const drivers[] = {"GTiff", nullptr};
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH dataset =
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    if (dataset == nullptr) {
        read.failure = CPLGetLastErrorMsg();
        if (read.failure.empty())
            read.failure = "GDAL cannot open it";
    } else {
        if (GDALGetGeoTransform(dataset, read.transform.data()) != CE_None)
            read.failure = "no geotransform";
        const int side = std::min(GDALGetRasterXSize(dataset), kWritten);
        read.checksum = GDALChecksumImage(GDALGetRasterBand(dataset, 1), 0, 0, side, side);
        GDALClose(dataset);
    }
    CPLPopErrorHandler();
    return read;
}

std::vector<DWORD> Writers() {
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, L"tabtransform-geotiff-writer.exe") == 0)
            found.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

// Lets run a writer whose first thread never ran: Windows resumes a new process's first thread
// only as CreateProcess returns, so a program killed inside that call leaves its writer
// suspended before its first instruction. Returns whether the writer was such a one.
bool ReleaseIfNeverStarted(DWORD writer) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    bool released = false;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != writer)
            continue;
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (thread == nullptr)
            continue;
        const DWORD before = SuspendThread(thread);  // how often it was suspended already
        ResumeThread(thread);
        if (before != static_cast<DWORD>(-1) && before > 0) {
            while (ResumeThread(thread) > 1) {
            }
            released = true;
        }
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return released;
}

// A write that outlived the program killed is waited for: its writer ends once it is done, or at
// once where there was nothing to write. A writer the kill left suspended in its start is let run
// and must end as well, having nothing to do; `neverStarted` counts those.
bool WritersEnded(int* neverStarted = nullptr) {
    for (int i = 0; i < 600; ++i) {
        const std::vector<DWORD> writers = Writers();
        if (writers.empty())
            return true;
        if (i == 20) {  // a second: every writer that began has begun
            for (const DWORD writer : writers) {
                if (ReleaseIfNeverStarted(writer) && neverStarted != nullptr)
                    ++*neverStarted;
            }
        }
        Sleep(50);
    }
    return false;
}

// A file's bytes, shared with whoever still has it open: a process ending under Wine may close
// its handles a moment after it is seen to end.
std::string ReadShared(const std::wstring& path) {
    std::string bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<cannot be read: " + SystemMessage(GetLastError()) + ">";
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
}

class GeoTiffTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { GDALAllRegister(); }

    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        folder_ = std::wstring(temp) + L"Снимки " + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder_.c_str(), nullptr);
        state_ = folder_ + L" состояние";
        SetEnvironmentVariableW(L"LOCALAPPDATA", state_.c_str());
    }

    void TearDown() override {
        RemoveAll(folder_);
        RemoveAll(state_);
    }

    std::string Path(const std::string& name) const { return Utf8(folder_) + "\\" + name; }

    // Runs the command line in the folder, killed after `ms` milliseconds unless it ended first;
    // its standard error is put in `err`. Returns its exit code (9 when killed).
    int Cli(const std::wstring& args, DWORD ms = INFINITE, std::string* err = nullptr) {
        const std::wstring errFile = folder_ + L" err-" + std::to_wstring(runs_++) + L".txt";
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                 nullptr);
        HANDLE e = CreateFileW(errFile.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               &inherit, CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = startup.hStdOutput = nul;
        startup.hStdError = e;
        std::wstring command = L"\"" + built_cli::Path() + L"\" " + args;
        PROCESS_INFORMATION process{};
        // Wine, busy with a process just killed, now and then refuses a start; a refused start
        // is tried again, as it tests nothing of the program.
        BOOL started = FALSE;
        for (int attempt = 0; attempt < 5 && !started; ++attempt) {
            started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                     DETACHED_PROCESS, nullptr, folder_.c_str(), &startup,
                                     &process);
            if (!started)
                Sleep(200);
        }
        CloseHandle(nul);
        CloseHandle(e);
        if (!started) {
            ADD_FAILURE() << "cannot start the command line: " << SystemMessage(GetLastError());
            return -1;
        }
        if (WaitForSingleObject(process.hProcess, ms) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 9);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (err != nullptr)
            *err = ReadShared(errFile);
        DeleteFileW(errFile.c_str());
        return static_cast<int>(code);
    }

    std::wstring folder_, state_;
    int runs_ = 0;
};

Transform Shifted(Transform t, double dx, double dy) {
    t[0] += dx;
    t[3] += dy;
    return t;
}

TEST_F(GeoTiffTest, EveryOneOldOrNewAfterAKill) {
    // Thirty GeoTIFFs and a table: the table is replaced first, the GeoTIFFs written one by one
    // after it, so that the kills fall before, among and after their writes. A third of them have
    // a directory of 2 MB, whose rewriting a kill can catch.
    constexpr int kCount = 30;
    std::vector<std::string> names;
    std::vector<Read> old;
    std::vector<Read> moved;
    std::wstring args = L"--to-station 10,20";
    for (int i = 0; i < kCount; ++i) {
        names.push_back("снимок " + std::to_string(i) + ".tif");
        const Transform t{1000.0 + i, 1, 0, 5000.0 + i, 0, -1};
        MakeGeoTiff(Path(names.back()), i % 3 == 0 ? 8192 : 64, t);
        old.push_back(ReadBack(Path(names.back())));
        ASSERT_EQ(old.back().failure, "");
        moved.push_back(old.back());
        moved.back().transform = Shifted(t, 10, 20);
        args += L" \"" + Utf16(names.back()) + L"\"";
    }
    const std::string table = "  (1,2) (0,0) Label \"A\"\r\n";
    WriteAll(Path("план.TAB"), table);
    args += L" \"план.TAB\"";

    // One whole run, timed, to spread the kills over its length: every GeoTIFF moved, its pixels
    // as they were, no .aux.xml beside it, and the writer gone with the program.
    const ULONGLONG started = GetTickCount64();
    std::string err;
    ASSERT_EQ(Cli(args, INFINITE, &err), 0) << err;
    const DWORD took = static_cast<DWORD>(GetTickCount64() - started);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(ReadBack(Path(names[i])), moved[i]) << names[i];
        EXPECT_EQ(GetFileAttributesW(Utf16(Path(names[i] + ".aux.xml")).c_str()),
                  INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_TRUE(WritersEnded());
    ASSERT_EQ(Cli(L"--undo"), 0);
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(ReadBack(Path(names[i])), old[i]) << names[i];

    std::vector<DWORD> moments;
    for (DWORD k = 1; k <= 24; ++k)
        moments.push_back(took * k / 24);
    std::mt19937 random(21);
    for (int k = 0; k < 16; ++k)
        moments.push_back(std::uniform_int_distribution<DWORD>(0, took)(random));
    int mixed = 0;         // kills that found some GeoTIFFs moved and others not yet
    int neverStarted = 0;  // writers a kill caught in their start
    for (const DWORD ms : moments) {
        Cli(args, ms);
        ASSERT_TRUE(WritersEnded(&neverStarted))
            << "a writer still runs after a kill at " << ms << " ms";
        int changed = 0;
        for (int i = 0; i < kCount; ++i) {
            const Read now = ReadBack(Path(names[i]));
            EXPECT_TRUE(now == old[i] || now == moved[i])
                << names[i] << " after a kill at " << ms << " ms: " << now;
            changed += now == moved[i];
        }
        mixed += changed > 0 && changed < kCount;
        // Whatever the killed run changed, the undo takes back.
        Cli(L"--undo");
        for (int i = 0; i < kCount; ++i)
            EXPECT_EQ(ReadBack(Path(names[i])), old[i])
                << names[i] << " after the undo of a run killed at " << ms << " ms";
        EXPECT_EQ(ReadAll(Path("план.TAB")), table);
    }
    // Some kills came while the GeoTIFFs were being written.
    std::printf("%zu kills over %lu ms: %d among the GeoTIFFs, %d in the writer's start\n",
                moments.size(), static_cast<unsigned long>(took), mixed, neverStarted);
    EXPECT_GT(mixed, 0) << "of " << moments.size() << " kills over " << took << " ms";
}

// A GeoTIFF that cannot be written now is named with the reason and left as it was, the GeoTIFF
// before it moved, and the undo puts back what was moved. A read-only one, and one another
// program holds open without letting others write, are found before any change and left out, as
// a read-only table is; one held open by a program that shares it all is found only when its
// write comes (the writer takes it for itself alone), and the run stops there, the one after it
// left as it was ("not changed: the run stopped at …").
TEST_F(GeoTiffTest, RefusedWhereItCannotBeWritten) {
    struct Case {
        const char* what;
        DWORD share;      // another program holds the file open, sharing it thus
        bool readOnly;    // the file's read-only attribute
        const char* why;  // in the report's line about the file
        bool stops;       // the run stops there (else it is left out from the start)
    };
    const Case cases[] = {
        {"open in a viewer that lets nobody write", FILE_SHARE_READ, false,
         "not writable: ", false},
        {"open in a program that shares it all",
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false, "open in another program",
         true},
        {"read-only", 0, true, "not writable: ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Transform t{1000, 1, 0, 5000, 0, -1};
        for (const char* name : {"a.tif", "b.tif", "c.tif"})
            MakeGeoTiff(Path(name), 16, t);
        const Read before = ReadBack(Path("a.tif"));
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.readOnly)
            SetFileAttributesW(Utf16(Path("b.tif")).c_str(), FILE_ATTRIBUTE_READONLY);
        else
            held = CreateFileW(Utf16(Path("b.tif")).c_str(), GENERIC_READ, c.share, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_TRUE(c.readOnly || held != INVALID_HANDLE_VALUE);
        std::string err;
        EXPECT_EQ(Cli(L"--to-station 10,20 a.tif b.tif c.tif", INFINITE, &err), 1);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        SetFileAttributesW(Utf16(Path("b.tif")).c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_NE(err.find("b.tif"), std::string::npos) << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        Read moved = before;
        moved.transform = Shifted(t, 10, 20);
        EXPECT_EQ(ReadBack(Path("a.tif")), moved) << err;
        EXPECT_EQ(ReadBack(Path("b.tif")), before) << err;
        EXPECT_EQ(ReadBack(Path("c.tif")), c.stops ? before : moved) << err;
        if (c.stops) {
            EXPECT_NE(err.find("not changed: the run stopped at"), std::string::npos) << err;
        }
        EXPECT_EQ(Cli(L"--undo"), 0);
        for (const char* name : {"a.tif", "b.tif", "c.tif"})
            EXPECT_EQ(ReadBack(Path(name)), before) << name;
        EXPECT_TRUE(WritersEnded());
    }
}

}  // namespace
