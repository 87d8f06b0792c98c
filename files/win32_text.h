#pragma once

// Texts between the program and Windows (built for Windows only). The program keeps paths and
// messages as UTF-8; Windows takes and gives UTF-16. A lone surrogate in a file name, which UTF-8
// cannot hold, goes through as the three bytes of its code unit (WTF-8), so every name that
// Windows gives comes back to it unchanged.
//   Utf16("C:\\Карты\\План 1.TAB")  -> L"C:\\Карты\\План 1.TAB"
//   Utf8(L"Выход")                   -> "Выход" (10 bytes)

#include <string>
#include <string_view>

namespace tabtransform {

std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);

// The system's text for a Win32 error code, in the user's language, without the line break at
// its end; "error N" when the system has none.
//   SystemMessage(32) -> "The process cannot access the file because it is being used by
//                         another process."
std::string SystemMessage(unsigned long error);

}  // namespace tabtransform
