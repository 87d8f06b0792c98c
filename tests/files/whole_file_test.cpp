// A whole file put in place of another (files/whole_file.h), as the points files are written: a
// failure at any step leaves the old file byte for byte and nothing beside it; success keeps the
// file's permission bits, and a symbolic link stays a link.
#include "files/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "temp_dir.h"

using namespace tabtransform;
namespace fs = std::filesystem;

namespace {

// The call that fails, with EIO, every time it is made; "" for none. `named` makes the file
// system refuse unnamed files, so that the temporary file has a name from the start.
struct Failing {
    const char* call = "";
    bool named = false;
} g_failing;

bool Fails(const char* call) {
    return std::strcmp(g_failing.call, call) == 0;
}

// The seam is a table of plain functions, so they find the failure here.
FileOps FailingOps() {
    FileOps ops = SystemFileOps();
    ops.open = [](const char* path, int flags, mode_t mode) {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            if (g_failing.named)
                return errno = EOPNOTSUPP, -1;
            if (Fails("open"))
                return errno = EIO, -1;
        }
        return SystemFileOps().open(path, flags, mode);
    };
    ops.mkstemp = [](char* pattern) {
        return Fails("mkstemp") ? (errno = EIO, -1) : SystemFileOps().mkstemp(pattern);
    };
    ops.write = [](int fd, const void* buffer, std::size_t size) -> ssize_t {
        return Fails("write") ? (errno = EIO, -1) : ::write(fd, buffer, size);
    };
    ops.fchmod = [](int fd, mode_t mode) {
        return Fails("fchmod") ? (errno = EIO, -1) : ::fchmod(fd, mode);
    };
    ops.close = [](int fd) {
        const int result = ::close(fd);
        // As with a delayed write error: the descriptor is gone all the same.
        return Fails("close") ? (errno = EIO, -1) : result;
    };
    ops.fsync = [](int fd) { return Fails("fsync") ? (errno = EIO, -1) : ::fsync(fd); };
    ops.stat = [](const char* path, struct stat* info) {
        return Fails("stat") ? (errno = EIO, -1) : ::stat(path, info);
    };
    ops.linkat = [](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
        return Fails("linkat") ? (errno = EIO, -1) : ::linkat(fromFolder, from, toFolder, to, flags);
    };
    ops.rename = [](const char* from, const char* to) {
        return Fails("rename") ? (errno = EIO, -1) : ::rename(from, to);
    };
    return ops;
}

// Old points with bare CRs, a zero byte and no last line break: nothing of them may change.
const std::string kOld = std::string("# NAME X Y X' Y'\r\nA\t1\t2\t3\t4\rB\t5\t6\t7\t8") + '\0' + '\xff';
const std::string kNew = "# NAME X Y X' Y'\nA\t10\t20\t30\t40\n";

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

}  // namespace

TEST(ReplaceWholeFile, AFailureAtAnyStepLeavesTheOldFileAndNothingBesideIt) {
    const struct {
        const char* call;
        bool named;
    } cases[] = {
        {"open", false},   {"write", false}, {"fchmod", false}, {"fsync", false},
        {"linkat", false}, {"rename", false}, {"mkstemp", true}, {"write", true},
        {"fchmod", true},  {"close", true},   {"fsync", true},   {"rename", true},
        // A file that cannot be looked at is not taken for a missing one and made anew.
        {"stat", false},
    };
    const FileOps ops = FailingOps();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + (c.named ? ", named temporary file" : ""));
        TempDir dir;
        const std::string path = dir.Write("points.txt", kOld);
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        g_failing = {c.call, c.named};
        EXPECT_EQ(ReplaceWholeFile(path, kNew, ops), EIO);
        g_failing = {};
        EXPECT_EQ(TempDir::Read(path), kOld);
        EXPECT_EQ(ModeOf(path), 0640u);
        EXPECT_EQ(dir.CountEntries(), 1u) << "a temporary file is left beside the file";
    }
}

TEST(ReplaceWholeFile, ANewTextKeepsTheFilesModeAndALinkStaysALink) {
    const FileOps ops = FailingOps();
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
        g_failing = {"", named};
        TempDir dir;
        const std::string path = dir.Write("points.txt", kOld);
        ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
        EXPECT_EQ(ReplaceWholeFile(path, kNew, ops), 0);
        EXPECT_EQ(TempDir::Read(path), kNew);
        EXPECT_EQ(ModeOf(path), 0604u);
        EXPECT_EQ(dir.CountEntries(), 1u);

        // A new file is the user's alone.
        const std::string fresh = (dir.Path() / "new.txt").string();
        EXPECT_EQ(ReplaceWholeFile(fresh, kNew, ops), 0);
        EXPECT_EQ(TempDir::Read(fresh), kNew);
        EXPECT_EQ(ModeOf(fresh), 0600u);

        // A link in another folder: the file it ends at gets the text, in its own folder.
        TempDir links;
        const fs::path link = links.Path() / "points-link.txt";
        fs::create_symlink(path, link);
        EXPECT_EQ(ReplaceWholeFile(link.string(), kOld, ops), 0);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
        std::error_code error;
        EXPECT_EQ(fs::read_symlink(link, error), fs::path(path));
        EXPECT_EQ(TempDir::Read(path), kOld);
        EXPECT_EQ(ModeOf(path), 0604u);
        EXPECT_EQ(links.CountEntries(), 1u);
        EXPECT_EQ(dir.CountEntries(), 2u);

        // A failure through the link leaves the link and the file it ends at.
        g_failing = {"rename", named};
        EXPECT_EQ(ReplaceWholeFile(link.string(), kNew, ops), EIO);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
        EXPECT_EQ(TempDir::Read(path), kOld);
        EXPECT_EQ(links.CountEntries(), 1u);
        EXPECT_EQ(dir.CountEntries(), 2u);
        g_failing = {};
    }
}
