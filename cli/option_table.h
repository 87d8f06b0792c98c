#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabtransform {

// A command line that cannot be understood; the text says what is wrong.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One row of the option list of a usage text: the option as shown and what it does. A row that
// shows nothing goes on with the text of the row above.
//   {"--digits N", "decimal places the coordinates keep"} at column 25 ->
//   "  --digits N               decimal places the coordinates keep\n"
struct UsageRow {
    std::string_view shown;
    std::string_view text;
};

// One option of a command: how it is spelled, whether a value follows it, and where that value
// goes.
template <typename Options>
struct OptionRule {
    // Puts the value into the options (a flag gets ""), or throws UsageError for a value the
    // option refuses.
    using Store = void (*)(Options& options, const std::string& value);

    std::string_view name;   // "--digits"; empty for rows the usage text shows and no word matches
    std::string_view alias;  // a second spelling ("-h" beside "--help"), or empty
    bool takesValue = false;
    Store store = nullptr;
    std::vector<UsageRow> usage;  // the option's rows in the usage text, in order

    // An option followed by its value: "--digits 2", "--digits=2".
    static OptionRule Value(std::string_view name, Store store, std::vector<UsageRow> usage) {
        return {name, {}, true, store, std::move(usage)};
    }
    // An option alone: "--dry-run"; "--dry-run=1" is refused. `alias` spells it a second way.
    static OptionRule Flag(std::string_view name, Store store, std::vector<UsageRow> usage,
                           std::string_view alias = {}) {
        return {name, alias, false, store, std::move(usage)};
    }
    // Rows of the usage text that no option of the table reads ("--", which every command reads).
    static OptionRule Shown(std::vector<UsageRow> usage) {
        return {{}, {}, false, nullptr, std::move(usage)};
    }
};

// A command's options and the usage text around them: the commands of tabtransform-cli differ in
// their tables alone, and one reading and one usage text serve them all.
template <typename Options>
struct CommandTable {
    std::string_view head;   // the usage text above the option rows
    std::size_t column = 0;  // where the text of an option row begins, after two blanks
    std::vector<OptionRule<Options>> options;
    std::string_view tail;  // the usage text below the option rows
};

// An argument that names an option: it begins with '-' and is more than "-".
bool IsOptionWord(const std::string& arg);

// "--name=VALUE" gives the name and the value; any other option word is a name alone ("-h=1"
// included, so that it is refused whole).
struct OptionWord {
    std::string name;
    std::optional<std::string> value;
};
OptionWord SplitOptionWord(const std::string& arg);

// The usage text: the head, one line per row of each option, the tail.
std::string RenderUsage(std::string_view head, std::size_t column,
                        const std::vector<std::vector<UsageRow>>& rows, std::string_view tail);

// The lines a refused command line prints before exiting with 2:
//   "tabtransform-cli fit: no POINTS file given\nTry 'tabtransform-cli fit --help'.\n"
std::string UsageFailure(std::string_view program, std::string_view message);

// Reads the arguments after the command's name by its table, in their order:
// - "--" ends the options: every argument after it is an operand;
// - "-", and each argument not beginning with '-', is an operand, appended to `options.files`;
// - "--name=VALUE" carries its value in the same argument; else an option that takes a value takes
//   the next argument whole, even one beginning with '-' ("--to-station -5.5,3" and
//   "--to-station=-5.5,3" alike);
// - each value goes where its rule puts it, in the order given; a later value of the same option
//   replaces an earlier one.
// Throws UsageError at the first argument that fails: "unknown option --bogus" ("--bogus=1"
// too), "--digits needs a value", "--angles takes no value", or the refusal of a rule's `store`.
template <typename Options>
void ReadCommandLine(const CommandTable<Options>& table, const std::vector<std::string>& args,
                     Options& options) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || !IsOptionWord(arg)) {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        OptionWord word = SplitOptionWord(arg);
        const OptionRule<Options>* rule = nullptr;
        for (const OptionRule<Options>& candidate : table.options) {
            if (!candidate.name.empty() &&
                (word.name == candidate.name || word.name == candidate.alias)) {
                rule = &candidate;
                break;
            }
        }
        if (rule == nullptr)
            throw UsageError("unknown option " + word.name);
        if (rule->takesValue && !word.value) {
            if (i + 1 >= args.size())
                throw UsageError(word.name + " needs a value");
            word.value = args[++i];
        } else if (!rule->takesValue && word.value) {
            throw UsageError(word.name + " takes no value");
        }
        rule->store(options, word.value.value_or(std::string()));
    }
}

// The usage text of the command's `--help`.
template <typename Options>
std::string CommandUsage(const CommandTable<Options>& table) {
    std::vector<std::vector<UsageRow>> rows;
    for (const OptionRule<Options>& rule : table.options)
        rows.push_back(rule.usage);
    return RenderUsage(table.head, table.column, rows, table.tail);
}

}  // namespace tabtransform
