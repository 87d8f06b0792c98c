#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

// Root may write anywhere, so a test of what the user may not write runs the program as the user
// nobody. nobody must reach the program for that, and the build tree may lie where no one but its
// owner may enter (a clone in root's home): so the program is copied into a folder of its own in
// the temporary folder, which nobody may enter, and run from there. It links the system's
// libraries alone, so the program file is all it needs.
//   const NobodysCopy cli(CLI_BINARY);
//   RunProgram(cli.Command({"--to-station", "1,1", path}, stateHome));
class NobodysCopy {
  public:
    explicit NobodysCopy(const std::string& program)
        : path_(folder_.Path() / std::filesystem::path(program).filename()) {
        namespace fs = std::filesystem;
        const fs::perms open = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
        fs::permissions(folder_.Path(), open);
        fs::copy_file(program, path_);
        fs::permissions(path_, open);
    }

    const std::filesystem::path& Path() const { return path_; }

    // The command that runs the copy with `arguments` as nobody (group nogroup, no other group),
    // its undo journal under `stateHome`, from the copy's folder.
    std::vector<std::string> Command(const std::vector<std::string>& arguments,
                                     const std::string& stateHome) const {
        std::vector<std::string> command = {
            "/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
            "/usr/bin/env", "-C", folder_.Path().string(), "XDG_STATE_HOME=" + stateHome,
            path_.string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }

  private:
    TempDir folder_;
    std::filesystem::path path_;
};
