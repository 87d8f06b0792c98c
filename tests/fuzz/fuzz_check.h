#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace fuzz {

// Stops the run on a broken property, with enough said to understand the crash file.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "\nPROPERTY VIOLATED: %s\n", what);
    if (!detail.empty()) {
        std::fprintf(stderr, "  detail: ");
        for (const char c : detail) {
            const auto b = static_cast<unsigned char>(c);
            if (b >= 32 && b < 127 && b != '\\')
                std::fputc(b, stderr);
            else
                std::fprintf(stderr, "\\x%02x", b);
        }
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
    __builtin_trap();
}

inline void Require(bool condition, const char* what, std::string_view detail = {}) {
    if (!condition)
        Fail(what, detail);
}

inline std::string NotAFloatMessage(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid floating point value";
}

// A message as what() hands it out: a C string, so a text with a NUL byte ends there.
inline std::string AsWhat(const std::string& message) {
    return message.substr(0, message.find('\0'));
}

// The only failures the arithmetic may report. A text that holds a NUL byte cuts its message
// short, so a message that names a text is only known by its start here; the targets that know
// the text compare the whole message.
inline bool IsKnownMessage(const std::string& message) {
    return message == tabtransform::kInvalidOperation || message == tabtransform::kOverflow ||
           message.starts_with('\'');
}

// Either the text the call produced or the message it failed with; two calls agree when both
// are equal.
struct Outcome {
    bool failed = false;
    std::string text;

    bool operator==(const Outcome&) const = default;
    std::string Describe() const { return (failed ? "failed: " : "gave: ") + text; }
};

template <typename Call>
Outcome Capture(Call&& call) {
    try {
        return {false, call()};
    } catch (const tabtransform::ConversionError& e) {
        Require(IsKnownMessage(e.what()), "failure with an unknown message", e.what());
        return {true, e.what()};
    }
}

}  // namespace fuzz
