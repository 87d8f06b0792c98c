#pragma once

#include <windows.h>

#include <string>

#include "files/win32_text.h"

namespace tabtransform::win32 {

// The text of a control, as UTF-8.
inline std::string WindowText(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return Utf8(text);
}

}  // namespace tabtransform::win32
