/*
 * Sorts paths into file kinds by their text alone, without touching the disk. KindOfPath tries the
 * specific endings first and falls back on HasTabExtension, which matches anywhere in the path.
 * The table of world-file endings feeds both KindOfPath and KindPatterns, so an ending added there
 * reaches the two together.
 */
#include "formats/file_kind.h"

#include <array>


namespace tabtransform {

namespace {

// Entries must be lower case, because EndsWithBlind lowers only the path's letters.
constexpr std::array<std::string_view, 14> kWorldFileEndings = {
    ".tfw",  ".tifw", ".tiffw", ".jgw", ".jpgw", ".jpegw", ".pgw",
    ".pngw", ".gfw",  ".gifw",  ".bpw", ".bmpw", ".j2w",   ".wld",
};

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether path ends with `ending` (lower-case ASCII), letters compared case-blind.
bool EndsWithBlind(std::string_view path, std::string_view ending) {
    // Without this test the unsigned subtraction below would wrap around for a path shorter than
    // the ending.
    if (path.size() < ending.size())
        return false;
    const std::string_view tail = path.substr(path.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (Lower(tail[i]) != ending[i])
            return false;
    }
    return true;
}

}  // namespace

bool HasTabExtension(std::string_view path) {
    // Only ASCII letters matter to ".TAB", so the locale's upper case is plain ASCII here.
    for (std::size_t i = 0; i + 4 <= path.size(); ++i) {
        if (path[i] != '.')
            continue;
        auto upper = [&](std::size_t k) {
            const char c = path[i + k];
            return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        };
        if (upper(1) == 'T' && upper(2) == 'A' && upper(3) == 'B')
            return true;
    }
    return false;
}

FileKind KindOfPath(std::string_view path) {
    for (const std::string_view ending : kWorldFileEndings) {
        if (EndsWithBlind(path, ending))
            return FileKind::WorldFile;
    }
    if (EndsWithBlind(path, ".aux.xml"))
        return FileKind::AuxXml;
    if (EndsWithBlind(path, ".tif") || EndsWithBlind(path, ".tiff"))
        return FileKind::GeoTiff;
    // Has to come last: "/d.tab/x.tfw" also holds ".tab", yet its ending makes it a world file.
    if (HasTabExtension(path))
        return FileKind::RasterTable;
    return FileKind::Other;
}

std::string KindPatterns() {
    std::string patterns = "*.tab";
    for (const std::string_view ending : kWorldFileEndings)
        patterns.append(" *").append(ending);
    return patterns + " *.aux.xml *.tif *.tiff";
}

}  // namespace tabtransform
