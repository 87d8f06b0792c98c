#pragma once

// The folder of the running program's own file, as UTF-8, without a separator at its end. The
// Windows setup and zip put the data the program ships with beside the programs (PROJ's proj.db),
// so a program finds it there wherever it was installed or unpacked, whatever the folder is
// called and whatever the current folder is. On Linux a symbolic link to the program is resolved
// (the folder is the program file's, not the link's).
//   C:\Program Files\tabtransform\tabtransform-cli.exe  -> "C:\\Program Files\\tabtransform"
//   D:\Карты\tt\tabtransform.exe                        -> "D:\\Карты\\tt" (UTF-8, 16 bytes)
//   /usr/bin/tabtransform-cli                           -> "/usr/bin"
// Empty when the system does not tell.
//
// The library that wraps PROJ and GDAL hands this folder to both, on Windows, where proj.db is
// there (tests/win32/geodesy_check.cpp does the same):
//   const std::string folder = ProgramFolder();
//   const char* paths[] = {folder.c_str(), nullptr};
//   proj_context_set_search_paths(context, 1, paths);  // each PROJ context of its own
//   OSRSetPROJSearchPaths(paths);                       // GDAL's contexts, before their first use

#include <string>

namespace tabtransform {

std::string ProgramFolder();

}  // namespace tabtransform
