/*
 * Turns FILE arguments into the paths a run works on, by listing folders and by matching names
 * against wildcards. Each function builds a new list in argument order and sorts only what one
 * argument produced, so the order in which the file system lists names does not show. Duplicates
 * stay: a file reached by two arguments appears twice.
 */
#include "cli/file_arguments.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "files/safe_replace.h"
#include "formats/file_kind.h"

namespace tabtransform {

namespace {

namespace fs = std::filesystem;

// A UTF-8 path as the file system's own, and back: on Windows a std::string path would be read
// in the ANSI code page.
fs::path PathOf(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string TextOf(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Folds ASCII letters only, independent of the locale, so the bytes of longer UTF-8 characters
// must match exactly.
char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::vector<std::string> ExpandFolders(const std::vector<std::string>& paths) {
    std::vector<std::string> expanded;
    for (const std::string& path : paths) {
        std::error_code error;
        // symlink_status looks at the link and not its target, so a link to a folder stays a plain
        // path, as does a path that does not exist.
        if (!fs::is_directory(fs::symlink_status(PathOf(path), error))) {
            expanded.push_back(path);
            continue;
        }
        std::vector<std::string> found;
        for (fs::recursive_directory_iterator it(PathOf(path), error), end; !error && it != end;
             it.increment(error)) {
            std::error_code kindError;
            // This test does follow links: a link to a folder is dropped here, and a link to a
            // file goes on to the checks below.
            if (it->is_directory(kindError))
                continue;
            const std::string name = TextOf(it->path());
            if (KindOfPath(name) != FileKind::Other && !IsLeftoverTemporary(name))
                found.push_back(name);
        }
        // Compares bytes over the whole path, so capitals sort before small letters.
        std::sort(found.begin(), found.end());
        expanded.insert(expanded.end(), found.begin(), found.end());
    }
    return expanded;
}

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
    // The classic walk with one point to go back to: the last '*' and where it began to match.
    std::size_t n = 0, p = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Folded(pattern[p]) == Folded(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // Lets the last '*' take one more character and tries again. With "*.tab" on
            // "a.b.tab", the first dot fits, 'b' does not fit 't', and matching restarts at index
            // 2.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which can match nothing, may remain.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& paths) {
    std::vector<std::string> expanded;
    for (const std::string& path : paths) {
        const std::size_t cut = path.find_last_of("/\\");
        // Keeps its separator, so the results begin exactly as the argument was typed.
        const std::string folder = cut == std::string::npos ? "" : path.substr(0, cut + 1);
        const std::string pattern = path.substr(folder.size());
        if (pattern.find_first_of("*?") == std::string::npos) {
            expanded.push_back(path);
            continue;
        }
        std::vector<std::string> found;
        std::error_code error;
        // The "." serves the listing only and does not appear in the results.
        for (fs::directory_iterator it(PathOf(folder.empty() ? "." : folder), error), end;
             !error && it != end; it.increment(error)) {
            std::error_code kindError;
            if (it->is_directory(kindError))
                continue;
            const std::string name = TextOf(it->path().filename());
            if (MatchesWildcard(name, pattern))
                found.push_back(folder + name);
        }
        if (found.empty()) {
            expanded.push_back(path);
            continue;
        }
        std::sort(found.begin(), found.end());
        expanded.insert(expanded.end(), found.begin(), found.end());
    }
    return expanded;
}

}  // namespace tabtransform
