// The command line's moves between systems, through the one library that knows them: a module
// of its own (tabtransform-geodesy.so; tabtransform-geodesy.dll on Windows, with PROJ, GDAL and
// SQLite linked in), which the command line loads only when a run or the `crs` command asks for
// a coordinate system (system_moves_loader.cpp, through files/own_module.h). PROJ and GDAL
// bring more than a hundred shared libraries with them on Linux and eleven megabytes of code on
// Windows; a run with a key alone loads none of it.
#include <sstream>

#include "cli/system_moves.h"
#include "geodesy/crs_move.h"
#include "geodesy/geodesy.h"
#include "geodesy/geotiff_access.h"

namespace tabtransform {

namespace {

// "WGS 84 / UTM zone 37N (EPSG:32637)"; a system read without a name (a MapInfo clause) by the
// name of what PROJ identifies it with: "like Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407,
// confidence 50)".
std::string Identity(const CoordinateSystem& system) {
    std::string text = system.Name();
    if (text == "unnamed" && !system.IdentifiedName().empty())
        text = "like " + system.IdentifiedName();
    if (!system.Identified().empty()) {
        text += " (" + system.Identified();
        if (system.Confidence() < 100)
            text += ", confidence " + std::to_string(system.Confidence());
        text += ")";
    }
    return text;
}

class GeodesyMove : public CliSystemMove {
  public:
    explicit GeodesyMove(const CrsOptions& options)
        : move_(geodesy_, {options.to, options.from, options.allowBallpark, options.maxError}) {}
    SystemMove& Move() override { return move_; }
    void CheckBeforeRun(bool tables) override { move_.CheckBeforeRun(tables); }
    std::string Describe() const override { return "to " + Identity(move_.Target()); }
    void ReportOperations(std::ostream& err) const override {
        for (const CrsMove::Used& used : move_.OperationsUsed()) {
            err << "operation: " << Identity(used.source) << " -> " << Identity(move_.Target())
                << ": " << DescribeOperation(used.operation->Facts()) << '\n';
        }
    }

  private:
    Geodesy geodesy_;  // PROJ's context and every operation of the run, made once
    CrsMove move_;
};

// A declaration on one line: WKT may span several.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

}  // namespace

}  // namespace tabtransform

// The module's entries, found by name by the loader: C++ functions behind C names. What they
// throw reaches the command line as it is. The Windows DLL exports these and the window's
// (app/window_systems.h) alone.
#ifdef _WIN32
#define TABTRANSFORM_MODULE_ENTRY extern "C" __declspec(dllexport)
#else
#define TABTRANSFORM_MODULE_ENTRY extern "C"
#endif

TABTRANSFORM_MODULE_ENTRY tabtransform::CliSystemMove* tabtransform_geodesy_make(
    const tabtransform::CrsOptions& options) {
    return new tabtransform::GeodesyMove(options);
}

TABTRANSFORM_MODULE_ENTRY tabtransform::GeoTiffAccess* tabtransform_geodesy_geotiffs() {
    static tabtransform::GdalGeoTiffAccess access;
    return &access;
}

#ifdef _WIN32
// The life of tabtransform-geotiff-writer.exe (geotiff_writer_win32.cpp), which writes the
// GeoTIFFs of the programs that start it.
TABTRANSFORM_MODULE_ENTRY int tabtransform_geodesy_serve_geotiff_writes(void* requests,
                                                                        void* replies) {
    return tabtransform::ServeGeoTiffWrites(requests, replies);
}
#endif

TABTRANSFORM_MODULE_ENTRY int tabtransform_geodesy_declarations(
    const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
    using namespace tabtransform;
    Geodesy geodesy;
    int status = 0;
    for (const std::string& path : files) {
        std::string declared;
        try {
            const std::optional<CoordinateSystem> system = geodesy.DeclaredBy(path, &declared);
            out << path << '\n';
            if (!declared.empty())
                out << "  declares: " << OneLine(declared) << '\n';
            if (!system || !system->OnEarth()) {
                out << "  no coordinate system on the Earth\n";
                status = 1;
                continue;
            }
            out << "  system: " << system->Name() << '\n';
            if (system->Identified().empty())
                out << "  EPSG: none identified\n";
            else
                out << "  EPSG: " << system->Identified() << ", " << system->IdentifiedName()
                    << " (confidence " << system->Confidence() << ")\n";
        } catch (const ConversionError& e) {
            err << "tabtransform-cli crs: " << path << ": " << e.what() << '\n';
            status = 1;
        }
    }
    return status;
}
