// GeoTIFFs in a run and in undo, through a GeoTiffAccess that keeps each file's georeferencing
// in memory: the order of the steps (every other file in place and the journal written before the
// first GeoTIFF is touched), a failure that stops the GeoTIFFs after it, undo of those changed.
// GDAL's own reading and writing are held to GDAL in tests/geodesy/geotiff_cli_test.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "run/conversion_run.h"
#include "support/temp_dir.h"

namespace tabtransform {
namespace {

// Builds a six-number geotransform: the x origin comes first and the y origin fourth, with pixel
// size 1 and -1 and no rotation. A move by 10 in x therefore changes one number, "100, 1, 0, 200,
// 0, -1" becoming "110, 1, 0, 200, 0, -1". The tests compare whole texts, so the run has to keep
// the layout and number format around it.
std::string Georeferencing(int x, int y) {
    return "<PAMDataset>\n  <GeoTransform>" + std::to_string(x) + ", 1, 0, " + std::to_string(y) +
           ", 0, -1</GeoTransform>\n</PAMDataset>\n";
}

// Each GeoTIFF's georeferencing by path; what the table held and whether the journal had been
// written when each write came.
class MemoryGeoTiffs : public GeoTiffAccess {
  public:
    // An entry with an empty text is a TIFF without georeferencing; a path without an entry is a
    // file that cannot be read as a TIFF.
    std::map<std::string, std::string> held;
    std::string failOn;  // a write to this path throws
    std::string table;   // watched at each write
    std::string journalFolder;
    struct Written {
        std::string path;
        std::string tableThen;
        std::size_t runsThen;
    };
    std::vector<Written> writes;

    // Throws for an unknown path, so erasing an entry from held is how a test makes a GeoTIFF
    // unreadable.
    std::string Read(const std::string& path) override {
        const auto it = held.find(path);
        if (it == held.end())
            throw ConversionError("not a TIFF");
        return it->second;
    }
    // The memory stores a text unaltered, so what Write was given is what a later Read returns,
    // and the identity is the right answer here.
    std::string AsWritten(const std::string& text) override { return text; }
    // Notes the attempt before it can fail, so a refused write is counted in writes too while held
    // keeps the old text. The runs are counted through a new Journal on the folder, which shows
    // what is on disk at that moment and not what the fixture's own journal object knows.
    void Write(const std::string& path, const std::string& text) override {
        writes.push_back({path, table.empty() ? "" : TempDir::Read(table),
                          journalFolder.empty() ? 0 : Journal(journalFolder).Runs().size()});
        if (path == failOn)
            throw ConversionError("GDAL cannot write it");
        held[path] = text;
    }
};

constexpr const char* kOldTable = "  (1,2) (0,0) A\r\n";
// The old line moved by the fixture's 10 in x and rounded to 0 digits: 1 becomes 11, while y and
// the second pair stay.
constexpr const char* kNewTable = "  (11,2) (0,0) A\r\n";

// Members are initialised in the order declared: dir has to stand before table, which writes into
// it, and state before journal, which takes its path. The journal's callback holds this, so a
// Fixture must not be copied or moved.
struct Fixture {
    TempDir dir;
    TempDir state;
    MemoryGeoTiffs geoTiffs;
    std::vector<std::string> tifs;
    std::string table = dir.Write("a.tab", kOldTable);
    Journal journal{state.Path().string()};
    TransformParameters shift;

    Fixture() {
        // The files on disk only have to exist under these names; the georeferencing that the run
        // moves is the text put in held.
        for (const char* name : {"one.tif", "two.tif", "three.tif"}) {
            tifs.push_back(dir.Write(name, "II*\0"));
            geoTiffs.held[tifs.back()] = Georeferencing(100, 200);
        }
        geoTiffs.table = table;
        geoTiffs.journalFolder = state.Path().string();
        shift.reduced.station.x = 10;
        // Undo reaches the GeoTIFFs through this function; a Journal opened without it reports
        // them as failed.
        journal.SetGeoTiffs([this]() -> GeoTiffAccess& { return geoTiffs; });
    }

    // Makes a run with both hooks set: the access to the GeoTIFFs, and the journal entry written
    // before anything is replaced.
    RunReport Run(std::vector<std::string> paths) {
        RunOptions options;
        options.geoTiffs = &geoTiffs;
        options.beforeReplacing = RecordBeforeReplacing(journal, "shift");
        return RunConversion(paths, "0", shift, options);
    }
};

TEST(GeoTiffRun, WrittenAfterEveryOtherFileIsInPlaceAndTheJournalHoldsThem) {
    Fixture f;
    // The table stands between the two GeoTIFFs, so writing in the order of the list would write
    // one.tif too early and show the old table in tableThen.
    const RunReport report = f.Run({f.tifs[0], f.table, f.tifs[1]});
    ASSERT_FALSE(report.failure) << report.failure->what();
    EXPECT_TRUE(report.Complete());
    ASSERT_EQ(f.geoTiffs.writes.size(), 2u);
    for (const MemoryGeoTiffs::Written& w : f.geoTiffs.writes) {
        EXPECT_EQ(w.tableThen, kNewTable) << w.path << " written before the table was replaced";
        EXPECT_EQ(w.runsThen, 1u) << w.path << " written before the journal held the run";
    }
    EXPECT_EQ(f.geoTiffs.held[f.tifs[0]], Georeferencing(110, 200));
    EXPECT_EQ(report.files[0].moved.geoTransforms, 1u);

    const std::vector<JournalRun> runs = f.journal.Runs();
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].files.size(), 3u);
    // The entry marks the GeoTIFFs as changed in place and the table as not.
    for (const JournalFile& file : runs[0].files)
        EXPECT_EQ(file.inPlace, file.chosen != f.table) << file.chosen;
}

TEST(GeoTiffRun, AFailedWriteStopsTheGeoTiffsAfterItAndUndoPutsBackThoseChanged) {
    Fixture f;
    f.geoTiffs.failOn = f.tifs[1];
    const RunReport report = f.Run(f.tifs);
    // A write that fails once the changes have begun is told in the outcome of each file, not as a
    // failure of the whole run.
    ASSERT_FALSE(report.failure);
    ASSERT_EQ(report.files.size(), 3u);
    EXPECT_EQ(report.files[0].outcome, FileOutcome::Rewritten);
    EXPECT_EQ(report.files[1].outcome, FileOutcome::WriteFailed);
    EXPECT_EQ(report.files[1].reason, "GDAL cannot write it");
    EXPECT_EQ(report.files[2].outcome, FileOutcome::WriteFailed);
    EXPECT_EQ(report.files[2].reason, "not changed: the run stopped at " + f.tifs[1]);
    EXPECT_EQ(f.geoTiffs.writes.size(), 2u) << "no write after the failed one";
    EXPECT_EQ(f.geoTiffs.held[f.tifs[2]], Georeferencing(100, 200));

    // Lets undo write to any of the three. The entry names all of them, since it was made before
    // the first write, but only the first holds a moved text; the others still read 100, 200 and
    // need no write.
    f.geoTiffs.failOn.clear();
    const UndoReport undo = f.journal.UndoLatest();
    ASSERT_EQ(undo.files.size(), 3u);
    EXPECT_EQ(undo.files[0].outcome, RestoreOutcome::Restored);
    EXPECT_EQ(undo.files[1].outcome, RestoreOutcome::AlreadyAsBefore);
    EXPECT_EQ(undo.files[2].outcome, RestoreOutcome::AlreadyAsBefore);
    EXPECT_TRUE(undo.Complete());
    for (const std::string& tif : f.tifs)
        EXPECT_EQ(f.geoTiffs.held[tif], Georeferencing(100, 200)) << tif;
}

TEST(GeoTiffRun, UndoLeavesAGeoTiffChangedSinceAndFailsWithoutAccess) {
    Fixture f;
    ASSERT_TRUE(f.Run({f.tifs[0], f.tifs[1]}).Complete());
    f.geoTiffs.held[f.tifs[1]] = Georeferencing(5, 5);  // changed by someone since
    // A second journal on the same folder, without SetGeoTiffs: it finds the run but has no way to
    // put the georeferencing back.
    Journal withoutAccess(f.state.Path().string());
    const UndoReport refused = withoutAccess.UndoLatest();
    ASSERT_EQ(refused.files.size(), 2u);
    EXPECT_EQ(refused.files[0].outcome, RestoreOutcome::Failed);
    EXPECT_NE(refused.files[0].reason.find("built without GDAL"), std::string::npos);

    // The refused undo has not marked the run as undone, so the journal with access finds the same
    // run again.
    const UndoReport undo = f.journal.UndoLatest();
    ASSERT_EQ(undo.files.size(), 2u);
    EXPECT_EQ(undo.files[0].outcome, RestoreOutcome::Restored);
    EXPECT_EQ(undo.files[1].outcome, RestoreOutcome::ChangedSince);
    EXPECT_EQ(f.geoTiffs.held[f.tifs[1]], Georeferencing(5, 5));
}

TEST(GeoTiffRun, AGeoTiffChosenTwiceIsMovedTwiceAndUndoneOnce) {
    Fixture f;
    const std::string link = (f.dir.Path() / "link.tif").string();
    // The link has no entry in held, so reading under the link's own name would throw; the run has
    // to get to the file behind it.
    std::filesystem::create_symlink(f.tifs[0], link);
    const RunReport report = f.Run({f.tifs[0], link});
    ASSERT_TRUE(report.Complete());
    EXPECT_EQ(f.geoTiffs.writes.size(), 1u) << "written once, with both moves";
    // Two moves of 10 add up in one text: 100, then 110, then 120. The journal keeps one file with
    // the text from before both, so a single undo returns to 100.
    EXPECT_EQ(f.geoTiffs.held[f.tifs[0]], Georeferencing(120, 200));
    ASSERT_EQ(f.journal.Runs().at(0).files.size(), 1u);
    const UndoReport undo = f.journal.UndoLatest();
    EXPECT_TRUE(undo.Complete());
    EXPECT_EQ(f.geoTiffs.held[f.tifs[0]], Georeferencing(100, 200));
}

TEST(GeoTiffRun, ChecksThatFailBeforeTheFirstChangeTouchNoGeoTiff) {
    const struct {
        const char* name;
        const char* table;       // the table of the run
        bool unreadableGeoTiff;  // the second GeoTIFF cannot be read
    } cases[] = {
        {"a table line that cannot be read", "  (1,2.3.4) (0,0) A\r\n", false},
        {"a GeoTIFF that cannot be read", kOldTable, true},
    };
    // A new fixture for each case, so that writes and journal entries of one cannot count in the
    // next.
    for (const auto& c : cases) {
        Fixture f;
        f.dir.Write("a.tab", c.table);
        if (c.unreadableGeoTiff)
            f.geoTiffs.held.erase(f.tifs[1]);
        // The first GeoTIFF is good and stands ahead of the bad file, yet must stay untouched:
        // every file is read and checked before any is changed.
        const RunReport report = f.Run({f.tifs[0], f.table, f.tifs[1]});
        EXPECT_TRUE(report.failure) << c.name;
        EXPECT_TRUE(f.geoTiffs.writes.empty()) << c.name;
        EXPECT_TRUE(f.journal.Runs().empty()) << c.name;
        EXPECT_EQ(TempDir::Read(f.table), c.table) << c.name;
    }
}

TEST(GeoTiffRun, SkippedWithoutGeoreferencingOrWithoutAccess) {
    Fixture f;
    // An empty text skips this file alone; the second one is still moved.
    f.geoTiffs.held[f.tifs[0]] = "";
    RunReport report = f.Run({f.tifs[0], f.tifs[1]});
    ASSERT_EQ(report.files.size(), 2u);
    EXPECT_EQ(report.files[0].skip, SkipReason::NoGeoreferencing);
    EXPECT_EQ(report.files[1].outcome, FileOutcome::Rewritten);

    // Options left at their defaults give the run no access to GeoTIFFs, which is a skip with a
    // reason and not a failure.
    RunOptions none;
    report = RunConversion({f.tifs[1]}, "0", f.shift, none);
    ASSERT_EQ(report.files.size(), 1u);
    EXPECT_EQ(report.files[0].skip, SkipReason::NoGeoTiffs);
    EXPECT_EQ(report.files[0].reason,
              "GeoTIFF files cannot be moved by this program: it was built without GDAL");
}

}  // namespace
}  // namespace tabtransform
