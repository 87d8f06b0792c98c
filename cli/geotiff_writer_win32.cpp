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

#include "files/program_folder.h"
#include "files/win32_text.h"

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
    const std::string path = tabtransform::ProgramFolder() + "\\tabtransform-geodesy.dll";
    const HMODULE module = ::LoadLibraryExW(tabtransform::Utf16(path).c_str(), nullptr,
                                            LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr)
        return 3;  // the program finds its requests unanswered and says the writer ended
    using Serve = int(void*, void*);
    const FARPROC entry = ::GetProcAddress(module, "tabtransform_geodesy_serve_geotiff_writes");
    if (entry == nullptr)
        return 3;
    return reinterpret_cast<Serve*>(reinterpret_cast<void*>(entry))(requests, replies);
}
