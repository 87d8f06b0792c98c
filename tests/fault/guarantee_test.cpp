// What a rewritten file keeps of the old one and what it does not, and when it is on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "run/conversion_run.h"
#include "other_user.h"
#include "running_program.h"
#include "sample.h"
#include "temp_dir.h"

using namespace tabtransform;
namespace fs = std::filesystem;

namespace {

FileResult Convert(const std::string& path) {
    return ConvertFile(path, sample::kDigits, sample::Parameters());
}

struct stat StatOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// `count` sample tables a0.tab, a1.tab, ... in `dir`.
std::vector<std::string> Tables(const TempDir& dir, std::size_t count) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i)
        paths.push_back(dir.Write("a" + std::to_string(i) + ".tab", sample::kTab));
    return paths;
}

}  // namespace

TEST(Guarantee, PermissionBitsAndOwnerAreKept) {
    // A folder with the set-group-ID bit hands its group to every new file in it, the new text's
    // temporary file included.
    const struct {
        mode_t mode;
        uid_t owner;
        gid_t group;
        gid_t folderGroup = 0;
        bool setGroupFolder = false;
    } cases[] = {
        {0600, 0, 0},
        {0640, 1234, 5678},
        {0664, 65534, 65534},
        {0755, 0, 100},
        {02775, 1000, 1000},
        {04755, 0, 0},
        {01666, 4321, 4321},
        {0200, 0, 0},
        {0644, 0, 0, 100, true},
        {0644, 0, 100, 100, true},
        {0644, 0, 0, 100, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        ASSERT_EQ(::chown(dir.Path().c_str(), 0, c.folderGroup), 0);
        if (c.setGroupFolder) {
            ASSERT_EQ(::chmod(dir.Path().c_str(), 02700), 0);
        }
        const std::string path = dir.Write("a.tab", sample::kTab);
        ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(Convert(path).outcome, FileOutcome::Rewritten) << std::oct << c.mode;
        const struct stat after = StatOf(path);
        EXPECT_EQ(after.st_mode & 07777, c.mode) << std::oct << c.mode;
        EXPECT_EQ(after.st_uid, c.owner) << std::oct << c.mode;
        EXPECT_EQ(after.st_gid, c.group) << std::oct << c.mode;
        EXPECT_EQ(TempDir::Read(path), sample::Rewritten(sample::kTab));
    }
}

TEST(Guarantee, AnOwnerTheUserMayNotGiveAwayBecomesTheUser) {
    // nobody may write root's group-writable file, but may not hand the new one to root.
    const struct passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    const std::string path = dir.Write("a.tab", sample::kTab);
    ASSERT_EQ(::chown(path.c_str(), 0, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    // The undo journal goes where nobody may write too.
    const NobodysCopy cli(CLI_BINARY);
    const Ended ended =
        RunProgram(cli.Command({"--to-station", "1,1", path}, dir.Path().string()));
    EXPECT_TRUE(ended.Exited(0));
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_uid, nobody->pw_uid);
    EXPECT_EQ(after.st_gid, nobody->pw_gid);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_NE(TempDir::Read(path), sample::kTab);
}

TEST(Guarantee, AHardLinkedFileGetsANewInodeAndTheOtherNamesKeepTheOldText) {
    TempDir dir;
    const std::string path = dir.Write("a.tab", sample::kTab);
    const std::string other = (dir.Path() / "same-file.tab").string();
    fs::create_hard_link(path, other);
    const ino_t before = StatOf(path).st_ino;
    EXPECT_EQ(Convert(path).outcome, FileOutcome::Rewritten);
    EXPECT_NE(StatOf(path).st_ino, before);
    EXPECT_EQ(StatOf(other).st_ino, before);
    EXPECT_EQ(StatOf(path).st_nlink, 1u);
    EXPECT_EQ(StatOf(other).st_nlink, 1u);
    EXPECT_EQ(TempDir::Read(path), sample::Rewritten(sample::kTab));
    EXPECT_EQ(TempDir::Read(other), sample::kTab);
}

TEST(Guarantee, LinksStayLinksAndTheFileTheyEndAtIsRewrittenInItsOwnFolder) {
    // A chain of two links through three folders.
    TempDir dir;
    for (const char* folder : {"maps", "links", "data"})
        fs::create_directory(dir.Path() / folder);
    const std::string real = dir.Write("data/real.tab", sample::kTab);
    fs::create_symlink("../data/real.tab", dir.Path() / "links/middle.tab");
    fs::create_symlink("../links/middle.tab", dir.Path() / "maps/first.TAB");
    EXPECT_EQ(Convert((dir.Path() / "maps/first.TAB").string()).outcome, FileOutcome::Rewritten);
    EXPECT_EQ(fs::read_symlink(dir.Path() / "maps/first.TAB"), "../links/middle.tab");
    EXPECT_EQ(fs::read_symlink(dir.Path() / "links/middle.tab"), "../data/real.tab");
    EXPECT_EQ(TempDir::Read(real), sample::Rewritten(sample::kTab));
    for (const char* folder : {"maps", "links", "data"}) {
        EXPECT_EQ(
            std::distance(fs::directory_iterator(dir.Path() / folder), fs::directory_iterator()), 1)
            << folder;
    }
}

TEST(Guarantee, TimestampsExtendedAttributesAndAclsAreNotKept) {
    TempDir dir;
    const std::string path = dir.Write("a.tab", sample::kTab);
    const struct timespec old[2] = {{978307200, 0}, {978307200, 0}};  // 2001-01-01
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    // An access list granting nobody reading: the user, group and other entries of 0644, a named
    // user and the mask, in the kernel's layout.
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    const std::uint32_t version = 2;
    const Entry entries[] = {
        {0x01, 6, ~0u}, {0x02, 4, 65534}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 4, ~0u}};
    std::string acl(reinterpret_cast<const char*>(&version), sizeof version);
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    const bool haveXattr = ::setxattr(path.c_str(), "user.origin", "survey", 6, 0) == 0;
    const bool haveAcl =
        ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;

    EXPECT_EQ(Convert(path).outcome, FileOutcome::Rewritten);
    EXPECT_GT(StatOf(path).st_mtim.tv_sec, old[1].tv_sec);
    if (haveXattr) {
        EXPECT_EQ(::getxattr(path.c_str(), "user.origin", nullptr, 0), -1);
        EXPECT_EQ(errno, ENODATA);
    }
    if (haveAcl) {
        EXPECT_EQ(::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0), -1);
        EXPECT_EQ(errno, ENODATA);
    }
    if (!haveXattr || !haveAcl)
        GTEST_SKIP() << "the file system here takes no extended attributes or no access lists";
}

namespace {

// The calls of one rewrite that matter for what reaches the disk, in order. The files are opened
// on a thread of their own, so the record is kept under a lock.
std::mutex g_traceMutex;
std::vector<std::string> g_trace;
std::set<int> g_temporaries;
int g_folder = -1;

void Trace(const char* step) {
    const std::lock_guard<std::mutex> lock(g_traceMutex);
    g_trace.push_back(step);
}

struct Tracer : RunObserver {
    void FileFinished(const FileResult&) override { Trace("reported"); }
};

}  // namespace

TEST(Guarantee, TheNewTextIsOnDiskBeforeItReplacesTheOldAndTheReplacementBeforeTheReport) {
    // A few files are flushed one by one, many with one flush of their file system: both roads.
    for (const std::size_t files : {1u, 40u}) {
        TempDir dir;
        const std::vector<std::string> paths = Tables(dir, files);
        FileOps ops = SystemFileOps();
        ops.open = [](const char* name, int flags, mode_t mode) {
            const int fd = SystemFileOps().open(name, flags, mode);
            const std::lock_guard<std::mutex> lock(g_traceMutex);
            if ((flags & O_TMPFILE) == O_TMPFILE) {
                g_temporaries.insert(fd);
                g_trace.push_back("create");
            } else if (flags & O_DIRECTORY) {
                g_folder = fd;
                g_trace.push_back("open folder");
            }
            return fd;
        };
        ops.write = [](int fd, const void* bytes, std::size_t size) {
            {
                const std::lock_guard<std::mutex> lock(g_traceMutex);
                if (g_temporaries.count(fd) != 0 && (g_trace.empty() || g_trace.back() != "write"))
                    g_trace.push_back("write");
            }
            return ::write(fd, bytes, size);
        };
        ops.fsync = [](int fd) {
            Trace(fd == g_folder ? "fsync folder" : "fsync file");
            return ::fsync(fd);
        };
        ops.syncfs = [](int fd) {
            Trace(fd == g_folder ? "syncfs" : "?");
            return ::syncfs(fd);
        };
        ops.close = [](int fd) {
            {
                const std::lock_guard<std::mutex> lock(g_traceMutex);
                if (fd == g_folder)
                    g_folder = -1;
                else
                    g_trace.push_back(g_temporaries.erase(fd) != 0 ? "close new" : "close old");
            }
            return ::close(fd);
        };
        ops.linkat = [](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
            // The link that names the file; a way the kernel refuses first is not a step.
            const int linked = ::linkat(fromFolder, from, toFolder, to, flags);
            if (linked == 0)
                Trace("link");
            return linked;
        };
        ops.rename = [](const char* from, const char* to) {
            Trace("rename");
            return ::rename(from, to);
        };
        g_trace.clear();
        g_temporaries.clear();
        g_folder = -1;
        Tracer tracer;
        const RunReport report = RunConversion(paths, "0", sample::Parameters(), &tracer, ops);
        EXPECT_EQ(report.Rewritten(), files);

        // Each new text goes into a temporary file made before it, and every one is made before
        // the flushes.
        std::size_t created = 0;
        std::size_t written = 0;
        std::size_t sourcesClosed = 0;
        std::vector<std::string> steps;
        for (const std::string& step : g_trace) {
            // A source is closed after its rewrite, and once more, on a thread of its own, after
            // its replacement (it is held open until then): neither touches the new texts.
            if (step == "close old") {
                ++sourcesClosed;
                continue;
            }
            if (step == "create") {
                ++created;
                EXPECT_TRUE(std::find(steps.begin(), steps.end(), "fsync file") == steps.end() &&
                            std::find(steps.begin(), steps.end(), "syncfs") == steps.end());
                continue;
            }
            if (step == "write") {
                EXPECT_LE(++written, created);
            }
            steps.push_back(step);
        }
        EXPECT_EQ(created, files);
        EXPECT_EQ(sourcesClosed, 2 * files);
        // Per file: its new text written; then the flushes; then per file a link, a rename and
        // the closing of its temporary file; then the folder; then the reports.
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < files; ++i)
            expected.push_back("write");
        if (files == 1)
            expected.push_back("fsync file");
        else
            expected.insert(expected.end(), {"open folder", "syncfs"});
        for (std::size_t i = 0; i < files; ++i)
            expected.insert(expected.end(), {"link", "rename", "close new"});
        expected.insert(expected.end(), {"open folder", "fsync folder"});
        expected.insert(expected.end(), files, "reported");
        EXPECT_EQ(steps, expected) << files << " files";
        EXPECT_EQ(dir.CountEntries(), files);
    }
}

namespace {

std::mutex g_openMutex;
std::set<int> g_openSources;
std::size_t g_mostOpenAhead = 0;     // sources open at once before the first replacement
std::size_t g_mostOpenReplaced = 0;  // after it: the replaced files held until closed
bool g_replacing = false;

}  // namespace

TEST(Guarantee, ALongRunHoldsOnlyAFewFilesOpenAtOnce) {
    // The files are opened one at a time for their rewrite, and the replaced ones are closed on
    // threads of their own; a long run must not take a descriptor for every chosen file at once.
    constexpr std::size_t kFiles = 700;
    TempDir dir;
    const std::vector<std::string> paths = Tables(dir, kFiles);
    FileOps ops = SystemFileOps();
    ops.open = [](const char* name, int flags, mode_t mode) {
        const int fd = SystemFileOps().open(name, flags, mode);
        if (fd >= 0 && (flags & O_TMPFILE) != O_TMPFILE && (flags & O_DIRECTORY) == 0) {
            const std::lock_guard<std::mutex> lock(g_openMutex);
            g_openSources.insert(fd);
            std::size_t& most = g_replacing ? g_mostOpenReplaced : g_mostOpenAhead;
            most = std::max(most, g_openSources.size());
        }
        return fd;
    };
    ops.close = [](int fd) {
        {
            const std::lock_guard<std::mutex> lock(g_openMutex);
            g_openSources.erase(fd);
        }
        return ::close(fd);
    };
    ops.linkat = [](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
        {
            const std::lock_guard<std::mutex> lock(g_openMutex);
            g_replacing = true;
        }
        return ::linkat(fromFolder, from, toFolder, to, flags);
    };
    g_openSources.clear();
    g_mostOpenAhead = g_mostOpenReplaced = 0;
    g_replacing = false;
    const RunReport report = RunConversion(paths, "0", sample::Parameters(), nullptr, ops);
    EXPECT_EQ(report.Rewritten(), kFiles);
    EXPECT_EQ(g_mostOpenAhead, 1u) << "open at once before the first replacement";
    EXPECT_GE(g_mostOpenReplaced, 1u);
    EXPECT_LE(g_mostOpenReplaced, 270u) << "held until closed, of " << kFiles << " files";
    EXPECT_TRUE(g_openSources.empty()) << "every file is closed again";
}
