// Faults in the calls a run makes to read and write, in one table: which call fails and how,
// each hitting the second of the run's files (the victim), and what the run must report and
// leave. Before the first replacement a fault stops the run and every file stays as it was; at
// the replacement it concerns that file only, which stays as it was (or as another program left
// it), is reported for its path, and the run goes on; a fault the run has a way around leaves
// every file rewritten.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "run/conversion_run.h"
#include "sample.h"
#include "temp_dir.h"

using namespace tabtransform;
namespace fs = std::filesystem;

namespace {

// What another program does to the file while it is being rewritten, just before the new text is
// flushed.
enum class Meddle { None, Replace, Delete, Append, RewriteInPlace };

// How the run ends.
enum class End {
    StopsWriting,  // before any replacement: "Cannot write file" the victim, every file as it was
    StopsReading,  // before any replacement: "Cannot open file" the victim, every file as it was
    HitsVictim,    // the victim is left as it was (or as the other program left it), reported
                   // with `reason`; every other file is rewritten
    Rewritten,     // the run finds its way around the fault: every file is rewritten
};

// One case. The seam is a table of plain functions, so they find the fault here.
struct Fault {
    // The calls that fail, joined by " and " ("" for none): the victim's own calls, but for
    // syncfs, which fails for every file system. "temporary" is the open of an unnamed temporary
    // file, "short write" a file system that is filling up, "fstat" a victim that is another file
    // when it is looked at again before its rename.
    const char* call;
    int error = 0;
    Meddle meddle = Meddle::None;
    End end = End::HitsVictim;
    const char* reason = "";  // the system's words the report gives for the victim
    std::size_t files = 3;    // in the run; more than 32 on one file system are flushed by syncfs
};

struct Armed {
    Fault fault{""};
    std::string victim;       // path of the file that the fault hits
    int victimIn = -1;        // its descriptor for reading
    int victimOut = -1;       // the descriptor of its temporary file
    bool victimRead = false;  // the next temporary file is the victim's
    std::size_t written;      // bytes written to the temporary file so far
    int victimLooks = 0;      // fstat calls on the victim's descriptors so far
} g_armed;
// The seam's calls come from the run's thread and, for the old files it closes, from its closing
// threads: each takes this while it looks at g_armed.
std::mutex g_armedMutex;

bool Hits(const char* call) {
    const std::string_view calls = g_armed.fault.call;
    const std::string_view wanted = call;
    for (std::size_t from = 0; from <= calls.size();) {
        const std::size_t to = std::min(calls.find(" and ", from), calls.size());
        if (calls.substr(from, to - from) == wanted)
            return true;
        from = to + 5;
    }
    return false;
}

bool IsVictimTemporary(const char* path) {
    const std::string base = fs::path(g_armed.victim).filename().string();
    return std::string(path).find("/." + base + ".tabtransform-") != std::string::npos;
}

void MeddleWithVictim() {
    const std::string& victim = g_armed.victim;
    switch (g_armed.fault.meddle) {
        case Meddle::None:
            break;
        case Meddle::Replace: {
            std::ofstream(victim + ".new", std::ios::binary) << "another program's text\n";
            fs::rename(victim + ".new", victim);
            break;
        }
        case Meddle::Delete:
            fs::remove(victim);
            break;
        case Meddle::Append:
            std::ofstream(victim, std::ios::binary | std::ios::app) << "  (1,2) (3,4) added\n";
            break;
        case Meddle::RewriteInPlace: {
            // Same size, same inode: only the modification time tells.
            const int fd = ::open(victim.c_str(), O_WRONLY);
            (void)!::pwrite(fd, "#", 1, 0);
            ::close(fd);
            break;
        }
    }
}

FileOps ArmedOps() {
    FileOps ops = SystemFileOps();
    ops.open = [](const char* path, int flags, mode_t mode) {
        const std::lock_guard<std::mutex> lock(g_armedMutex);
        const bool temporary = (flags & O_TMPFILE) == O_TMPFILE;
        if (temporary && g_armed.victimRead && Hits("temporary")) {
            g_armed.victimRead = false;  // its named temporary file comes through mkstemp
            return errno = g_armed.fault.error, -1;
        }
        if (!temporary && path == g_armed.victim && Hits("open"))
            return errno = g_armed.fault.error, -1;
        const int fd = SystemFileOps().open(path, flags, mode);
        if (fd >= 0 && path == g_armed.victim) {
            g_armed.victimIn = fd;
            g_armed.victimRead = true;
        } else if (temporary && g_armed.victimRead) {
            g_armed.victimOut = fd;
            g_armed.written = 0;
            g_armed.victimRead = false;
        }
        return fd;
    };
    ops.read = [](int fd, void* buffer, std::size_t size) -> ssize_t {
        const std::lock_guard<std::mutex> lock(g_armedMutex);
        if (fd == g_armed.victimIn && Hits("read"))
            return errno = g_armed.fault.error, -1;
        return ::read(fd, buffer, size);
    };
    ops.mkstemp = [](char* pattern) {
        const std::lock_guard<std::mutex> lock(g_armedMutex);
        if (IsVictimTemporary(pattern) && Hits("mkstemp"))
            return errno = g_armed.fault.error, -1;
        const int fd = SystemFileOps().mkstemp(pattern);
        if (IsVictimTemporary(pattern)) {
            g_armed.victimOut = fd;
            g_armed.written = 0;
        }
        return fd;
    };
    ops.write = [](int fd, const void* buffer, std::size_t size) -> ssize_t {
        const std::lock_guard<std::mutex> lock(g_armedMutex);
        if (fd != g_armed.victimOut)
            return ::write(fd, buffer, size);
        if (Hits("write"))
            return errno = g_armed.fault.error, -1;
        if (Hits("short write")) {
            // A file system that is filling up: a few bytes at a time, then nothing more.
            if (g_armed.written >= 40)
                return errno = g_armed.fault.error, -1;
            size = std::min<std::size_t>(size, 7);
        }
        const ssize_t done = ::write(fd, buffer, size);
        if (done > 0)
            g_armed.written += static_cast<std::size_t>(done);
        return done;
    };
    ops.fsync = [](int fd) {
        const std::lock_guard<std::mutex> lock(g_armedMutex);
        if (fd == g_armed.victimOut) {
            MeddleWithVictim();
            if (Hits("fsync"))
                return errno = g_armed.fault.error, -1;
        }
        return ::fsync(fd);
    };
    ops.fstat = [](int fd, struct stat* info) {
        const std::lock_guard<std::mutex> lock(g_armedMutex);
        const int result = ::fstat(fd, info);
        // Every look after the one at the file opened for its rewrite sees another file.
        if (result == 0 && fd == g_armed.victimIn && Hits("fstat") && g_armed.victimLooks++ > 0)
            ++info->st_ino;
        return result;
    };
    ops.syncfs = [](int fd) {
        if (Hits("syncfs"))
            return errno = g_armed.fault.error, -1;
        return ::syncfs(fd);
    };
    ops.fchmod = [](int fd, mode_t mode) {
        const std::lock_guard<std::mutex> lock(g_armedMutex);
        if (fd == g_armed.victimOut && Hits("fchmod"))
            return errno = g_armed.fault.error, -1;
        return ::fchmod(fd, mode);
    };
    ops.close = [](int fd) {
        const std::lock_guard<std::mutex> lock(g_armedMutex);
        const int result = ::close(fd);
        // The number may come back for another file.
        if (fd == g_armed.victimIn)
            g_armed.victimIn = -1;
        if (fd == g_armed.victimOut) {
            g_armed.victimOut = -1;
            // As with a delayed write error: the descriptor is gone all the same.
            if (Hits("close"))
                return errno = g_armed.fault.error, -1;
        }
        return result;
    };
    ops.rename = [](const char* from, const char* to) {
        const std::lock_guard<std::mutex> lock(g_armedMutex);
        if (IsVictimTemporary(from) && Hits("rename"))
            return errno = g_armed.fault.error, -1;
        return ::rename(from, to);
    };
    ops.linkat = [](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
        const std::lock_guard<std::mutex> lock(g_armedMutex);
        if (IsVictimTemporary(to) && Hits("linkat"))
            return errno = g_armed.fault.error, -1;
        return ::linkat(fromFolder, from, toFolder, to, flags);
    };
    return ops;
}

class RunFault : public ::testing::TestWithParam<Fault> {
  protected:
    void SetUp() override {
        for (std::size_t i = 0; i < GetParam().files; ++i)
            paths_.push_back(dir_.Write(std::string(1, static_cast<char>('a' + i % 26)) +
                                            std::to_string(i / 26) + ".tab",
                                        sample::kTab));
        g_armed = Armed{};
        g_armed.fault = GetParam();
        g_armed.victim = paths_[1];
        // Older than any change made now, however coarse the clock of the file system.
        fs::last_write_time(paths_[1], fs::last_write_time(paths_[1]) - std::chrono::hours(1));
    }

    TempDir dir_;
    std::vector<std::string> paths_;
};

std::string Text(const std::string& path) {
    return fs::exists(path) ? TempDir::Read(path) : "<missing>";
}

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << '"' << fault.call << "\" " << fault.error << " meddle "
         << static_cast<int>(fault.meddle) << ", " << fault.files << " files";
}

std::string FaultName(const ::testing::TestParamInfo<Fault>& info) {
    static const char* const kMeddles[] = {"", "Replaced", "Deleted", "Appended",
                                           "RewrittenInPlace"};
    std::string name = info.param.meddle != Meddle::None
                           ? kMeddles[static_cast<int>(info.param.meddle)]
                       : info.param.error == 0
                           ? std::string(info.param.call)
                           : std::string(info.param.call) + "_" + strerrorname_np(info.param.error);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

}  // namespace

TEST_P(RunFault, StopsTheRunOrHitsOnlyItsFileOrIsWorkedAround) {
    const Fault& fault = GetParam();
    const RunReport report =
        RunConversion(paths_, sample::kDigits, sample::Parameters(), nullptr, ArmedOps());

    if (fault.end == End::StopsWriting || fault.end == End::StopsReading) {
        ASSERT_TRUE(report.NothingChanged());
        EXPECT_EQ(report.failure->Path(), paths_[1]);
        EXPECT_EQ(report.failure->Message(),
                  (fault.end == End::StopsReading ? "Cannot open file \"" : "Cannot write file \"") +
                      paths_[1] + "\". " + fault.reason);
        EXPECT_TRUE(report.files.empty());
        for (const std::string& path : paths_)
            EXPECT_EQ(Text(path), sample::kTab) << path;
        EXPECT_EQ(dir_.CountEntries(), paths_.size()) << "a temporary file was left behind";
        return;
    }

    ASSERT_FALSE(report.NothingChanged()) << report.failure->what();
    ASSERT_EQ(report.files.size(), paths_.size());
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (i == 1 && fault.end == End::HitsVictim)
            continue;
        EXPECT_EQ(report.files[i].outcome, FileOutcome::Rewritten) << paths_[i];
        EXPECT_EQ(report.files[i].reason, "") << paths_[i];
        EXPECT_EQ(TempDir::Read(paths_[i]), sample::Rewritten(sample::kTab)) << paths_[i];
    }
    EXPECT_EQ(dir_.CountEntries(), paths_.size() - (fault.meddle == Meddle::Delete))
        << "a temporary file was left behind";
    if (fault.end == End::Rewritten)
        return;

    const FileResult& hit = report.files[1];
    EXPECT_EQ(hit.path, paths_[1]);
    EXPECT_EQ(hit.outcome, FileOutcome::WriteFailed);
    EXPECT_EQ(hit.reason, fault.reason);

    // The victim holds what it held before, or what the other program left there.
    const std::string expected = [&]() -> std::string {
        switch (fault.meddle) {
            case Meddle::None:
                return sample::kTab;
            case Meddle::Replace:
                return "another program's text\n";
            case Meddle::Delete:
                return "<missing>";
            case Meddle::Append:
                return sample::kTab + "  (1,2) (3,4) added\n";
            case Meddle::RewriteInPlace: {
                std::string text = sample::kTab;
                text[0] = '#';
                return text;
            }
        }
        return "";
    }();
    EXPECT_EQ(Text(paths_[1]), expected);
}

constexpr const char* kChanged = "changed by another program meanwhile";

INSTANTIATE_TEST_SUITE_P(
    WriteFaults, RunFault,
    ::testing::Values(
        // Before the first replacement: the run stops.
        Fault{"open", EACCES, Meddle::None, End::StopsReading, "Permission denied"},
        Fault{"read", EIO, Meddle::None, End::StopsReading, "Input/output error"},
        Fault{"temporary", EACCES, Meddle::None, End::StopsWriting, "Permission denied"},
        Fault{"write", ENOSPC, Meddle::None, End::StopsWriting, "No space left on device"},
        Fault{"short write", ENOSPC, Meddle::None, End::StopsWriting, "No space left on device"},
        Fault{"write", EDQUOT, Meddle::None, End::StopsWriting, "Disk quota exceeded"},
        Fault{"fchmod", EROFS, Meddle::None, End::StopsWriting, "Read-only file system"},
        Fault{"fchmod", EPERM, Meddle::None, End::StopsWriting, "Operation not permitted"},
        Fault{"fsync", EIO, Meddle::None, End::StopsWriting, "Input/output error"},
        // Many files: the file system cannot be flushed as a whole, and then not the victim.
        Fault{"syncfs and fsync", EIO, Meddle::None, End::StopsWriting, "Input/output error", 40},
        // At the replacement: the victim alone is left.
        Fault{"linkat", ENOSPC, Meddle::None, End::HitsVictim, "No space left on device"},
        Fault{"rename", EBUSY, Meddle::None, End::HitsVictim, "Device or resource busy"},
        Fault{"rename", EXDEV, Meddle::None, End::HitsVictim, "Invalid cross-device link"},
        Fault{"fstat", 0, Meddle::None, End::HitsVictim, kChanged},
        Fault{"", 0, Meddle::Replace, End::HitsVictim, kChanged},
        Fault{"", 0, Meddle::Delete, End::HitsVictim, "No such file or directory"},
        Fault{"", 0, Meddle::Append, End::HitsVictim, kChanged},
        Fault{"", 0, Meddle::RewriteInPlace, End::HitsVictim, kChanged},
        // A way around: named temporary files where there are no unnamed ones; many files
        // flushed one by one where the file system cannot be flushed as a whole.
        Fault{"temporary", EOPNOTSUPP, Meddle::None, End::Rewritten},
        Fault{"syncfs", EIO, Meddle::None, End::Rewritten, "", 40}),
    FaultName);
