// The command line's moves between systems, from the module that holds them
// (tabtransform-geodesy.so, geodesy_module.cpp), loaded at the first use: a run with a key alone
// never loads PROJ, GDAL and the libraries they stand on.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "files/program_folder.h"

#include "cli/system_moves.h"

namespace tabtransform {

namespace {

std::atomic<bool> s_loaded{false};

void* Module() {
    static void* const handle = [] {
        // In the build tree the module shares the program's folder; installed, the program is in
        // bin/ and the module in lib/tabtransform/.
        const std::string folder = ProgramFolder();
        void* found = nullptr;
        std::string reasons;
        for (const std::string& path : {folder + "/tabtransform-geodesy.so",
                                        folder + "/../lib/tabtransform/tabtransform-geodesy.so"}) {
            found = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (found)
                break;
            reasons += std::string("; ") + ::dlerror();
        }
        if (!found)
            throw ConversionError("the moves between coordinate systems cannot be loaded" +
                                  reasons);
        s_loaded = true;
        return found;
    }();
    return handle;
}

template <typename Function>
Function* Entry(const char* name) {
    void* entry = ::dlsym(Module(), name);
    if (entry == nullptr)
        throw ConversionError(std::string("the module of coordinate systems lacks ") + name);
    return reinterpret_cast<Function*>(entry);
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

int PrintDeclarations(const std::vector<std::string>& files, std::ostream& out,
                      std::ostream& err) {
    using Declarations = int(const std::vector<std::string>&, std::ostream&, std::ostream&);
    try {
        return Entry<Declarations>("tabtransform_geodesy_declarations")(files, out, err);
    } catch (const ConversionError& e) {
        err << "tabtransform-cli crs: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace tabtransform
