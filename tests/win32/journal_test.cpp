// The journal of runs, --undo, --runs and --plot in Windows terms, under Windows (or Wine): the
// state folder under %LOCALAPPDATA% (a Cyrillic name, read as UTF-16), restores by the same
// replacement a run uses, files changed since a run left alone.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/conversion_run.h"
#include "journal/journal.h"
#include "files/system_files.h"
#include "files/win32_text.h"
#include "shift_fixture.h"
#include "win32/win_files.h"

using namespace tabtransform;
using win_files::ReadAll;
using win_files::RemoveAll;
using win_files::WriteAll;

namespace {

// Converts small tables and takes the conversion back, then compares the files byte for byte.
// SetUp gives each test its own folders and points LOCALAPPDATA at one of them, so the Journal
// objects here and the programs started by Cli work on the same state. JournaledRun converts
// inside the test process, Cli through the built program, and UndoLatest or --undo then restores.
// kTab mixes CRLF, LF and bare CR, holds bytes above 127 and ends without a line break, so a
// restore that tidied anything would not match it.
const std::string kTab =
    "!table\r\n"
    "Definition Table\n"
    "  File \"\xcf\xeb\xe0\xed.tif\"\r"
    "  (100,200) (0,0) Label \"Pt 1\",\r\n"
    "  (150.25,250.75)  (4000,0) Label \"Pt 2\"";

// A folder of its own for the files and one for the user's state, %LOCALAPPDATA% pointing at the
// latter (a Cyrillic name) for this process and the programs it starts.
class JournalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t base[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, base);
        // The process id keeps test programs running side by side apart, and the counter does the
        // same for the tests within one process.
        root_ = std::wstring(base) + L"Журнал " + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(counter_++);
        CreateDirectoryW(root_.c_str(), nullptr);
        CreateDirectoryW((root_ + L"\\Карты").c_str(), nullptr);
        // Only named here, not created. It lies under root_, so RemoveAll(root_) clears it as
        // well.
        state_ = root_ + L"\\Профиль";
        wchar_t saved[MAX_PATH + 1];
        if (GetEnvironmentVariableW(L"LOCALAPPDATA", saved, MAX_PATH + 1) > 0)
            saved_ = saved;
        SetEnvironmentVariableW(L"LOCALAPPDATA", state_.c_str());
        // The C runtime keeps its own copy of the environment, which SetEnvironmentVariableW does
        // not update, so both are set.
        _wputenv_s(L"LOCALAPPDATA", state_.c_str());
    }
    void TearDown() override {
        // An empty saved_ means the variable was not set before; a null value removes it again, as
        // an empty one does for _wputenv_s.
        SetEnvironmentVariableW(L"LOCALAPPDATA", saved_.empty() ? nullptr : saved_.c_str());
        _wputenv_s(L"LOCALAPPDATA", saved_.c_str());
        RemoveAll(root_);
    }

    std::string Maps() const { return Utf8(root_ + L"\\Карты"); }
    std::string File(const std::string& name) const { return Maps() + "\\" + name; }
    std::string State() const { return Utf8(state_ + L"\\tabtransform"); }

    // Runs the command line in the folder of the maps; its standard output and error go to
    // `out` and `err`. Returns its exit code.
    int Cli(const std::wstring& args, std::string& out, std::string& err) const {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring program = self;
        // The first cut drops the file name, the second the last folder but keeps its backslash:
        // C:\b\tests\t.exe becomes C:\b\tests, then C:\b\, and the program is
        // C:\b\cli\tabtransform-cli.exe.
        program.resize(program.find_last_of(L'\\'));
        program.resize(program.find_last_of(L'\\') + 1);
        program += L"cli\\tabtransform-cli.exe";
        // Files of their own for each program: the last one's may still be closing.
        const std::wstring number = std::to_wstring(programs_++);
        const std::wstring outFile = root_ + L"\\out-" + number + L".txt";
        const std::wstring errFile = root_ + L"\\err-" + number + L".txt";
        // TRUE makes the two handles inheritable; the child gets them because CreateProcessW is
        // also told to pass handles on.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE o = CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                               CREATE_ALWAYS, 0, nullptr);
        HANDLE e = CreateFileW(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                               CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = o;
        startup.hStdError = e;
        PROCESS_INFORMATION process{};
        // The path is quoted because it may hold spaces. The string is not const, as
        // CreateProcessW may write into the buffer it is given.
        std::wstring command = L"\"" + program + L"\" " + args;
        const std::wstring folder = Utf16(Maps());
        const BOOL started =
            CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                           nullptr, folder.c_str(), &startup, &process);
        // The child has its own copies by now. Were these left open for writing, ReadAll, which
        // shares a file for reading only, could not open the files.
        CloseHandle(o);
        CloseHandle(e);
        if (!started) {
            err = "cannot start the program: " + SystemMessage(GetLastError());
            return -1;
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        out = ReadAll(Utf8(outFile));
        err = ReadAll(Utf8(errFile));
        return static_cast<int>(code);
    }

    std::wstring root_, state_, saved_;
    mutable int programs_ = 0;
    // Static, because the test framework makes a new fixture object for each test and a plain
    // member would start from 0 every time.
    static inline int counter_ = 0;
};

// The hook given as beforeReplacing is what links the run to the journal. The key text is built by
// the same DescribeKey call that the undo test later expects in runs[0].key.
RunReport JournaledRun(Journal& journal, const std::vector<std::string>& paths) {
    RunOptions options;
    options.beforeReplacing = RecordBeforeReplacing(journal, DescribeKey(Shift(), "1"));
    return RunConversion(paths, "1", Shift(), options);
}

}  // namespace

TEST_F(JournalTest, TheStateFolderIsUnderLocalAppData) {
    EXPECT_EQ(JournalFolder(), State());
}

TEST_F(JournalTest, UndoPutsTheOldBytesBackAndLeavesFilesChangedSince) {
    const std::string a = File("План А.TAB"), b = File("b.tab"), c = File("c.TAB");
    const std::string cOld = kTab + "\r\n  (1,2) (3,4)\r\n";
    WriteAll(a, kTab);
    WriteAll(b, kTab);
    WriteAll(c, cOld);
    // A hidden file stays hidden through the run and through the undo.
    SetFileAttributesW(Utf16(a).c_str(), FILE_ATTRIBUTE_HIDDEN);
    Journal journal;
    const RunReport report = JournaledRun(journal, {a, b, c});
    ASSERT_FALSE(report.failure) << report.failure->what();
    ASSERT_TRUE(report.Complete());
    const std::string aNew = ReadAll(a);
    ASSERT_NE(aNew, kTab);
    EXPECT_NE(GetFileAttributesW(Utf16(a).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

    const std::vector<JournalRun> runs = journal.Runs();
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].files.size(), 3u);
    EXPECT_EQ(runs[0].files[0].target, a);  // absolute, so that an undo works from anywhere
    EXPECT_EQ(runs[0].key, DescribeKey(Shift(), "1"));

    WriteAll(b, "edited by hand\r\n");
    const UndoReport undo = journal.UndoLatest();
    ASSERT_TRUE(undo.found);
    ASSERT_EQ(undo.files.size(), 3u);
    EXPECT_EQ(undo.files[0].outcome, RestoreOutcome::Restored) << undo.files[0].reason;
    EXPECT_EQ(undo.files[1].outcome, RestoreOutcome::ChangedSince);
    EXPECT_EQ(undo.files[2].outcome, RestoreOutcome::Restored) << undo.files[2].reason;
    EXPECT_FALSE(undo.Complete());
    EXPECT_EQ(ReadAll(a), kTab);
    EXPECT_EQ(ReadAll(b), "edited by hand\r\n");
    EXPECT_EQ(ReadAll(c), cOld);
    EXPECT_NE(GetFileAttributesW(Utf16(a).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    // Nothing but the files is left beside them.
    EXPECT_EQ(FolderNames(Maps()).size(), 3u);
    EXPECT_TRUE(journal.Runs().back().undone);
    // A second undo finds nothing left to take back.
    EXPECT_FALSE(journal.UndoLatest().found);
}

TEST_F(JournalTest, AFileHeldOpenIsNotRestoredAndTheRunStaysToUndo) {
    const std::string a = File("a.TAB");
    WriteAll(a, kTab);
    Journal journal;
    ASSERT_TRUE(JournaledRun(journal, {a}).Complete());
    const std::string rewritten = ReadAll(a);
    // Another program reads it and lets nobody replace it meanwhile.
    HANDLE other = CreateFileW(Utf16(a).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const UndoReport held = journal.UndoLatest();
    // Closed before the checks, so a failed ASSERT does not leave the file locked.
    CloseHandle(other);
    ASSERT_EQ(held.files.size(), 1u);
    EXPECT_EQ(held.files[0].outcome, RestoreOutcome::Failed);
    EXPECT_FALSE(held.files[0].reason.empty());
    EXPECT_EQ(ReadAll(a), rewritten);
    // Unlike a file changed since, a failed restore leaves the run open, so the same call finds it
    // again and now succeeds.
    const UndoReport again = journal.UndoLatest();
    ASSERT_TRUE(again.Complete());
    EXPECT_EQ(ReadAll(a), kTab);
}

TEST_F(JournalTest, CommandLineRecordsListsUndoesAndPlots) {
    const std::string a = File("План участка.TAB");
    WriteAll(a, kTab);
    const std::wstring params = L"--from-station 100,200 --to-station 1100,2200 --digits 1 ";
    std::string out, err;
    // The bare file name works because Cli starts the program in the folder of the maps.
    ASSERT_EQ(Cli(params + L"\"План участка.TAB\"", out, err), 0) << err;
    const std::string rewritten = ReadAll(a);
    ASSERT_NE(rewritten, kTab);

    ASSERT_EQ(Cli(L"--runs", out, err), 0) << err;
    // rfind with position 0 is a test of the beginning: the header line, then run number 1.
    EXPECT_EQ(out.rfind("run\ttime\tfiles\tstate\tkey\n1\t", 0), 0u) << out;
    EXPECT_NE(out.find("\t1\t-\tstation 100,200 -> 1100,2200; digits 1\n"), std::string::npos)
        << out;

    ASSERT_EQ(Cli(params + L"--plot \"до и после.svg\" \"План участка.TAB\"", out, err), 0) << err;
    const std::string svg = ReadAll(File("до и после.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_EQ(ReadAll(a), rewritten);  // a picture changes no file

    ASSERT_EQ(Cli(L"--undo", out, err), 0) << err;
    EXPECT_NE(err.find("\nrestored: План участка.TAB\n"), std::string::npos) << err;
    EXPECT_EQ(ReadAll(a), kTab);
    ASSERT_EQ(Cli(L"--runs", out, err), 0) << err;
    // The state column has gone from "-" to "undone", and the run stays listed.
    EXPECT_NE(out.find("\t1\tundone\t"), std::string::npos) << out;
    // With nothing left to undo the exit code is 1, and the message names the state folder.
    EXPECT_EQ(Cli(L"--undo", out, err), 1);
    EXPECT_NE(err.find("nothing to undo in " + State()), std::string::npos) << err;
}
