// The rewrite of a file in Windows terms, run under Windows (or Wine): UTF-16 names, the
// read-only attribute, files that another program holds open, and the temporary file.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/win32_text.h"
#include "shift_fixture.h"

using namespace tabtransform;

namespace {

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
    Folder() {
        wchar_t base[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, base);
        path_ = Utf8(base) + "Карты tabtransform-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(counter_++);
        CreateDirectoryW(Utf16(path_).c_str(), nullptr);
    }
    ~Folder() {
        for (const std::string& name : Names()) {
            const std::wstring file = Utf16(path_ + "\\" + name);
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(file.c_str());
        }
        RemoveDirectoryW(Utf16(path_).c_str());
    }

    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string file = path_ + "\\" + name;
        HANDLE h = CreateFileW(Utf16(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
        return file;
    }

    static std::string Read(const std::string& file) {
        std::string bytes;
        HANDLE h = CreateFileW(Utf16(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
            bytes.append(buffer, got);
        CloseHandle(h);
        return bytes;
    }

    // The names in the folder.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        HANDLE h = FindFirstFileW(Utf16(path_ + "\\*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                names.push_back(Utf8(name));
        } while (FindNextFileW(h, &found));
        FindClose(h);
        return names;
    }

  private:
    static inline int counter_ = 0;
    std::string path_;
};

FileResult Convert(const std::string& path) {
    return ConvertTabFile(path, "1", Shift());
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

TEST(WindowsFileLayer, ReadOnlyAttributeMeansNotWritable) {
    Folder folder;
    const std::string path = folder.Write("read-only.tab", kTab);
    SetFileAttributesW(Utf16(path).c_str(), FILE_ATTRIBUTE_READONLY);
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
    const RunReport report = RunConversion({first, held, third}, "1", Shift());
    ASSERT_TRUE(report.failure);
    EXPECT_EQ(report.failure->Message(),
              "Cannot open file \"" + held + "\". " + SystemMessage(ERROR_SHARING_VIOLATION));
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
    const RunReport report = RunConversion(
        {plan, leftover, folder.Write("a.Tab", kTab), plan + ".missing.TAB"}, "1", Shift());
    ASSERT_EQ(report.files.size(), 4u);
    EXPECT_EQ(report.files[0].skip, SkipReason::NoTabExtension);
    EXPECT_EQ(report.files[1].skip, SkipReason::Leftover);
    EXPECT_EQ(report.files[2].outcome, FileOutcome::Rewritten);
    EXPECT_EQ(report.files[3].skip, SkipReason::Missing);
    EXPECT_EQ(Folder::Read(leftover), kTab);
}

TEST(WindowsText, Utf8AndUtf16RoundTrip) {
    for (const std::wstring& name :
         {std::wstring(L"C:\\Карты\\План 1.TAB"), std::wstring(L"\U0001F5FA map.tab"),
          std::wstring(1, static_cast<wchar_t>(0xd800)) + L"lone.tab"}) {
        EXPECT_EQ(Utf16(Utf8(name)), name);
    }
    EXPECT_EQ(Utf8(L"Выход"), "\xd0\x92\xd1\x8b\xd1\x85\xd0\xbe\xd0\xb4");
}
