#pragma once

#include <windows.h>

namespace tabtransform::win32 {

// Registers a window class of this program: the arrow cursor, and the face of a dialog behind the
// controls, or no background at all for a window that paints every pixel itself. A second
// registration of the same name fails and leaves the first in place, so a window may register its
// class each time it is made.
inline void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, bool paintsItself = false) {
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = procedure;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    kind.hbrBackground = paintsItself ? nullptr : GetSysColorBrush(COLOR_BTNFACE);
    kind.lpszClassName = name;
    RegisterClassExW(&kind);
}

// The object a window is made for (the last argument of CreateWindowExW): kept at WM_NCCREATE,
// the first message a window gets, and found again for every later one (null before).
inline void KeepWindowObject(HWND hwnd, LPARAM ncCreate) {
    SetWindowLongPtrW(
        hwnd, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(ncCreate)->lpCreateParams));
}

template <typename Object>
Object* WindowObject(HWND hwnd) {
    return reinterpret_cast<Object*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

}  // namespace tabtransform::win32
