/*
 * Runs the `crs` command up to the point where coordinate systems must be known. The arguments are
 * read by a one-option table, which also yields the usage text, and the files left over go to
 * PrintDeclarations, whose status becomes the command's own. Usage errors and --help are settled
 * before that call.
 */
#include "cli/system_moves.h"

#include "cli/option_table.h"

namespace tabtransform {

namespace {

// ReadCommandLine appends operands to a member called `files`, so that name has to stay.
struct CrsCommandOptions {
    bool help = false;
    std::vector<std::string> files;
};

constexpr const char* kCrsUsageHead = R"(Usage: tabtransform-cli crs FILE...
Prints what coordinate system each georeferencing FILE declares, changing nothing: a raster
table's CoordSys clause, an auxiliary file's SRS, a world file's raster's auxiliary file, a .prj
file's WKT; then PROJ's name of it and the EPSG code PROJ identifies it with, with PROJ's
confidence (100 the same object, 70 the same system under another name, 50 the same
definition with something left unsaid).

)";
constexpr const char* kCrsUsageTail = R"(
Exit status:
  0  every FILE declares a coordinate system
  1  a FILE declares none, or cannot be read
  2  a usage error
)";

const CommandTable<CrsCommandOptions>& CrsTable() {
    using Rule = OptionRule<CrsCommandOptions>;
    // Built at the first call and shared by reading and help. The column of 12 leaves two blanks
    // after the ten characters of "-h, --help".
    static const CommandTable<CrsCommandOptions> table{
        kCrsUsageHead,
        12,
        {Rule::Flag(
            "--help", [](CrsCommandOptions& o, const std::string&) { o.help = true; },
            {{"-h, --help", "print this text"}}, "-h")},
        kCrsUsageTail};
    return table;
}

}  // namespace

std::string CrsUsageText() {
    return CommandUsage(CrsTable());
}

// The declarations themselves; in the library that knows the systems, or refused without it.
int PrintDeclarations(const std::vector<std::string>& files, std::ostream& out, std::ostream& err);

int RunCrsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    constexpr const char* kProgram = "tabtransform-cli crs";
    CrsCommandOptions options;
    try {
        // The whole line is read before help is looked at, so "--help --bogus" is refused with 2.
        ReadCommandLine(CrsTable(), args, options);
    } catch (const UsageError& e) {
        err << UsageFailure(kProgram, e.what());
        return 2;
    }
    // Tested before the check for files, since "crs --help" names none.
    if (options.help) {
        out << CrsUsageText();
        return 0;
    }
    if (options.files.empty()) {
        err << UsageFailure(kProgram, "no FILE given");
        return 2;
    }
    return PrintDeclarations(options.files, out, err);
}

}  // namespace tabtransform
