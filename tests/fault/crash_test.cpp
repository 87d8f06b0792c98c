// The command-line program killed at random moments of a run over many files: whatever moment the
// kill hits, every file must be its old text or its new one, byte for byte; a kill leaves at most
// one temporary file behind, and no leftover, of this version or an older one, is taken for a
// table or gets in the way of the next run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "run/conversion_run.h"
#include "running_program.h"
#include "sample.h"
#include "scratch.h"
#include "temp_dir.h"

using namespace tabtransform;
namespace fs = std::filesystem;

namespace {

constexpr int kTrials = FAULT_CRASH_TRIALS;
constexpr std::size_t kSmallFiles = 200;
constexpr std::size_t kBigBytes = 20 << 20;

struct Table {
    std::string path;
    std::string before;  // the text as the user had it
    std::string after;   // the text of a whole run
};

std::string Coordinate(std::mt19937& random, double from, double to, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals,
                  std::uniform_real_distribution<double>(from, to)(random));
    return text;
}

std::string ControlPoint(std::mt19937& random, std::size_t number, const std::string& label) {
    return "  (" + Coordinate(random, 4e5, 5e5, 3) + "," + Coordinate(random, 1.2e6, 1.3e6, 2) +
           ") (" + std::to_string(random() % 8000) + "," + std::to_string(random() % 6000) +
           ") Label \"" + label + " " + std::to_string(number) + "\",";
}

// A few control points, with LF, CR LF or CR as line breaks, and Cyrillic bytes in a label.
std::string SmallTable(std::mt19937& random, std::size_t k) {
    const char* const breaks[] = {"\n", "\r\n", "\r"};
    const std::string br = breaks[k % 3];
    std::string text = "!table" + br + "!version 300" + br + "!charset WindowsCyrillic" + br + br +
                       "Definition Table" + br + "  File \"sheet" + std::to_string(k) + ".tif\"" +
                       br + "  Type \"RASTER\"" + br;
    const std::size_t points = 4 + random() % 5;
    for (std::size_t i = 0; i < points; ++i)
        text += ControlPoint(random, i, i % 2 ? "Pt" : "\xCF\xF3\xED\xEA\xF2") + br;
    return text + "  CoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 300000, -5500000" + br +
           "  Units \"m\"" + br;
}

// Control points with long labels, up to the size asked for.
std::string BigTable(std::mt19937& random, std::size_t bytes) {
    std::string text = "!table\n!version 300\nDefinition Table\n  File \"mosaic.tif\"\n";
    const std::string label(960, 'm');
    for (std::size_t i = 0; text.size() < bytes; ++i)
        text += ControlPoint(random, i, label) + "\n";
    return text + "  Units \"m\"\n";
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

enum class State { Old, New, Neither };

// Which of its two texts a file holds, read piece by piece against both: the large file is looked
// at after every kill.
State StateOf(const Table& table, std::size_t& size) {
    size = 0;
    const int fd = ::open(table.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return State::Neither;
    static char piece[1 << 16];
    bool old = true, now = true;
    for (;;) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        if (got <= 0)
            break;
        const auto n = static_cast<std::size_t>(got);
        old = old && size + n <= table.before.size() &&
              std::memcmp(piece, table.before.data() + size, n) == 0;
        now = now && size + n <= table.after.size() &&
              std::memcmp(piece, table.after.data() + size, n) == 0;
        size += n;
    }
    ::close(fd);
    if (old && size == table.before.size())
        return State::Old;
    if (now && size == table.after.size())
        return State::New;
    return State::Neither;
}

// The table whose temporary file `name` is, if it is one.
const Table* LeftoverOf(const std::string& name, const std::vector<Table>& tables) {
    if (!IsLeftoverTemporary(name))
        return nullptr;
    for (const Table& t : tables) {
        std::string prefix = ".";
        prefix += fs::path(t.path).filename().string();
        prefix += ".tabtransform-";
        if (name.rfind(prefix, 0) == 0)
            return &t;
    }
    return nullptr;
}

}  // namespace

TEST(Crash, EveryFileIsItsOldOrItsNewTextAfterAKill) {
    // A kill does not care about the file system, but flushing to disk does: in memory a whole
    // run is short enough to be killed a few hundred times.
    TempDir dir(ScratchBase());
    std::mt19937 random(20240611);

    // Small tables around one large one, in the order the run takes them.
    std::vector<Table> tables;
    for (std::size_t k = 0; k < kSmallFiles; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "s%03zu.tab", k);
        tables.push_back({(dir.Path() / name).string(), SmallTable(random, k), ""});
        if (k + 1 == kSmallFiles / 2)
            tables.push_back({(dir.Path() / "big.TAB").string(), BigTable(random, kBigBytes), ""});
    }
    std::vector<std::string> args = {CLI_BINARY,        "--from-station",   sample::kFromStation,
                                     "--to-station",    sample::kToStation, "--rotation",
                                     sample::kRotation, "--digits",         sample::kDigits};
    for (Table& t : tables) {
        WriteFile(t.path, t.before);
        args.push_back(t.path);
    }
    // Leftovers of an older version, which named every temporary file from the start.
    std::map<std::string, std::string> leftovers;  // kept for the runs after them
    for (const Table* t : {&tables[0], &tables[kSmallFiles / 2]}) {
        const fs::path path =
            fs::path(t->path).parent_path() /
            ("." + fs::path(t->path).filename().string() + ".tabtransform-0ld5Vn");
        WriteFile(path.string(), t->before.substr(0, t->before.size() / 2));
        leftovers[path.string()] = TempDir::Read(path);
    }

    // Whole runs: the new texts, and how long a run takes. The machine may be busy with other work
    // now and then, and more or less so as the test goes on, so the time is measured again every
    // kRemeasure kills, and the kills go by the median of the last three runs.
    constexpr int kRemeasure = 20;
    std::vector<double> spans;
    const auto wholeRun = [&] {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(RunProgram(args).Exited(0));
        spans.push_back(Seconds(std::chrono::steady_clock::now() - start));
        for (Table& t : tables) {
            t.after = TempDir::Read(t.path);
            ASSERT_NE(t.after, t.before) << t.path;
            WriteFile(t.path, t.before);
        }
    };
    double span = 0;
    const auto measure = [&](int runs) {
        for (int run = 0; run < runs && !HasFailure(); ++run)
            wholeRun();
        span = TypicalSpan(spans);
    };
    measure(3);
    ASSERT_FALSE(HasFailure());

    // One kill at `delay` seconds after the start of a run, and what it left.
    int trials = 0, untouched = 0, partway = 0, finished = 0, mostLeft = 0, leftBehind = 0;
    const auto killAfter = [&](double delay) {
        const std::string when = "trial " + std::to_string(trials++) + ", killed after " +
                                 std::to_string(delay) + " s of " + std::to_string(span) + " s";
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = StartProgram(args);
        std::this_thread::sleep_until(start + std::chrono::duration<double>(delay));
        ::kill(pid, SIGKILL);
        const Ended ended = WaitFor(pid, 600);
        ASSERT_FALSE(ended.timedOut) << when;

        // Old or new, and new only for a leading part of the list: files go in their order.
        std::size_t rewritten = 0;
        bool oldSeen = false;
        for (const Table& t : tables) {
            std::size_t size;
            const State state = StateOf(t, size);
            if (state == State::New) {
                ++rewritten;
                EXPECT_FALSE(oldSeen) << when << ": " << t.path << " rewritten out of order";
            } else if (state == State::Old) {
                oldSeen = true;
            } else {
                ADD_FAILURE() << when << ": " << t.path
                              << " is neither its old nor its new text: " << size << " bytes, old "
                              << t.before.size() << ", new " << t.after.size();
            }
        }
        (rewritten == 0 ? untouched : rewritten == tables.size() ? finished : partway) += 1;

        // Nothing else in the folder but what a kill leaves: the temporary file of one table at
        // most.
        const std::vector<fs::path> entries(fs::directory_iterator(dir.Path()), {});
        int left = 0;
        for (const fs::path& entry : entries) {
            const std::string path = entry.string();
            if (leftovers.count(path) ||
                std::any_of(tables.begin(), tables.end(), [&](auto& t) { return t.path == path; }))
                continue;
            if (LeftoverOf(entry.filename().string(), tables) == nullptr) {
                ADD_FAILURE() << when << ": unexpected " << path;
                continue;
            }
            ++left;
            leftovers[path] = TempDir::Read(path);
        }
        EXPECT_LE(left, 1) << when << ": temporary files left behind";
        mostLeft = std::max(mostLeft, left);
        leftBehind += left;

        for (const Table& t : tables) {
            if (rewritten-- == 0)
                break;
            WriteFile(t.path, t.before);
        }
    };

    // Kill moments spread evenly over the run and a little past its end: one at random in each of
    // kTrials equal slices.
    for (int trial = 0; trial < kTrials && !HasFailure(); ++trial) {
        if (trial > 0 && trial % kRemeasure == 0)
            measure(1);
        killAfter(1.1 * span * (trial + std::uniform_real_distribution<double>(0, 1)(random)) /
                  kTrials);
    }
    // A machine busy with other work may make the runs under test slower than the measured ones,
    // so that every kill came before the end: later kills, each twice as late, until one comes
    // after it.
    for (double late = 1.5 * span; finished == 0 && late < 64 * span && !HasFailure(); late *= 2)
        killAfter(late);
    std::printf(
        "%d kills over runs of %.3f to %.3f s: %d before the first rename, %d partway, %d after "
        "the last; %d temporary files left behind in all, at most %d by one kill\n",
        trials, *std::min_element(spans.begin(), spans.end()),
        *std::max_element(spans.begin(), spans.end()), untouched, partway, finished, leftBehind,
        mostLeft);
    // Kills that all missed the run would prove nothing. The files are replaced together at the
    // end of a run, so most kills find every file old, and some find every file new.
    EXPECT_GE(untouched, kTrials / 4);
    EXPECT_GT(finished, 0);

    // A run among the leftovers of all those kills finishes and rewrites every table.
    ASSERT_TRUE(RunProgram(args).Exited(0));
    for (const Table& t : tables) {
        std::size_t size;
        EXPECT_EQ(StateOf(t, size), State::New) << t.path;
    }

    // Named one by one, as a shell pattern such as ".*" would name them, the leftovers are
    // refused and kept as they are.
    std::vector<std::string> named = {CLI_BINARY, "--to-station", "1,1"};
    std::string expected;
    for (const auto& [path, text] : leftovers) {
        named.push_back(path);
        expected += "skipped: " + path + " (temporary file of an interrupted rewrite)\n";
    }
    const ProgramRun refused = RunCapturing(named);
    EXPECT_TRUE(refused.ended.Exited(1));
    EXPECT_EQ(refused.output, expected);
    for (const auto& [path, text] : leftovers)
        EXPECT_EQ(TempDir::Read(path), text) << path;
}

TEST(Crash, LeftoverNamesAreNotTakenForTables) {
    TempDir dir;
    const struct {
        const char* name;
        bool leftover;
    } cases[] = {
        {".a.tab.tabtransform-Ab12Cd", true},
        {".A.TAB.tabtransform-xyz789", true},
        {".hidden.tab", false},
        {"a.tab.tabtransform-Ab12Cd", false},
        {".a.tab.tabtransform-Ab12C", false},
        {".a.tab.tabtransform-Ab12C_", false},
        {".a.tab.tabtransform-Ab12Cd.tab", false},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases)
        paths.push_back(dir.Write(c.name, sample::kTab));
    const RunReport report = RunConversion(paths, "0", sample::Parameters());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const FileResult& r = report.files[i];
        if (cases[i].leftover) {
            EXPECT_EQ(r.outcome, FileOutcome::Skipped) << cases[i].name;
            EXPECT_EQ(r.reason, "temporary file of an interrupted rewrite");
            EXPECT_EQ(TempDir::Read(paths[i]), sample::kTab) << cases[i].name;
        } else {
            EXPECT_EQ(r.outcome, FileOutcome::Rewritten) << cases[i].name;
        }
    }
}
