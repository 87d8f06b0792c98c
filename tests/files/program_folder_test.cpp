#include "files/program_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "running_program.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// What a copy of the printing program says of its folder, started by `command` from `current`.
std::string FolderNamedBy(const fs::path& command, const fs::path& current, const fs::path& out) {
    const Ended ended = RunProgram({command.string()}, out.string(), 60, [&] {
        if (::chdir(current.c_str()) != 0)
            ::_exit(126);
    });
    EXPECT_TRUE(ended.Exited(0));
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder of the program's own file, whatever the current folder and the name it was started
// by: a Cyrillic name with blanks, the program started from the root folder, once by its path and
// once through a link in another folder (the link's folder is not the program's).
TEST(ProgramFolder, IsTheFolderOfTheProgramsOwnFile) {
    const TempDir temp;
    const fs::path folder = fs::canonical(temp.Path()) / "Карты и планы";  // as the system names it
    const fs::path links = temp.Path() / "links";
    fs::create_directories(folder);
    fs::create_directories(links);
    fs::copy_file(PRINT_BINARY, folder / "print");
    fs::create_symlink(folder / "print", links / "print");

    EXPECT_EQ(FolderNamedBy(folder / "print", "/", temp.Path() / "by-path"),
              folder.string() + "\n");
    EXPECT_EQ(FolderNamedBy(links / "print", "/", temp.Path() / "by-link"),
              folder.string() + "\n");
}

}  // namespace
