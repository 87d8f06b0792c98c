/*
 * The parts of command-line reading and usage text that need no options type, kept out of the
 * header's templates: ReadCommandLine sorts each argument with IsOptionWord before splitting it,
 * and CommandUsage passes its collected rows to RenderUsage.
 */
#include "cli/option_table.h"

namespace tabtransform {

bool IsOptionWord(const std::string& arg) {
    return arg.size() >= 2 && arg[0] == '-';
}

OptionWord SplitOptionWord(const std::string& arg) {
    // The cut is at the first '=': "--from-crs=a=b" carries "a=b", and "--from-crs=" carries an
    // empty value, which still counts as given.
    if (const auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0)
        return {arg.substr(0, eq), arg.substr(eq + 1)};
    return {arg, std::nullopt};
}

std::string RenderUsage(std::string_view head, std::size_t column,
                        const std::vector<std::vector<UsageRow>>& rows, std::string_view tail) {
    std::string text(head);
    for (const std::vector<UsageRow>& option : rows) {
        for (const UsageRow& row : option) {
            text += "  ";
            text += row.shown;
            // An option wider than its column is followed by one blank.
            text.append(row.shown.size() < column ? column - row.shown.size() : 1, ' ');
            text += row.text;
            text += '\n';
        }
    }
    return text += tail;
}

std::string UsageFailure(std::string_view program, std::string_view message) {
    std::string text(program);
    text += ": ";
    text += message;
    text += "\nTry '";
    text += program;
    text += " --help'.\n";
    return text;
}

}  // namespace tabtransform
