// Rewrites the files named on its command line with the options of tabtransform-cli, one file at
// a time and without the safety of a run: enough to hand GDAL a rewritten file.
// Prints "rewritten: PATH (what was moved)" or "unreadable: PATH (reason)" for each file.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "conversion/aux_xml.h"
#include "conversion/file_kind.h"
#include "conversion/safe_replace.h"
#include "conversion/world_file.h"
#include "core/decimal_separator.h"
#include "core/recalculation.h"

using namespace tabtransform;

int main(int argc, char** argv) {
    const CliOptions options = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    SetDecimalSeparator('.');
    TransformParameters params;
    Displays displays;
    Recalculate(options.fields, params, displays);
    int status = 0;
    for (const std::string& path : options.files) {
        const FileKind kind = KindOfPath(path);
        if (kind == FileKind::RasterTable) {
            TMapPoint point;
            const FileResult r = ConvertTabFile(path, options.digits, point, params);
            std::cerr << "rewritten: " << path << " ("
                      << MovedPhrase({.controlPoints = r.controlPoints}) << ")\n";
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        in.close();
        KeyMap map(params, options.digits);
        try {
            const RewrittenText out = kind == FileKind::WorldFile ? RewriteWorldFile(text, map)
                                                                  : RewriteAuxXml(text, map);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << out.text;
            std::cerr << "rewritten: " << path << " (" << MovedPhrase(out.moved) << ")\n";
        } catch (const UnreadableFile& e) {
            std::cerr << "unreadable: " << path << " (" << e.what() << ")\n";
            status = 1;
        }
    }
    return status;
}
