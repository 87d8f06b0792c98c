/*
 * Converts between UTF-8 and UTF-16 one code point at a time, and turns the system's error texts
 * into UTF-8. Neither conversion reports an error: malformed input still gives some text.
 */
#include "files/win32_text.h"

#include <windows.h>

namespace tabtransform {

std::wstring Utf16(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        unsigned long code = c;
        std::size_t length = 1;
        // The lead byte tells the length, and the mask strips its marker bits. The bytes D0 9F
        // give 0x10, then (0x10 << 6) | 0x1f = 0x41f.
        if (c >= 0xf0) {
            length = 4;
            code = c & 0x07;
        } else if (c >= 0xe0) {
            length = 3;
            code = c & 0x0f;
        } else if (c >= 0xc0) {
            length = 2;
            code = c & 0x1f;
        }
        // A sequence cut off by the end of the text becomes one replacement character.
        if (i + length > utf8.size()) {
            out += static_cast<wchar_t>(0xfffd);
            break;
        }
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
        i += length;
        // Past 0xffff two units are needed: 0x1f600 less 0x10000 is 0xf600, which splits into d83d
        // and de00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<wchar_t>(0xd800 + (code >> 10));
            out += static_cast<wchar_t>(0xdc00 + (code & 0x3ff));
        } else {
            out += static_cast<wchar_t>(code);
        }
    }
    return out;
}

std::string Utf8(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        unsigned long code = static_cast<unsigned short>(utf16[i]);
        // Only a high surrogate followed by a low one is joined. One that stands alone keeps its
        // value and takes the three-byte branch below.
        if (code >= 0xd800 && code < 0xdc00 && i + 1 < utf16.size()) {
            const unsigned long low = static_cast<unsigned short>(utf16[i + 1]);
            if (low >= 0xdc00 && low < 0xe000) {
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                ++i;
            }
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xe0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
    }
    return out;
}

// The system allocates the buffer, so the text is copied before LocalFree.
// FORMAT_MESSAGE_IGNORE_INSERTS leaves marks such as %1 in place, as there are no arguments to
// fill them.
std::string SystemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr)
        return "error " + std::to_string(error);
    std::wstring message(text, length);
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return Utf8(message);
}

}  // namespace tabtransform
