#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "conversion/text_rewrite.h"

namespace tabtransform {

// Reading a chosen file without changing it, in the terms of the system the program runs on.
// Paths are UTF-8 on Windows (converted to UTF-16 for the system) and bytes elsewhere.

// Whether `path` names an existing regular file: a folder, a device or a pipe does not count.
//   IsRegularFile("/data/A.TAB") -> true     IsRegularFile("/data") -> false
bool IsRegularFile(const std::string& path);

// RewriteTabText over the bytes of the file at `path`, handing the new bytes to `write`; the file
// is open only meanwhile, for reading, and others may read it too but not write it where the
// system can say so. Throws RunFailure "Cannot open file "PATH". REASON" (REASON the system's
// text) when it cannot be opened or read, and the failures of RewriteTabText with the path.
RewriteStats RewriteFileText(const std::string& path,
                             const std::function<void(std::string_view)>& write,
                             std::string_view rounding, TMapPoint& point,
                             const TransformParameters& params);

}  // namespace tabtransform
