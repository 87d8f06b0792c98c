#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/fit.h"
#include "formats/system_move.h"

namespace tabtransform {

// The one library of the project that speaks to PROJ and GDAL: it reads coordinate reference
// systems, makes the operations between them and moves points through them, writes a system as
// a MapInfo clause and as WKT, and reads a raster's size. Everything it knows of geodesy it asks
// of them. Nothing outside it includes their headers.

// A system or operation that PROJ or GDAL refuses; what() says which and why.
class GeodesyError : public ConversionError {
  public:
    using ConversionError::ConversionError;
};

// A coordinate reference system as read, a handle valid while its Geodesy lives.
class CoordinateSystem {
  public:
    struct Record;
    explicit CoordinateSystem(const Record* record) : record_(record) {}
    // PROJ's name of it: "Pulkovo 1942 / Gauss-Kruger zone 7"; "unnamed" for a clause that names
    // nothing.
    const std::string& Name() const;
    // The EPSG code PROJ identifies it with ("EPSG:28407"), and PROJ's confidence in it (0 to
    // 100: 100 the same object, 70 the same system under another name, 50 the same definition
    // with something left unsaid); empty and 0 when PROJ identifies none.
    const std::string& Identified() const;
    int Confidence() const;
    // PROJ's name of the identified system ("Pulkovo 1942 / Gauss-Kruger zone 7"); empty when
    // none is identified.
    const std::string& IdentifiedName() const;
    // The MapInfo clause GDAL writes for it, "CoordSys Earth Projection 8, 104, \"m\", 39, 0,
    // 0.9996, 500000, 0"; empty when MapInfo cannot express it.
    const std::string& MapInfo() const;
    // The WKT GDAL writes for it (GDAL's default form, as it writes an auxiliary file's SRS).
    const std::string& Wkt() const;
    // Whether it is a system on the Earth: not a NonEarth clause, not a local engineering frame.
    bool OnEarth() const;
    bool operator==(const CoordinateSystem& other) const { return record_ == other.record_; }
    const Record* Handle() const { return record_; }

  private:
    const Record* record_;
};

// The operation PROJ chose between two systems, as it states it.
struct OperationFacts {
    // PROJ's name: "Inverse of 6-degree Gauss-Kruger zone 7 + Pulkovo 1942 to WGS 84 (20) + UTM
    // zone 37N"; where PROJ chooses among several by the area of each point, the first (the most
    // accurate over the widest area).
    std::string name;
    double accuracy = -1;          // metres; 0 for a conversion; -1 when PROJ states none
    bool ballpark = false;         // no datum shift is known: a ballpark guess, off by metres
    std::size_t alternatives = 1;  // how many operations PROJ chooses among, point by point
};

// "Inverse of UTM zone 37N + UTM zone 38N (accuracy 0 m)", "… (accuracy unknown)", "… (accuracy
// 3 m; PROJ chooses among 4 operations by each point's area)", "… (ballpark, accuracy unknown)".
std::string DescribeOperation(const OperationFacts& facts);

// One operation between two systems, easting or longitude first on both sides.
class Operation {
  public:
    struct Record;
    explicit Operation(const Record* record) : record_(record) {}
    const OperationFacts& Facts() const;
    // Moves every point in place, in batches through PROJ (proj_trans_generic); a point PROJ
    // cannot move throws GeodesyError naming it.
    //   UTM 37N -> 38N: (500000, 0) -> (-168881.69..., 0)   (the central meridians 6° apart)
    void Carry(std::span<PlanePoint> points) const;

  private:
    const Record* record_;
};

// The PROJ context of a run and every system and operation it made. Made once per run and used
// from one thread at a time: a system is read once per distinct text, an operation made once per
// pair, however many files and points go through them.
//   Geodesy geodesy;
//   const Operation& op = geodesy.Between(geodesy.Read("EPSG:28407"), geodesy.Read("EPSG:32637"));
//   op.Carry(points);   // (7400000, 6200000) Pulkovo GK zone 7 -> about (399923.85, 6197418.76)
class Geodesy {
  public:
    Geodesy();
    ~Geodesy();
    Geodesy(const Geodesy&) = delete;
    Geodesy& operator=(const Geodesy&) = delete;

    // A system from what a user gives: "EPSG:28407", a PROJ string, WKT, a MapInfo clause
    // ("CoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0"), or the path of a
    // .prj file (its WKT), a .tab file (its CoordSys clause) or an .aux.xml file (its SRS).
    // Throws GeodesyError for a text or file that gives none.
    CoordinateSystem Read(std::string_view given);
    // A MapInfo clause ("CoordSys ..."), through GDAL's MapInfo support.
    CoordinateSystem FromMapInfo(std::string_view clause);
    // WKT, a PROJ string or "EPSG:n", through GDAL's reader of user input (no network, no file).
    CoordinateSystem FromText(std::string_view text);
    // What a georeferencing file declares of its system: a table its CoordSys clause, an
    // auxiliary file its SRS, a GeoTIFF its GeoKeys (or its GCPs' system), a world file the SRS
    // of its raster's auxiliary file or else, for a GeoTIFF's, the GeoTIFF's own, a .prj file its
    // WKT; nothing when it declares none. `declared` receives the text as the file has it.
    std::optional<CoordinateSystem> DeclaredBy(const std::string& path, std::string* declared);

    // The operation from one system into the other, made at the first call for the pair.
    const Operation& Between(CoordinateSystem from, CoordinateSystem to);

    // The systems of EPSG in PROJ's database whose name holds every word of `words`, each at the
    // start of a word of the name and a number whole (letters compared case-blind; "7" is in
    // "zone 7", not in "zone 17"; an EPSG code "28407" or "EPSG:28407" finds that system),
    // deprecated ones left out, in the database's order, at most `limit` of them: what a window's
    // chooser of systems lists as the user types.
    //   "gauss kruger zone 7" -> {"EPSG:28407", "Pulkovo 1942 / Gauss-Kruger zone 7", ...}, ...
    struct Listed {
        std::string code;  // "EPSG:28407"
        std::string name;  // "Pulkovo 1942 / Gauss-Kruger zone 7"
        std::string area;  // where it is meant to be used, as PROJ's database says
    };
    std::vector<Listed> FindSystems(std::string_view words, std::size_t limit = 50);

    // The raster's width and height in pixels, read through GDAL.
    ImageSize RasterSize(const std::string& raster);

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The raster a sidecar belongs to: for "a.tfw" the first of a.tif, a.tiff (in the name's own
// case, then upper, then lower case) that exists; for "a.jgw" a.jpg, a.jpeg; for "a.wld" any
// raster name GDAL knows beside it; for "a.png.aux.xml" a.png. Nothing when none exists.
std::optional<std::string> RasterOf(const std::string& sidecar);

}  // namespace tabtransform
