#pragma once

#include <string>
#include <string_view>

#include "files/file_ops.h"
#include "files/system_files.h"
#include "run/run_report.h"

namespace tabtransform {

// The one rule for which chosen paths a run takes, told without reading them. The run's first
// look at every path (RunConversion), the window's preview (PlanPreview) and --plot (PlotCommand)
// all go by it, so that what the preview draws is what a run converts. A path is skipped, the
// first of these that holds giving the reason:
//   Missing     it names nothing that can be looked at;
//   NotRegular  it names a folder, a pipe, a device;
//   Leftover    it is the temporary file of an interrupted rewrite (IsLeftoverTemporary), of a
//               table or of any other file;
//   OtherKind   its name is of no kind a run rewrites (KindOfPath gives FileKind::Other).
// Every other path is taken: a raster table, a world file, a GDAL auxiliary file or a GeoTIFF
// (which a run still skips when it holds no georeferencing, SkipReason::NoGeoreferencing, or
// when the program cannot write GeoTIFFs, SkipReason::NoGeoTiffs).

// Why a run skips a path whose look gave the error `looked` (0: found) and the stamp `stamp`;
// SkipReason::None when it takes the path.
//   "/d/a.tab", "/d/a.TFW", "/d/sheet.tab.aux.xml" (regular files)  -> None
//   "/d/scan.tif", "/d/scan.TIFF" (regular files)                      -> None
//   "/d/plan.txt", "/d/a.png" (regular files)                        -> OtherKind
//   "/d/gone.tab" (ENOENT) -> Missing        "/d/dir.tab" (a folder) -> NotRegular
//   "/d/.a.tab.tabtransform-Ab12Cd", "/d/.a.tfw.tabtransform-Ab12Cd" -> Leftover
SkipReason SkipReasonOf(std::string_view path, SystemError looked, const FileStamp& stamp);

// Looks at the path (StampOf: symbolic links followed, through `ops` on POSIX systems), then
// goes by the rule above.
SkipReason SkipReasonOf(const std::string& path, const FileOps& ops = SystemFileOps());

// A reason in the words of the run's report ("skipped: PATH (WORDS)"):
//   Missing    -> "not an existing file"
//   NotRegular -> "not a regular file"
//   Leftover   -> "temporary file of an interrupted rewrite"
//   OtherKind  -> "not named as a raster table, world file, .aux.xml or GeoTIFF"
//   NoGeoreferencing -> "no georeferencing inside: neither a geotransform nor GCPs"
//   NoGeoTiffs -> "GeoTIFF files cannot be moved by this program: it was built without GDAL"
//   None       -> ""
const char* SkipReasonText(SkipReason why);

}  // namespace tabtransform
