#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "run/conversion_run.h"

// A run observer that writes down every call, in order, as "start N" (the number of paths),
// "file I" (path I is next) and "done I OUTCOME" (path I ended with FileOutcome OUTCOME as a
// number; I is the number the path was begun with, "?" for a path reported without being begun:
// one set aside before a failure stopped the work). A run over a .tab, a .txt and a .TAB without control points records
//   start 3, file 0, done 0 0, file 1, done 1 1, file 2, done 2 0.
struct RunRecorder : tabtransform::RunObserver {
    std::vector<std::string> calls;
    // Paths begun and not yet finished, with their numbers.
    std::vector<std::pair<std::size_t, std::string>> pending;

    void Started(std::size_t count) override { calls.push_back("start " + std::to_string(count)); }
    void FileStarting(std::size_t index, const std::string& path) override {
        pending.emplace_back(index, path);
        calls.push_back("file " + std::to_string(index));
    }
    void FileFinished(const tabtransform::FileResult& r) override {
        std::string index = "?";
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->second == r.path) {
                index = std::to_string(it->first);
                pending.erase(it);
                break;
            }
        }
        calls.push_back("done " + index + " " + std::to_string(static_cast<int>(r.outcome)));
    }
};
