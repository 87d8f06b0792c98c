/*
 * Reads, checks, repairs, counts and writes UTF-8 around one strict decoder, Utf8Sequence. The
 * functions that walk a text call it at the current position and step on by the length it returns.
 * A length of 0 means that no sequence starts there, and each caller answers that in its own way:
 * a refusal, a U+FFFD, or the plain byte count.
 */
#include "core/utf8.h"

namespace tabtransform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

// `at` must be below text.size(), as the lead byte is read unchecked. On a 0, `code` may hold a
// partial value, so callers test the length first.
std::size_t Utf8Sequence(std::string_view text, std::size_t at, char32_t& code) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        // E0 80 to E0 9F would spell values below U+0800, which two bytes already hold.
        low = lead == 0xE0 ? 0xA0 : low;    // no overlong forms
        high = lead == 0xED ? 0x9F : high;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : low;    // no overlong forms
        high = lead == 0xF4 ? 0x8F : high;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // Checked before the loop, so a sequence cut short by the end of the text never reads past it.
    if (at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[at + k]);
        if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF))
            return 0;
        // Each further byte adds six bits: for D0 96, 0x10 shifted is 0x400, and 0x16 makes it
        // 0x416.
        code = code << 6 | (b & 0x3F);
    }
    return length;
}

bool IsWellFormedUtf8(std::string_view text) {
    char32_t code;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Sequence(text, i, code);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string WellFormedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char32_t code;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t length = Utf8Sequence(text, i, code); length != 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            AppendUtf8(out, kReplacement);
            // Only one byte is skipped, so a good sequence right after a bad lead byte is still
            // kept.
            ++i;
        }
    }
    return out;
}

std::size_t CodePoints(std::string_view text) {
    std::size_t count = 0;
    char32_t code;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const std::size_t length = Utf8Sequence(text, i, code);
        if (length == 0)
            return text.size();
        i += length;
    }
    return count;
}

void AppendUtf8(std::string& out, char32_t code) {
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = kReplacement;
    // The lead byte's high bits tell the length: U+0416 gives C0 | 10 = D0, then 80 | 16 = 96.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace tabtransform
