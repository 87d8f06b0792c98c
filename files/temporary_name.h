#pragma once

#include <string_view>

namespace tabtransform {

// How a rewrite names the temporary file of a new text beside its file: "." + the file's name +
// kTemporarySuffix, the X's made six random letters or digits. The same on every system, so that
// a leftover of one is known on the other.
inline constexpr char kTemporarySuffix[] = ".tabtransform-XXXXXX";

// Whether a file name (no folder) is such a temporary name.
//   ".a.tab.tabtransform-Ab12Cd" -> true    "a.tab.tabtransform-Ab12Cd" -> false
//   ".a.tab.tabtransform-Ab12C!" -> false   ".tabtransform-Ab12Cd" -> false
bool IsTemporaryName(std::string_view name);

}  // namespace tabtransform
