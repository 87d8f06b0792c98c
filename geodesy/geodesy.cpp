/*
 * Reads coordinate systems and builds the operations between them with GDAL and PROJ. Texts,
 * clauses and files end in Context::Keep, where GDAL's reading is passed to PROJ as WKT2 and
 * stored as a record; Between joins two such records into an Operation, whose Carry moves points
 * in place. The Context owns the records and their PROJ objects and caches them by text and by
 * pair, so the handles given out are valid only while the Geodesy lives. FindSystems, RasterSize
 * and RasterOf stand beside that path: they search EPSG's list, measure an image and find the
 * image a sidecar belongs to.
 */
#include "geodesy/geodesy.h"
#include "geodesy/geotiff_access.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_spatialref.h>
#include <proj.h>

#include "core/numeric_text.h"
#include "formats/file_kind.h"
#include "formats/system_rewrite.h"
#ifdef _WIN32
#include "files/program_folder.h"
#endif

namespace tabtransform {

// What PROJ and GDAL made of one system.
struct CoordinateSystem::Record {
    // Owned by the Context, whose destructor destroys it; a copy of the record shares the pointer
    // and must not free it. It may be null for a local or empty system.
    PJ* crs = nullptr;
    std::string name;
    // The first EPSG match as "authority:code", empty when PROJ finds none; `confidence` and
    // `identifiedName` speak of that same match.
    std::string identified;
    int confidence = 0;
    std::string identifiedName;
    // Empty when GDAL can write no clause for the system or only a NonEarth one; CrsMove takes the
    // empty text as "cannot be expressed" and refuses tables.
    std::string mapInfo;
    std::string wkt;
    bool onEarth = false;
};

// One operation with what is told about it. The two names serve the message when a point cannot be
// moved.
struct Operation::Record {
    PJ* operation = nullptr;
    OperationFacts facts;
    std::string source;
    std::string target;
};

namespace {

// GDAL's own messages go nowhere while it works for us: what fails is told by what it returns.
class QuietGdal {
  public:
    // GDAL keeps its error handlers on a stack, so these objects may nest, as when FromText holds
    // one and Keep makes another. Copying is barred because each copy would pop a handler it never
    // pushed.
    QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;
};

void RegisterGdal() {
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

// A path as the project carries it, UTF-8, in the file system's own terms: on Windows a
// std::string would be read in the ANSI code page, and a Cyrillic name would not be found.
std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The error_code overload does not throw for a path that cannot be examined; such a path simply
// counts as no file.
bool IsFile(const std::string& utf8) {
    std::error_code error;
    return std::filesystem::is_regular_file(PathOf(utf8), error);
}

// PROJ's database: on Linux where the proj-data package puts it; on Windows only the proj.db that
// ships beside the programs. Search paths given so are the only place PROJ looks, so neither
// PROJ_DATA nor a proj.db left elsewhere on the machine stands in for it. GDAL makes PROJ
// contexts of its own and is told before its first use.
void FindProjDatabase([[maybe_unused]] PJ_CONTEXT* context) {
#ifdef _WIN32
    // Static, because `paths` holds a pointer into the string. GDAL's search path is set once for
    // the process, while PROJ's belongs to a context and is set for each new one.
    static const std::string folder = ProgramFolder();
    const char* paths[] = {folder.c_str(), nullptr};
    static std::once_flag once;
    std::call_once(once, [&paths] { OSRSetPROJSearchPaths(paths); });
    proj_context_set_search_paths(context, 1, paths);
#endif
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in)
        throw GeodesyError("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Skips leading blanks and folds only ASCII letters, so the locale has no say: "  coordsys Earth"
// starts with "CoordSys". It tests a prefix, not a whole word.
bool StartsCaseBlind(std::string_view text, std::string_view word) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    text.remove_prefix(i);
    if (text.size() < word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(text[k]) != lower(word[k]))
            return false;
    }
    return true;
}

// Lowers the whole path, not just its ending. The length stays the same, so RasterOf can use a
// position found in the original path on the lowered one.
std::string EndingOf(const std::string& path) {
    std::string lower = path;
    for (char& c : lower)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return lower;
}

// The first CoordSys clause of a table's text.
std::string TableClause(std::string_view text) {
    std::size_t at = 0;
    // After the last line `at` becomes size + 1, which ends the loop. CR LF is cut twice and
    // yields an empty line between, which does no harm to the search.
    while (at <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view clause = CoordSysClause(text.substr(at, end - at));
        if (!clause.empty())
            return std::string(clause);
        at = end + 1;
    }
    return {};
}

}  // namespace

// What a Geodesy owns. The records and operations sit in deques because the maps and the handles
// point at them, and push_back on a deque leaves the addresses of earlier elements valid; a vector
// would move them as it grows.
struct Geodesy::Context {
    PJ_CONTEXT* proj = nullptr;
    std::deque<CoordinateSystem::Record> systems;
    std::map<std::string, const CoordinateSystem::Record*> byText;
    std::deque<Operation::Record> operationRecords;
    std::deque<Operation> operations;
    std::map<std::pair<const void*, const void*>, const Operation*> byPair;
    std::vector<Geodesy::Listed> listed;  // EPSG's systems, read at the first search

    // The operations and systems were made in this context, so they are destroyed before it.
    ~Context() {
        for (Operation::Record& op : operationRecords)
            proj_destroy(op.operation);
        for (CoordinateSystem::Record& system : systems)
            proj_destroy(system.crs);
        proj_context_destroy(proj);
    }

    // A system GDAL has read: PROJ's object for it from its WKT2, its names and forms.
    const CoordinateSystem::Record* Keep(const std::string& key, OGRSpatialReference& srs,
                                         std::string_view given) {
        QuietGdal quiet;
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        CoordinateSystem::Record record;
        const char* wkt2Options[] = {"FORMAT=WKT2_2019", nullptr};
        char* wkt2 = nullptr;
        if (srs.exportToWkt(&wkt2, wkt2Options) != OGRERR_NONE || wkt2 == nullptr) {
            CPLFree(wkt2);
            throw GeodesyError("PROJ cannot express the coordinate system " + std::string(given));
        }
        record.crs = proj_create(proj, wkt2);
        CPLFree(wkt2);
        // A local or empty system is kept even if PROJ makes nothing of it, but is marked as not
        // on the Earth, and Between then refuses it. For any other system a null from PROJ is an
        // error.
        const bool local = srs.IsLocal() || srs.IsEmpty();
        if (record.crs == nullptr && !local)
            throw GeodesyError("PROJ cannot read the coordinate system " + std::string(given));
        record.onEarth = !local && record.crs != nullptr;
        const char* name = srs.GetName();
        record.name = name ? name : "unnamed";
        char* wkt = nullptr;
        if (srs.exportToWkt(&wkt) == OGRERR_NONE && wkt)
            record.wkt = wkt;
        CPLFree(wkt);
        if (record.onEarth) {
            char* clause = nullptr;
            // exportToMICoordSys gives the clause without its leading keyword, so "CoordSys " is
            // put in front, the form Read recognises.
            if (srs.exportToMICoordSys(&clause) == OGRERR_NONE && clause &&
                !StartsCaseBlind(clause, "NonEarth"))
                record.mapInfo = std::string("CoordSys ") + clause;
            CPLFree(clause);
            int* confidence = nullptr;
            // PROJ allocates both the list and the array of confidences, which run in parallel, so
            // confidence[0] belongs to item 0. Both are freed below whether or not a match was
            // found.
            PJ_OBJ_LIST* found = proj_identify(proj, record.crs, "EPSG", nullptr, &confidence);
            if (found && proj_list_get_count(found) > 0) {
                PJ* best = proj_list_get(proj, found, 0);
                const char* auth = proj_get_id_auth_name(best, 0);
                const char* code = proj_get_id_code(best, 0);
                if (auth && code) {
                    record.identified = std::string(auth) + ":" + code;
                    record.confidence = confidence[0];
                    const char* identifiedName = proj_get_name(best);
                    record.identifiedName = identifiedName ? identifiedName : "";
                }
                proj_destroy(best);
            }
            proj_int_list_destroy(confidence);
            proj_list_destroy(found);
        }
        // Stored first and addressed afterwards: the cache must point at the element in the deque,
        // not at the local record.
        systems.push_back(std::move(record));
        byText[key] = &systems.back();
        return &systems.back();
    }
};

const std::string& CoordinateSystem::Name() const {
    return record_->name;
}
const std::string& CoordinateSystem::Identified() const {
    return record_->identified;
}
int CoordinateSystem::Confidence() const {
    return record_->confidence;
}
const std::string& CoordinateSystem::IdentifiedName() const {
    return record_->identifiedName;
}
const std::string& CoordinateSystem::MapInfo() const {
    return record_->mapInfo;
}
const std::string& CoordinateSystem::Wkt() const {
    return record_->wkt;
}
bool CoordinateSystem::OnEarth() const {
    return record_->onEarth;
}

const OperationFacts& Operation::Facts() const {
    return record_->facts;
}

// With name "Shift", accuracy 1.5 and three alternatives this gives "Shift (accuracy 1.5 m; PROJ
// chooses among 3 operations by each point's area)". A negative accuracy means that none is
// stated.
std::string DescribeOperation(const OperationFacts& facts) {
    std::string text = facts.name + " (";
    if (facts.ballpark)
        text += "ballpark, ";
    if (facts.accuracy >= 0) {
        char accuracy[32];
        std::snprintf(accuracy, sizeof accuracy, "%g", facts.accuracy);
        text += "accuracy " + std::string(accuracy) + " m";
    } else {
        text += "accuracy unknown";
    }
    if (facts.alternatives > 1) {
        text += "; PROJ chooses among " + std::to_string(facts.alternatives) +
                " operations by each point's area";
    }
    return text + ")";
}

// Overwrites the points where they stand, in batches. When it throws, the failing batch and those
// before it have already been overwritten, so the caller must not go on using the span as the old
// points.
void Operation::Carry(std::span<PlanePoint> points) const {
    if (points.empty())
        return;
    // Bounds the copy kept for error messages: 40000 points go as 16384, 16384 and 7232.
    constexpr std::size_t kBatch = 1 << 14;
    for (std::size_t start = 0; start < points.size(); start += kBatch) {
        const std::size_t n = std::min(kBatch, points.size() - start);
        PlanePoint* first = points.data() + start;
        std::vector<PlanePoint> before(first, first + n);
        // The stride of one PlanePoint lets PROJ read and write x and y inside the array itself;
        // no heights or times are passed.
        proj_trans_generic(record_->operation, PJ_FWD, &first->x, sizeof(PlanePoint), n, &first->y,
                           sizeof(PlanePoint), n, nullptr, 0, 0, nullptr, 0, 0);
        // PROJ marks a point it cannot transform with an infinite coordinate, so each result is
        // checked, and the message quotes the point from `before`, since the array no longer holds
        // it.
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(first[i].x) || !std::isfinite(first[i].y)) {
                throw GeodesyError("PROJ cannot move the point " + CoordinateText(before[i].x) +
                                   "," + CoordinateText(before[i].y) + " from " + record_->source +
                                   " into " + record_->target);
            }
        }
    }
}

// The search path is set before the context makes its first object, so no lookup runs against
// another database.
Geodesy::Geodesy() : context_(std::make_unique<Context>()) {
    context_->proj = proj_context_create();
    FindProjDatabase(context_->proj);
    // No grid is fetched from the network: what proj-data holds is what a move may use.
    proj_context_set_enable_network(context_->proj, 0);
}

// Defined here, where Context is a complete type and can be deleted.
Geodesy::~Geodesy() = default;

CoordinateSystem Geodesy::FromMapInfo(std::string_view clause) {
    // The prefix keeps clauses and other texts apart in the one cache, since the same characters
    // would be read by different GDAL calls.
    const std::string key = "mapinfo:" + std::string(clause);
    if (auto found = context_->byText.find(key); found != context_->byText.end())
        return CoordinateSystem(found->second);
    QuietGdal quiet;
    OGRSpatialReference srs;
    if (srs.importFromMICoordSys(std::string(clause).c_str()) != OGRERR_NONE)
        throw GeodesyError("GDAL cannot read the MapInfo clause " + std::string(clause));
    return CoordinateSystem(context_->Keep(key, srs, clause));
}

CoordinateSystem Geodesy::FromText(std::string_view text) {
    const std::string key = "text:" + std::string(text);
    if (auto found = context_->byText.find(key); found != context_->byText.end())
        return CoordinateSystem(found->second);
    QuietGdal quiet;
    OGRSpatialReference srs;
    // SetFromUserInput would otherwise also take the text as a file name or a web address. Files
    // are handled by Read, before it comes here.
    const char* limits[] = {"ALLOW_NETWORK_ACCESS=NO", "ALLOW_FILE_ACCESS=NO", nullptr};
    if (srs.SetFromUserInput(std::string(text).c_str(), limits) != OGRERR_NONE)
        throw GeodesyError("PROJ and GDAL know no coordinate system '" + std::string(text) + "'");
    return CoordinateSystem(context_->Keep(key, srs, text));
}

// Tries three meanings in turn: a CoordSys clause, the path of an existing file, then any text
// GDAL knows. A file whose name looks like a code therefore wins over the code, and one that
// declares nothing is an error, not a fall-through to the text.
CoordinateSystem Geodesy::Read(std::string_view given) {
    if (StartsCaseBlind(given, "CoordSys"))
        return FromMapInfo(given);
    const std::string path(given);
    if (!given.empty() && IsFile(path)) {
        std::string declared;
        if (std::optional<CoordinateSystem> system = DeclaredBy(path, &declared))
            return *system;
        throw GeodesyError("the file " + path + " declares no coordinate system");
    }
    return FromText(given);
}

// `declared`, if given, receives the text found, or an empty one when the file was read but states
// no system. It is left untouched when a world file has no raster or its raster offers nothing to
// read.
std::optional<CoordinateSystem> Geodesy::DeclaredBy(const std::string& path,
                                                    std::string* declared) {
    const FileKind kind = KindOfPath(path);
    std::string text;
    // A GeoTIFF's own system is in its GeoKeys, read through GDAL as an auxiliary file's text.
    bool geoTiff = kind == FileKind::GeoTiff;
    if (kind == FileKind::WorldFile) {
        const std::optional<std::string> raster = RasterOf(path);
        if (!raster)
            return std::nullopt;
        // An auxiliary file beside the raster comes before the GeoTIFF's own keys: for map.tfw
        // with map.tif, map.tif.aux.xml is read if it exists, and map.tif itself only if not.
        if (IsFile(*raster + ".aux.xml")) {
            text = ReadFileText(*raster + ".aux.xml");
        } else if (KindOfPath(*raster) == FileKind::GeoTiff) {
            text = GdalGeoTiffAccess().Read(*raster);
            geoTiff = true;
        } else {
            return std::nullopt;
        }
    } else if (geoTiff) {
        text = GdalGeoTiffAccess().Read(path);
    } else {
        text = ReadFileText(path);
    }
    std::string found;
    const bool isPrj = EndingOf(path).ends_with(".prj");
    if (kind == FileKind::WorldFile || kind == FileKind::AuxXml || geoTiff) {
        found = AuxXmlSrs(text).value_or("");
        // A GeoTIFF with GCPs states their system as the GCP list's Projection.
        const std::size_t at = geoTiff && found.empty() ? text.find("Projection=\"") : text.npos;
        // The 12 skipped characters are Projection=" itself. The attribute's value is wrapped in
        // an SRS element so that AuxXmlSrs reads it in the same way as an ordinary one.
        if (at != text.npos) {
            const std::size_t end = text.find('"', at + 12);
            found = AuxXmlSrs("<SRS>" + text.substr(at + 12, end - at - 12) + "</SRS>").value_or("");
        }
    } else if (isPrj) {
        found = text;
        while (!found.empty() &&
               (found.back() == '\n' || found.back() == '\r' || found.back() == ' '))
            found.pop_back();
    } else {
        found = TableClause(text);
    }
    if (declared)
        *declared = found;
    if (found.empty())
        return std::nullopt;
    // Only a table's clause is in MapInfo's form; a .prj goes to FromText whatever kind its path
    // was given.
    return kind == FileKind::RasterTable && !isPrj ? FromMapInfo(found) : FromText(found);
}

// Made once per ordered pair of records, so there and back are two operations. The same system
// read from two different texts has two records and so gets an operation for each.
const Operation& Geodesy::Between(CoordinateSystem from, CoordinateSystem to) {
    const auto pair = std::make_pair<const void*, const void*>(from.Handle(), to.Handle());
    if (auto found = context_->byPair.find(pair); found != context_->byPair.end())
        return *found->second;
    if (!from.OnEarth() || !to.OnEarth())
        throw GeodesyError("no operation joins " + from.Name() + " and " + to.Name() +
                           ": a system not on the Earth");
    PJ_CONTEXT* ctx = context_->proj;
    const PJ* source = from.Handle()->crs;
    const PJ* target = to.Handle()->crs;
    PJ* made = proj_create_crs_to_crs_from_pj(ctx, source, target, nullptr, nullptr);
    if (made == nullptr)
        throw GeodesyError("PROJ knows no operation from " + from.Name() + " to " + to.Name());
    // Gives both ends x as easting or longitude and y as northing or latitude, whatever order the
    // systems define, as PlanePoint needs. The result is a new object, so `made` is released at
    // once, before the null check.
    PJ* normalised = proj_normalize_for_visualization(ctx, made);
    proj_destroy(made);
    if (normalised == nullptr)
        throw GeodesyError("PROJ cannot put easting first between " + from.Name() + " and " +
                           to.Name());
    Operation::Record record;
    record.operation = normalised;
    record.source = from.Name();
    record.target = to.Name();
    // What PROJ states of its choice: the candidates it chooses among, best first, as
    // proj_create_crs_to_crs ranks them.
    PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(ctx, nullptr);
    // Operations whose grids are not installed are dropped, so the facts below do not describe a
    // shift that cannot be carried out here. Partial intersection also admits operations that
    // cover just a part of the systems' areas.
    proj_operation_factory_context_set_grid_availability_use(
        ctx, factory, PROJ_GRID_AVAILABILITY_DISCARD_OPERATION_IF_MISSING_GRID);
    proj_operation_factory_context_set_spatial_criterion(
        ctx, factory, PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    PJ_OBJ_LIST* candidates = proj_create_operations(ctx, source, target, factory);
    const int count = candidates ? proj_list_get_count(candidates) : 0;
    if (count > 0) {
        PJ* best = proj_list_get(ctx, candidates, 0);
        const char* name = proj_get_name(best);
        record.facts.name = name ? name : "unnamed operation";
        record.facts.accuracy = proj_coordoperation_get_accuracy(ctx, best);
        record.facts.ballpark = proj_coordoperation_has_ballpark_transformation(ctx, best) != 0;
        // A conversion (a projection and its inverse, no change of datum) is exact by its
        // definition; PROJ states no accuracy for it.
        if (record.facts.accuracy < 0 && proj_get_type(best) == PJ_TYPE_CONVERSION)
            record.facts.accuracy = 0;
        proj_destroy(best);
    } else {
        const char* name = proj_get_name(normalised);
        record.facts.name = name ? name : "unnamed operation";
        record.facts.accuracy = proj_coordoperation_get_accuracy(ctx, normalised);
        record.facts.ballpark =
            proj_coordoperation_has_ballpark_transformation(ctx, normalised) != 0;
    }
    // Alternatives that are ballpark guesses are not chosen where another applies.
    std::size_t usable = 0;
    // The first candidate counts even if it is a ballpark one, being the one described above. Of
    // three candidates with only the last ballpark, two are counted; with no candidates the
    // maximum below still gives 1.
    for (int i = 0; i < count; ++i) {
        PJ* candidate = proj_list_get(ctx, candidates, i);
        if (!proj_coordoperation_has_ballpark_transformation(ctx, candidate) || i == 0)
            ++usable;
        proj_destroy(candidate);
    }
    record.facts.alternatives = std::max<std::size_t>(1, usable);
    proj_list_destroy(candidates);
    proj_operation_factory_context_destroy(factory);
    // Clears any error state left on the operation by the queries, so that it does not linger into
    // Carry.
    proj_errno_reset(normalised);
    // The record goes into its deque first, because the Operation keeps a pointer to it.
    context_->operationRecords.push_back(std::move(record));
    context_->operations.emplace_back(&context_->operationRecords.back());
    context_->byPair[pair] = &context_->operations.back();
    return context_->operations.back();
}

namespace {

// Whether `word` begins a word of `name`; a word ending in a digit must end a number there too
// ("7" is in "zone 7", not in "zone 17" or "zone 70").
bool HoldsWord(const std::string& name, const std::string& word) {
    const auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Goes on after a rejected hit, as the word may stand properly further on: in "17 / 7" the
    // first 7 follows a digit and is passed over, the second is accepted.
    for (std::size_t at = name.find(word); at != std::string::npos; at = name.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if (at > 0 && alnum(name[at - 1]))
            continue;
        if (digit(word.back()) && end < name.size() && digit(name[end]))
            continue;
        return true;
    }
    return false;
}

}  // namespace

// An entry is found when every word matches it, either as its whole code or as a word in its name,
// in any order and case. Results come in the database's order and stop at `limit`; no words at all
// find nothing.
std::vector<Geodesy::Listed> Geodesy::FindSystems(std::string_view words, std::size_t limit) {
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        return text;
    };
    // The list is read once and kept without deprecated systems. If the read yields nothing, the
    // list stays empty and the next search tries again.
    if (context_->listed.empty()) {
        int count = 0;
        PROJ_CRS_INFO** infos =
            proj_get_crs_info_list_from_database(context_->proj, "EPSG", nullptr, &count);
        for (int i = 0; infos && i < count; ++i) {
            if (infos[i]->deprecated)
                continue;
            context_->listed.push_back({std::string(infos[i]->auth_name) + ":" + infos[i]->code,
                                        infos[i]->name ? infos[i]->name : "",
                                        infos[i]->area_name ? infos[i]->area_name : ""});
        }
        proj_crs_info_list_destroy(infos);
    }
    std::vector<std::string> wanted;
    std::istringstream split{lower(std::string(words))};
    for (std::string word; split >> word;)
        wanted.push_back(word.rfind("epsg:", 0) == 0 ? word.substr(5) : word);
    std::vector<Listed> found;
    for (const Listed& entry : context_->listed) {
        if (found.size() >= limit)
            break;
        const std::string name = lower(entry.name);
        const std::string code = entry.code.substr(entry.code.find(':') + 1);
        // A code must match in full: "EPSG:28407" is cut to "28407" and equals that code, while
        // "284" does not.
        const bool all = std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
            return w == code || HoldsWord(name, w);
        });
        if (all && !wanted.empty())
            found.push_back(entry);
    }
    return found;
}

// Opens the raster only to ask its width and height. Failure is a MoveRefused, not a GeodesyError,
// since a file's move asks for this size.
ImageSize Geodesy::RasterSize(const std::string& raster) {
    RegisterGdal();
    QuietGdal quiet;
    GDALDatasetH dataset =
        GDALOpenEx(raster.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        throw MoveRefused("GDAL cannot read the raster " + raster);
    const ImageSize size{static_cast<double>(GDALGetRasterXSize(dataset)),
                         static_cast<double>(GDALGetRasterYSize(dataset))};
    GDALClose(dataset);
    return size;
}

// Looks for an existing file and returns nothing if there is none. An auxiliary file carries the
// raster's full name, so dropping its 8 last characters turns map.tif.aux.xml into map.tif; a
// world file's ending has to be looked up instead.
std::optional<std::string> RasterOf(const std::string& sidecar) {
    const std::string lower = EndingOf(sidecar);
    if (lower.ends_with(".aux.xml")) {
        std::string raster = sidecar.substr(0, sidecar.size() - 8);
        if (IsFile(raster))
            return raster;
        return std::nullopt;
    }
    const std::size_t dot = sidecar.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    const std::string stem = sidecar.substr(0, dot);
    const std::string ending = lower.substr(dot + 1);
    // The order within each list is the order of trying, so the first raster that exists is taken:
    // map.wld beside both map.tif and map.png gives map.tif.
    static const std::map<std::string, std::vector<std::string>> kRasters = {
        {"tfw", {"tif", "tiff"}},
        {"tifw", {"tif"}},
        {"tiffw", {"tiff"}},
        {"jgw", {"jpg", "jpeg"}},
        {"jpgw", {"jpg"}},
        {"jpegw", {"jpeg"}},
        {"pgw", {"png"}},
        {"pngw", {"png"}},
        {"gfw", {"gif"}},
        {"gifw", {"gif"}},
        {"bpw", {"bmp"}},
        {"bmpw", {"bmp"}},
        {"j2w", {"jp2", "j2k"}},
        {"wld", {"tif", "tiff", "jpg", "jpeg", "png", "gif", "bmp", "jp2"}},
    };
    const auto found = kRasters.find(ending);
    if (found == kRasters.end())
        return std::nullopt;
    // The case of the ending's first letter decides which spelling is tried first, which matters
    // where file names are case-sensitive: MAP.TFW tries MAP.TIF, MAP.tif, MAP.TIFF, then
    // MAP.tiff. An empty ending has already returned above, so dot + 1 is within the string.
    const bool upper = !sidecar.empty() && sidecar[dot + 1] >= 'A' && sidecar[dot + 1] <= 'Z';
    for (const std::string& extension : found->second) {
        std::string big = extension;
        for (char& c : big)
            c = char(c - 'a' + 'A');
        for (const std::string& spelled :
             upper ? std::vector{big, extension} : std::vector{extension, big}) {
            const std::string raster = stem + "." + spelled;
            if (IsFile(raster))
                return raster;
        }
    }
    return std::nullopt;
}

}  // namespace tabtransform
