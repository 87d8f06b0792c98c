/*
 * Scans the arguments for a registration switch, comparing names without regard to letter case.
 */
#include "form/command_line.h"

#include <cctype>
#include <string_view>

namespace tabtransform {

namespace {

bool EqualsIgnoringCase(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast matters because toupper is undefined for negative values, which a plain char
        // can hold. Only `text` is raised, so `upper` must already be in capitals.
        if (std::toupper(static_cast<unsigned char>(text[i])) != upper[i])
            return false;
    }
    return true;
}

}  // namespace

bool HasRegistrationSwitch(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg.empty() || (arg.front() != '-' && arg.front() != '/'))
            continue;
        const std::string_view name = arg.substr(1);
        if (EqualsIgnoringCase(name, "REGSERVER") || EqualsIgnoringCase(name, "UNREGSERVER"))
            return true;
    }
    return false;
}

}  // namespace tabtransform
