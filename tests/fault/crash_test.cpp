// What a killed run leaves behind must neither be taken for a table nor get in the way of the
// next run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "sample.h"
#include "temp_dir.h"

using namespace tabtransform;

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
