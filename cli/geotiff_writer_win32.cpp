// tabtransform-geotiff-writer.exe: the process that writes GeoTIFFs for the programs beside it,
// started by them at their first GeoTIFF (geodesy/geotiff_access.cpp) with the handle values of
// two pipe ends on its command line, a request read from the first and its reply written to the
// second. It is a program of its own so that a write under way outlives the program that asked
// for it: killed, that program leaves the write to finish, and every GeoTIFF holds its old
// georeferencing or its new one. GDAL is in tabtransform-geodesy.dll, loaded from this program's
// folder by its full path; this program holds nothing of it.
//   tabtransform-geotiff-writer.exe 356 360
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "files/own_module.h"
#include "files/program_folder.h"

namespace {

// A handle value of the command line; null where it is none.
void* HandleValue(const wchar_t* text) {
    wchar_t* end = nullptr;
    const unsigned long long value = std::wcstoull(text, &end, 10);
    if (end == text || *end != L'\0' || value == 0)
        return nullptr;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3)
        return 2;
    void* const requests = HandleValue(argv[1]);
    void* const replies = HandleValue(argv[2]);
    if (requests == nullptr || replies == nullptr)
        return 2;
    const tabtransform::OwnModule module = tabtransform::OwnModule::TryLoad(
        {tabtransform::ProgramFolder() + "\\tabtransform-geodesy.dll"});
    using Serve = int(void*, void*);
    void* const entry = module.Find("tabtransform_geodesy_serve_geotiff_writes");
    if (entry == nullptr)
        return 3;  // the program finds its requests unanswered and says the writer ended
    return reinterpret_cast<Serve*>(entry)(requests, replies);
}
