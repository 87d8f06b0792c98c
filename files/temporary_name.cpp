/*
 * Knows a leftover temporary file by its name alone, taking the fixed mark and the number of
 * random characters from kTemporarySuffix.
 */
#include "files/temporary_name.h"

#include <algorithm>

namespace tabtransform {

bool IsTemporaryName(std::string_view name) {
    const std::string_view suffix(kTemporarySuffix);
    const std::string_view mark = suffix.substr(0, suffix.find('X'));
    const std::size_t random = suffix.size() - mark.size();
    // The 2 stands for the leading dot and at least one character of the file's own name.
    if (name.size() < 2 + suffix.size() || name.front() != '.')
        return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    auto alphanumeric = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    return tail.substr(0, mark.size()) == mark &&
           std::all_of(tail.end() - random, tail.end(), alphanumeric);
}

}  // namespace tabtransform
