#include "run/path_rule.h"

#include "files/safe_replace.h"
#include "formats/file_kind.h"

namespace tabtransform {

SkipReason SkipReasonOf(std::string_view path, SystemError looked, const FileStamp& stamp) {
    if (looked != 0)
        return SkipReason::Missing;
    if (!stamp.regular)
        return SkipReason::NotRegular;
    // Before the kind: a leftover's name holds ".tabtransform-", which KindOfPath would take for
    // a table's ".TAB"; it is a leftover and nothing else, whatever file it was to replace.
    if (IsLeftoverTemporary(path))
        return SkipReason::Leftover;
    if (KindOfPath(path) == FileKind::Other)
        return SkipReason::OtherKind;
    return SkipReason::None;
}

SkipReason SkipReasonOf(const std::string& path, const FileOps& ops) {
    FileStamp stamp;
    const SystemError looked = StampOf(path, stamp, ops);
    return SkipReasonOf(path, looked, stamp);
}

const char* SkipReasonText(SkipReason why) {
    switch (why) {
        case SkipReason::Missing:
            return "not an existing file";
        case SkipReason::NotRegular:
            return "not a regular file";
        case SkipReason::Leftover:
            return "temporary file of an interrupted rewrite";
        case SkipReason::OtherKind:
            return "not named as a raster table, world file, .aux.xml or GeoTIFF";
        case SkipReason::NoGeoreferencing:
            return "no georeferencing inside: neither a geotransform nor GCPs";
        case SkipReason::NoGeoTiffs:
            return "GeoTIFF files cannot be moved by this program: it was built without GDAL";
        case SkipReason::None:
            break;
    }
    return "";
}

}  // namespace tabtransform
