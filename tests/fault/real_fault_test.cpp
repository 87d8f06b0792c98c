// Write faults that the system itself raises, met by the command-line program: a full file system,
// a file size limit, a folder or a file the user may not write. A file or folder that may not be
// written is reported and the run goes on; a write that fails stops the run with every file as
// it was.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "other_user.h"
#include "running_program.h"
#include "sample.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A table of about 40 KB: too large to be written a second time where only 64 KB fit.
std::string LargeTable() {
    std::string text = sample::kTab;
    while (text.size() < 40 * 1024)
        text += "  (400100.25,1200200.75) (0,0) Label \"Pt\",\n";
    return text;
}

// Writes the setting of a test; a file that cannot be written there would leave the test nothing
// to prove, so that throws.
void Put(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out)
        throw std::system_error(EIO, std::generic_category(), "writing " + path);
}

// A memory file system of 64 KB mounted on a folder for as long as this lives.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const fs::path& folder) : folder_(folder) {
        fs::create_directory(folder_);
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k") == 0;
        error_ = errno;
    }
    ~SmallFileSystem() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    std::string Error() const { return std::strerror(error_); }
    bool MakeReadOnly() {
        return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
    }

  private:
    fs::path folder_;
    bool mounted_ = false;
    int error_ = 0;
};

struct CliRun {
    Ended ended;
    std::string output;  // standard output and error
};

// Runs the program, or the command that starts it (`program`), with the sample key on `files`.
CliRun RunCli(const TempDir& dir, const std::vector<std::string>& files,
              const std::vector<std::string>& program = {CLI_BINARY},
              const std::function<void()>& setup = {}) {
    std::vector<std::string> args = program;
    for (const char* arg :
         {"--from-station", sample::kFromStation, "--to-station", sample::kToStation,
          "--rotation", sample::kRotation, "--digits", sample::kDigits})
        args.emplace_back(arg);
    args.insert(args.end(), files.begin(), files.end());
    const std::string output = (dir.Path() / "output").string();
    CliRun run{RunProgram(args, output, 120, setup), ""};
    run.output = TempDir::Read(output);
    return run;
}

std::size_t Entries(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

TEST(RealFault, AFullFileSystem) {
    TempDir dir;
    const fs::path small = dir.Path() / "small";
    SmallFileSystem space(small);
    if (!space.Mounted())
        GTEST_SKIP() << "no file system of 64 KB could be mounted here: " << space.Error();
    const std::string large = (small / "large.tab").string();
    const std::string fits = (small / "fits.tab").string();
    Put(large, LargeTable());
    Put(fits, sample::kTab);

    const CliRun run = RunCli(dir, {fits, large});
    EXPECT_TRUE(run.ended.Exited(1));
    EXPECT_EQ(run.output, "tabtransform-cli: Cannot write file \"" + large +
                              "\". No space left on device (" + large +
                              "). No file was changed.\n");
    EXPECT_EQ(TempDir::Read(large), LargeTable());
    EXPECT_EQ(TempDir::Read(fits), sample::kTab);
    EXPECT_EQ(Entries(small), 2u);

    // With room for each file on its own, the run rewrites both.
    Put(large, sample::kTab);
    EXPECT_TRUE(RunCli(dir, {fits, large}).ended.Exited(0));
    EXPECT_EQ(TempDir::Read(large), sample::Rewritten(sample::kTab));
}

TEST(RealFault, AFileSizeLimit) {
    TempDir dir;
    const std::string large = dir.Write("large.tab", LargeTable());
    const std::string fits = dir.Write("fits.tab", sample::kTab);
    // Beyond the limit a write fails with EFBIG once the signal that would end the program is
    // ignored, as a shell may leave it.
    const CliRun run = RunCli(dir, {large, fits}, {CLI_BINARY}, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_TRUE(run.ended.Exited(1));
    EXPECT_EQ(run.output, "tabtransform-cli: Cannot write file \"" + large +
                              "\". File too large (" + large + "). No file was changed.\n");
    EXPECT_EQ(TempDir::Read(large), LargeTable());
    EXPECT_EQ(TempDir::Read(fits), sample::kTab);
    EXPECT_EQ(dir.CountEntries(), 3u);
}

TEST(RealFault, AFolderOrAFileTheUserMayNotWrite) {
    // Root may write anywhere, so the program runs as nobody.
    const struct passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const fs::path locked = dir.Path() / "locked";  // root's: nobody may not add a file
    const fs::path open = dir.Path() / "open";      // nobody's own
    fs::create_directory(locked);
    fs::create_directory(open);
    ASSERT_EQ(::chown(open.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string inLocked = (locked / "a.tab").string();
    const std::string notOwn = (open / "b.tab").string();
    const std::string own = (open / "c.tab").string();
    const std::string ownReadOnly = (open / "d.tab").string();  // nobody's, the group may write
    for (const std::string& path : {inLocked, notOwn, own, ownReadOnly})
        Put(path, sample::kTab);
    for (const std::string& path : {inLocked, own, ownReadOnly})
        ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    // The owner's own bits decide for the owner, whatever the group's say.
    fs::permissions(ownReadOnly, fs::perms::owner_read | fs::perms::group_read |
                                     fs::perms::group_write | fs::perms::others_read);

    // The undo journal goes where nobody may write.
    TempDir state;
    fs::permissions(state.Path(), fs::perms::all);
    const NobodysCopy cli(CLI_BINARY);
    const CliRun run =
        RunCli(dir, {inLocked, notOwn, own, ownReadOnly}, cli.Command({}, state.Path().string()));
    EXPECT_TRUE(run.ended.Exited(1)) << run.output;
    EXPECT_EQ(run.output, "not writable: " + inLocked + " (Permission denied)\n" +
                              "not writable: " + notOwn + " (Permission denied)\n" +
                              "rewritten: " + own + " (2 control points, 7 lines)\n" +
                              "not writable: " + ownReadOnly + " (Permission denied)\n");
    EXPECT_EQ(TempDir::Read(inLocked), sample::kTab);
    EXPECT_EQ(TempDir::Read(notOwn), sample::kTab);
    EXPECT_EQ(TempDir::Read(own), sample::Rewritten(sample::kTab));
    EXPECT_EQ(TempDir::Read(ownReadOnly), sample::kTab);
    EXPECT_EQ(Entries(locked), 1u);
    EXPECT_EQ(Entries(open), 3u);
}

TEST(RealFault, AReadOnlyFileSystem) {
    TempDir dir;
    const fs::path small = dir.Path() / "small";
    SmallFileSystem space(small);
    if (!space.Mounted())
        GTEST_SKIP() << "no file system could be mounted here: " << space.Error();
    const std::string table = (small / "a.tab").string();
    Put(table, sample::kTab);
    ASSERT_TRUE(space.MakeReadOnly()) << std::strerror(errno);

    const CliRun run = RunCli(dir, {table});
    EXPECT_TRUE(run.ended.Exited(1));
    EXPECT_EQ(run.output, "not writable: " + table + " (Read-only file system)\n");
    EXPECT_EQ(TempDir::Read(table), sample::kTab);
}
