// The Windows command line's moves between systems, from the DLL that holds them
// (tabtransform-geodesy.dll, geodesy_module.cpp) beside the program, loaded at the first use: a
// run with a key alone never maps PROJ and GDAL, and starts and stays as small as without them.
#include <windows.h>

#include <atomic>
#include <string>

#include "cli/system_moves.h"
#include "files/program_folder.h"
#include "files/win32_text.h"

namespace tabtransform {

namespace {

std::atomic<bool> s_loaded{false};

HMODULE Module() {
    static const HMODULE handle = [] {
        const std::string path = ProgramFolder() + "\\tabtransform-geodesy.dll";
        // By its full path: never a DLL of the same name from the current folder or PATH. It
        // needs no DLL but Windows' own.
        const HMODULE found =
            ::LoadLibraryExW(Utf16(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (found == nullptr)
            throw ConversionError("the moves between coordinate systems cannot be loaded; " + path +
                                  ": " + SystemMessage(::GetLastError()));
        s_loaded = true;
        return found;
    }();
    return handle;
}

template <typename Function>
Function* Entry(const char* name) {
    const FARPROC entry = ::GetProcAddress(Module(), name);
    if (entry == nullptr)
        throw ConversionError(std::string("the module of coordinate systems lacks ") + name);
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(entry));
}

}  // namespace

bool SystemMovesLoaded() {
    return s_loaded;
}

std::unique_ptr<CliSystemMove> MakeSystemMove(const CrsOptions& options) {
    using Make = CliSystemMove*(const CrsOptions&);
    return std::unique_ptr<CliSystemMove>(Entry<Make>("tabtransform_geodesy_make")(options));
}

GeoTiffAccess& GeoTiffs() {
    using Access = GeoTiffAccess*();
    static GeoTiffAccess* const access = Entry<Access>("tabtransform_geodesy_geotiffs")();
    return *access;
}

int PrintDeclarations(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
    using Declarations = int(const std::vector<std::string>&, std::ostream&, std::ostream&);
    try {
        return Entry<Declarations>("tabtransform_geodesy_declarations")(files, out, err);
    } catch (const ConversionError& e) {
        err << "tabtransform-cli crs: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace tabtransform
