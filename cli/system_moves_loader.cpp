// The command line's moves between systems, from the module that holds them
// (tabtransform-geodesy.so; tabtransform-geodesy.dll on Windows; geodesy_module.cpp), loaded at
// the first use: a run with a key alone never loads PROJ, GDAL and the libraries they stand on.
#include <atomic>
#include <string>
#include <vector>

#include "cli/system_moves.h"
#include "files/own_module.h"
#include "files/program_folder.h"

namespace tabtransform {

namespace {

std::atomic<bool> s_loaded{false};

const OwnModule& Module() {
    static const OwnModule module = [] {
        const std::string folder = ProgramFolder();
#ifdef _WIN32
        // Beside the program, wherever the setup or the zip put it. It needs no DLL but
        // Windows' own.
        const std::vector<std::string> places = {folder + "\\tabtransform-geodesy.dll"};
#else
        // In the build tree the module shares the program's folder; installed, the program is
        // in bin/ and the module in lib/tabtransform/.
        const std::vector<std::string> places = {
            folder + "/tabtransform-geodesy.so",
            folder + "/../lib/tabtransform/tabtransform-geodesy.so"};
#endif
        OwnModule loaded = OwnModule::Load(places, "the moves between coordinate systems");
        s_loaded = true;
        return loaded;
    }();
    return module;
}

}  // namespace

bool SystemMovesLoaded() {
    return s_loaded;
}

std::unique_ptr<CliSystemMove> MakeSystemMove(const CrsOptions& options) {
    using Make = CliSystemMove*(const CrsOptions&);
    return std::unique_ptr<CliSystemMove>(
        Module().Entry<Make>("tabtransform_geodesy_make")(options));
}

GeoTiffAccess& GeoTiffs() {
    using Access = GeoTiffAccess*();
    static GeoTiffAccess* const access =
        Module().Entry<Access>("tabtransform_geodesy_geotiffs")();
    return *access;
}

int PrintDeclarations(const std::vector<std::string>& files, std::ostream& out,
                      std::ostream& err) {
    using Declarations = int(const std::vector<std::string>&, std::ostream&, std::ostream&);
    try {
        return Module().Entry<Declarations>("tabtransform_geodesy_declarations")(files, out, err);
    } catch (const ConversionError& e) {
        err << "tabtransform-cli crs: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace tabtransform
