// The rewrite of a file in Windows terms, run under Windows (or Wine): UTF-16 names, the
// read-only attribute, files that another program holds open, and the temporary file.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "run/conversion_run.h"
#include "run/points_files.h"
#include "preview/preview_svg.h"
#include "files/program_folder.h"
#include "files/system_files.h"
#include "files/win32_text.h"
#include "shift_fixture.h"
#include "win32/win_files.h"

using namespace tabtransform;

namespace {

// Holds each kind of line end: CR LF, LF alone, CR alone and none after the last line. The last
// line also has two blanks between its groups, which the rewrite brings down to one.
const std::string kTab =
    "!table\r\n"
    "Definition Table\n"
    "  File \"\xcf\xeb\xe0\xed (2).tif\"\r"  // Windows-1251 bytes stay as they are
    "  (100,200) (0,0) Label \"Pt 1\",\r\n"
    "  (150.25,250.75)  (4000,0) Label \"Pt 2\"";
const std::string kRewritten =
    "!table\r\n"
    "Definition Table\r\n"
    "  File \"\xcf\xeb\xe0\xed (2).tif\"\r\n"
    "  (1100,2200) (0,0) Label \"Pt 1\",\r\n"
    "  (1150.2,2250.8) (4000,0) Label \"Pt 2\"\r\n";

// A folder of its own under the system's temporary folder, with a Cyrillic name and a blank.
class Folder {
  public:
    // The process number keeps test programs running side by side apart, and the counter the
    // folders within one program. GetTempPathW ends its path with a backslash, so the name is
    // appended directly.
    Folder() {
        wchar_t base[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, base);
        path_ = Utf8(base) + "Карты tabtransform-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(counter_++);
        CreateDirectoryW(Utf16(path_).c_str(), nullptr);
    }
    ~Folder() {
        // RemoveDirectoryW takes only an empty folder, so the files go first. DeleteFileW refuses
        // a read-only file, which the test of that attribute leaves behind, hence the attributes
        // are reset before it.
        for (const std::string& name : Names()) {
            const std::wstring file = Utf16(path_ + "\\" + name);
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(file.c_str());
        }
        RemoveDirectoryW(Utf16(path_).c_str());
    }

    // Gives back the full path in UTF-8, as the conversion takes it. Writing a name again replaces
    // its bytes, which the test of a file changed meanwhile relies on.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string file = path_ + "\\" + name;
        win_files::WriteAll(file, bytes);
        return file;
    }

    static std::string Read(const std::string& file) { return win_files::ReadAll(file); }

    // The names in the folder.
    std::vector<std::string> Names() const { return FolderNames(path_); }

  private:
    static inline int counter_ = 0;
    std::string path_;
};

// Converts with the digit and shift that kRewritten was worked out for; a change here needs new
// numbers there.
FileResult Convert(const std::string& path) {
    return ConvertFile(path, "1", Shift());
}

}  // namespace

TEST(WindowsFileLayer, RewritesFilesWithCyrillicNamesAndBlanks) {
    Folder folder;
    const std::string path = folder.Write("План участка 1.TAB", kTab);
    const FileResult result = Convert(path);
    EXPECT_EQ(result.outcome, FileOutcome::Rewritten) << result.reason;
    EXPECT_EQ(result.controlPoints, 2u);
    EXPECT_EQ(Folder::Read(path), kRewritten);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"План участка 1.TAB"});
}

// Every reader and writer of the program's files takes UTF-8 paths to the system as UTF-16, not
// through the C library's narrow calls, which know only the ANSI code page.
TEST(WindowsFileLayer, PointsFilesAndThePreviewTakeCyrillicPaths) {
    Folder folder;
    const std::vector<CommonPoint> points = {{"Пункт 1", 1, 2, 3, 4}, {"B", 5, 6, 7, 8.5}};
    // Written empty only to get its path; WritePointsFile then fills it.
    const std::string pointsPath = folder.Write("Общие точки.txt", "");
    WritePointsFile(pointsPath, points);
    const std::vector<CommonPoint> read = ReadPointsFile(pointsPath);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "Пункт 1");
    // 8.5 has an exact binary form, so comparing without a tolerance holds.
    EXPECT_EQ(read[1].reducedY, 8.5);

    const std::string table = folder.Write("План участка 2.TAB", kTab);
    const PreviewFile file = ReadPreviewFile(table, "1", Shift());
    EXPECT_EQ(file.before.size(), 2u);
    FileStamp stamp;
    EXPECT_EQ(StampOf(table, stamp), 0u);
    EXPECT_TRUE(stamp.regular);
}

TEST(WindowsFileLayer, ReadOnlyAttributeMeansNotWritable) {
    Folder folder;
    const std::string path = folder.Write("read-only.tab", kTab);
    SetFileAttributesW(Utf16(path).c_str(), FILE_ATTRIBUTE_READONLY);
    // The attribute is found before anything is written: the outcome is NotWritable, not
    // WriteFailed, and the file's bytes stay.
    const FileResult result = Convert(path);
    EXPECT_EQ(result.outcome, FileOutcome::NotWritable);
    EXPECT_EQ(result.reason, SystemMessage(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Folder::Read(path), kTab);
    EXPECT_EQ(folder.Names().size(), 1u);
}

TEST(WindowsFileLayer, FileHeldOpenForWritingStopsTheRunWithTheSystemsMessage) {
    Folder folder;
    const std::string first = folder.Write("A.TAB", kTab);
    const std::string held = folder.Write("B.TAB", kTab);
    const std::string third = folder.Write("C.TAB", kTab);
    // Another program writes B.TAB and lets nobody else write it meanwhile.
    HANDLE other = CreateFileW(Utf16(held).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // The held file stands between two free ones, so the checks below cover a file handled before
    // the failure as well as one after it.
    const RunReport report = RunConversion({first, held, third}, "1", Shift());
    ASSERT_TRUE(report.failure);
    EXPECT_EQ(report.failure->Message(),
              "Cannot open file \"" + held + "\". " + SystemMessage(ERROR_SHARING_VIOLATION));
    // The handle does not share deletion, so while it is open Folder's destructor could not delete
    // B.TAB or remove the folder.
    CloseHandle(other);
    // All or nothing: the file before it is not replaced either.
    EXPECT_EQ(Folder::Read(first), kTab);
    EXPECT_EQ(Folder::Read(held), kTab);
    EXPECT_EQ(Folder::Read(third), kTab);
    EXPECT_EQ(folder.Names().size(), 3u);
}

TEST(WindowsFileLayer, FileHeldOpenWithoutSharingItsReplacementIsLeftAsItWas) {
    Folder folder;
    const std::string path = folder.Write("held.TAB", kTab);
    // Another program reads it and allows reading, but neither writing nor replacing.
    HANDLE other = CreateFileW(Utf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // Reading the table works here, since the other handle shares reading. The conversion fails
    // only when the finished text is to take the file's place, so it has a temporary file to clear
    // away.
    const FileResult result = Convert(path);
    CloseHandle(other);
    EXPECT_EQ(result.outcome, FileOutcome::WriteFailed);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(Folder::Read(path), kTab);
    EXPECT_EQ(folder.Names().size(), 1u);  // the temporary file is gone
}

TEST(WindowsFileLayer, SkipsWhatIsNoTableAndLeftoverTemporaries) {
    Folder folder;
    const std::string plan = folder.Write("plan.txt", kTab);
    const std::string leftover = folder.Write(".A.TAB.tabtransform-Ab12Cd", kTab);
    // Each path meets a different rule. The ending alone rules out plan.txt, though it holds a
    // table, and "a.Tab" shows that letter case does not count. The missing path ends in .TAB, so
    // it is skipped for being absent and not for its kind.
    const RunReport report = RunConversion(
        {plan, leftover, folder.Write("a.Tab", kTab), plan + ".missing.TAB"}, "1", Shift());
    ASSERT_EQ(report.files.size(), 4u);
    EXPECT_EQ(report.files[0].skip, SkipReason::OtherKind);
    EXPECT_EQ(report.files[1].skip, SkipReason::Leftover);
    EXPECT_EQ(report.files[2].outcome, FileOutcome::Rewritten);
    EXPECT_EQ(report.files[3].skip, SkipReason::Missing);
    EXPECT_EQ(Folder::Read(leftover), kTab);
}

TEST(WindowsFileLayer, AFileChangedBeforeItsReplacementIsLeftToWhoeverChangedIt) {
    Folder folder;
    const std::string a = folder.Write("a.TAB", kTab);
    const std::string b = folder.Write("b.TAB", kTab);
    RunOptions options;
    // Between the new texts and the replacements, another program rewrites B.
    options.beforeReplacing = [&](const std::vector<Replacement>& files) {
        // The hook gets the replacements of the whole run at once, in the order of the paths,
        // before the first of them is made.
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[1].target, b);
        folder.Write("b.TAB", "edited meanwhile\r\n");
    };
    const RunReport report = RunConversion({a, b}, "1", Shift(), options);
    // A change by another program costs only the file concerned: the run itself has not failed,
    // and a.TAB is still replaced.
    ASSERT_FALSE(report.failure);
    ASSERT_EQ(report.files.size(), 2u);
    EXPECT_EQ(report.files[0].outcome, FileOutcome::Rewritten);
    EXPECT_EQ(report.files[1].outcome, FileOutcome::WriteFailed);
    EXPECT_EQ(report.files[1].reason, "changed by another program meanwhile");
    EXPECT_EQ(Folder::Read(a), kRewritten);
    EXPECT_EQ(Folder::Read(b), "edited meanwhile\r\n");
    EXPECT_EQ(folder.Names().size(), 2u);
}

TEST(WindowsFileLayer, AFileChosenTwiceIsRewrittenFromItsNewText) {
    Folder folder;
    const std::string a = folder.Write("a.TAB", kTab);
    // The second name differs in letter case alone: the same file on Windows.
    const std::string upper = a.substr(0, a.size() - 5) + "A.tab";
    const RunReport report = RunConversion({a, upper}, "1", Shift());
    ASSERT_FALSE(report.failure) << report.failure->what();
    ASSERT_TRUE(report.Complete());
    const std::string twice = Folder::Read(a);
    // Twice the shift: +2000 in X and +4000 in Y.
    EXPECT_NE(twice.find("  (2100,4200) (0,0) Label \"Pt 1\",\r\n"), std::string::npos) << twice;
    EXPECT_EQ(folder.Names().size(), 1u);
}

// The calls of the file layer, one of them failing for the file whose name holds `marked`.
struct Faults {
    // The replaced calls capture nothing, so they find here which file to fail and with what
    // error. There is one set for the whole program: Failing() overwrites it, so only the latest
    // FileOps it gave may be in use.
    static inline std::wstring marked;
    static inline DWORD error = 0;
    static inline HANDLE markedHandle = INVALID_HANDLE_VALUE;

    // The handle of the marked file's temporary file, learnt at its first write.
    static bool Marked(HANDLE file) {
        wchar_t name[MAX_PATH * 2] = {};
        // The temporary file's name contains that of its target, as in .A.TAB.tabtransform-Ab12Cd
        // for A.TAB, so searching for the target's name finds it. Once the handle is known, names
        // are no longer asked for and only handles are compared.
        if (markedHandle == INVALID_HANDLE_VALUE &&
            GetFinalPathNameByHandleW(file, name, MAX_PATH * 2, 0) > 0 &&
            std::wstring(name).find(marked) != std::wstring::npos)
            markedHandle = file;
        return file == markedHandle;
    }

    // Starts from the system's calls and replaces those needed for the fault named by `call`:
    // write, flush, mark, unmark or rename. Any other word leaves the system's calls as they are,
    // and nothing fails.
    static FileOps Failing(const char* call, const std::wstring& name, DWORD why) {
        marked = name;
        error = why;
        // Windows may give a closed handle's value to another file, so a handle kept from an
        // earlier run could make the wrong file fail.
        markedHandle = INVALID_HANDLE_VALUE;
        FileOps ops = SystemFileOps();
        const std::string which = call;
        if (which == "write") {
            ops.write = [](void* file, const void* buffer, unsigned long size,
                           unsigned long* written) -> int {
                // Fails as a Windows call does: zero is returned and the reason is left for
                // GetLastError, where the file layer picks it up for its message.
                if (Marked(file))
                    return SetLastError(error), 0;
                return SystemFileOps().write(file, buffer, size, written);
            };
        }
        if (which == "flush") {
            // This write fails for no file. It is replaced only so that Marked() learns the
            // handle, because the flush below compares handles and looks up no name.
            ops.write = [](void* file, const void* buffer, unsigned long size,
                           unsigned long* written) -> int {
                Marked(file);
                return SystemFileOps().write(file, buffer, size, written);
            };
            ops.flush = [](void* file) -> int {
                if (file == markedHandle)
                    return SetLastError(error), 0;
                return SystemFileOps().flush(file);
            };
        }
        if (which == "mark") {  // the deletion mark given when the file is made
            ops.setInformation = [](void* file, int kind, void* information,
                                    unsigned long size) -> int {
                // What `information` points to depends on `kind`, so the kind is tested before the
                // structure is read.
                if (kind == FileDispositionInfo &&
                    static_cast<FILE_DISPOSITION_INFO*>(information)->DeleteFile && Marked(file))
                    return SetLastError(error), 0;
                return SystemFileOps().setInformation(file, kind, information, size);
            };
        }
        if (which == "unmark") {  // the mark taken back just before the rename
            ops.setInformation = [](void* file, int kind, void* information,
                                    unsigned long size) -> int {
                // Only taking the mark back fails, with DeleteFile false. Setting it earlier goes
                // through to the system, so the temporary file is complete and still marked for
                // deletion when the fault comes.
                if (kind == FileDispositionInfo &&
                    !static_cast<FILE_DISPOSITION_INFO*>(information)->DeleteFile && Marked(file))
                    return SetLastError(error), 0;
                return SystemFileOps().setInformation(file, kind, information, size);
            };
        }
        if (which == "rename") {
            ops.setInformation = [](void* file, int kind, void* information,
                                    unsigned long size) -> int {
                // Here the file is known by the new name it is about to get, not by its handle.
                // FileNameLength counts bytes, so it is divided by the size of a character:
                // "b.TAB" takes 10 bytes and gives 5 characters.
                const auto* rename = static_cast<const FILE_RENAME_INFO*>(information);
                if (kind == FileRenameInfo &&
                    std::wstring(rename->FileName, rename->FileNameLength / sizeof(wchar_t))
                            .find(marked) != std::wstring::npos)
                    return SetLastError(error), 0;
                return SystemFileOps().setInformation(file, kind, information, size);
            };
        }
        return ops;
    }
};

namespace {

// Tables a, b and c in `folder`, converted with `call` failing with `error` for b; `paths` gets
// their paths.
RunReport RunWithFaultForB(const Folder& folder, const char* call, DWORD error,
                           std::vector<std::string>& paths) {
    // The faulty file is the middle one, so the callers see what becomes of a file before it and
    // of one after it.
    paths = {folder.Write("a.TAB", kTab), folder.Write("b.TAB", kTab), folder.Write("c.TAB", kTab)};
    const FileOps ops = Faults::Failing(call, L"b.TAB", error);
    return RunConversion(paths, "1", Shift(), nullptr, ops);
}

}  // namespace

// Marking, writing and flushing all come before the first replacement, so a fault in any of them
// fails the whole run. Even a.TAB, which comes before the faulty file, keeps its old text.
TEST(WindowsFileLayer, FaultsBeforeTheReplacementsChangeNoFile) {
    for (const auto& [call, error] : {std::pair<const char*, DWORD>{"mark", ERROR_ACCESS_DENIED},
                                      std::pair<const char*, DWORD>{"write", ERROR_DISK_FULL},
                                      std::pair<const char*, DWORD>{"flush", ERROR_WRITE_FAULT}}) {
        Folder folder;
        std::vector<std::string> paths;
        const RunReport report = RunWithFaultForB(folder, call, error, paths);
        const std::string& b = paths[1];
        ASSERT_TRUE(report.failure) << call;
        EXPECT_EQ(report.failure->Message(),
                  "Cannot write file \"" + b + "\". " + SystemMessage(error))
            << call;
        for (const std::string& path : paths)
            EXPECT_EQ(Folder::Read(path), kTab) << call << ": " << path;
        // Three names are the three tables: the temporary files made before the fault are gone
        // too.
        EXPECT_EQ(folder.Names().size(), 3u) << call << " left a temporary file";
    }
}

// Once replacements have begun, a fault no longer stops the run: b.TAB keeps its old text and is
// reported, while a.TAB and c.TAB get their new ones. Compare the test above, where the same three
// files all stay as they were.
TEST(WindowsFileLayer, AFailedReplacementConcernsThatFileAlone) {
    for (const auto& [call, error] :
         {std::pair<const char*, DWORD>{"unmark", ERROR_ACCESS_DENIED},
          std::pair<const char*, DWORD>{"rename", ERROR_SHARING_VIOLATION}}) {
        Folder folder;
        std::vector<std::string> paths;
        const RunReport report = RunWithFaultForB(folder, call, error, paths);
        ASSERT_FALSE(report.failure) << call << ": " << report.failure->what();
        ASSERT_EQ(report.files.size(), 3u);
        EXPECT_EQ(report.files[0].outcome, FileOutcome::Rewritten) << call;
        EXPECT_EQ(report.files[1].outcome, FileOutcome::WriteFailed) << call;
        // The reason of one file is the system's message alone, whereas the message of a failed
        // run also names the file.
        EXPECT_EQ(report.files[1].reason, SystemMessage(error)) << call;
        EXPECT_EQ(report.files[2].outcome, FileOutcome::Rewritten) << call;
        EXPECT_EQ(Folder::Read(paths[0]), kRewritten) << call;
        EXPECT_EQ(Folder::Read(paths[1]), kTab) << call;
        EXPECT_EQ(Folder::Read(paths[2]), kRewritten) << call;
        EXPECT_EQ(folder.Names().size(), 3u) << call << " left a temporary file";
    }
}

TEST(WindowsText, Utf8AndUtf16RoundTrip) {
    // The names hold Cyrillic letters, a character that takes two UTF-16 units, and half of such a
    // pair on its own. Windows allows that last kind in file names, so it must come back unchanged
    // and not as a replacement character.
    for (const std::wstring& name :
         {std::wstring(L"C:\\Карты\\План 1.TAB"), std::wstring(L"\U0001F5FA map.tab"),
          std::wstring(1, static_cast<wchar_t>(0xd800)) + L"lone.tab"}) {
        EXPECT_EQ(Utf16(Utf8(name)), name);
    }
    // A round trip would also pass with some other reversible encoding, so the bytes are checked
    // as well: five letters of two bytes each, the first, U+0412, being d0 92.
    EXPECT_EQ(Utf8(L"Выход"), "\xd0\x92\xd1\x8b\xd1\x85\xd0\xbe\xd0\xb4");
}

// The folder the program's own file is in, as UTF-8, whatever the current folder: a copy of the
// printing program in a folder with a Cyrillic name and a blank, started from C:\ (as the data
// shipped beside the programs is found wherever they were installed).
TEST(WindowsProgramFolder, IsTheFolderOfTheProgramsOwnFileInUtf8) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring print = self;
    print.resize(print.find_last_of(L'\\') + 1);
    print += L"program_folder_print.exe";  // built beside the tests
    Folder folder;
    const std::string bytes = Folder::Read(Utf8(print));
    ASSERT_FALSE(bytes.empty()) << Utf8(print);
    const std::string copy = folder.Write("print.exe", bytes);
    const std::wstring out = Utf16(folder.Write("out.txt", ""));
    // The child can write to the file only if the handle is inheritable, set by TRUE here, and
    // CreateProcessW is told to pass such handles on, set by its own TRUE below.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE o = CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           0, nullptr);
    ASSERT_NE(o, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = o;
    startup.hStdError = o;
    PROCESS_INFORMATION process{};
    // The quotes keep the path whole in spite of the blank in the folder's name. CreateProcessW
    // may write into the command line it is given, so it gets a string of its own and not a
    // constant.
    std::wstring command = L"\"" + Utf16(copy) + L"\"";
    // Started in C:\, a program that took the current folder for its own would print the wrong
    // path.
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                        DETACHED_PROCESS, nullptr, L"C:\\", &startup, &process);
    // The child has its own copy of the handle. This one is closed before the assertion, so that a
    // failed start does not leave out.txt open when Folder clears up.
    CloseHandle(o);
    ASSERT_TRUE(started) << SystemMessage(GetLastError());
    WaitForSingleObject(process.hProcess, INFINITE);
    // Starts as a failure, so an exit code that could not be read does not pass for success.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(code, 0u);
    const std::string printed = Folder::Read(Utf8(out));
    // Cuts the line end off what was printed. If nothing was printed, the search gives npos,
    // adding 1 makes it 0, and the empty text fails the comparison. The folder is expected without
    // a closing backslash.
    EXPECT_EQ(printed.substr(0, printed.find_last_not_of("\r\n") + 1),
              copy.substr(0, copy.find_last_of('\\')));
}
