// The window program's entry on Windows.

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <string>
#include <vector>

#include "files/win32_text.h"
#include "form/command_line.h"
#include "win32/main_window.h"

// Turns the command line into UTF-8 arguments, leaves with 0 if they hold a registration switch,
// and otherwise creates the main window and returns the event loop's status.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // The component object switches end the program at once: it has nothing to register.
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(tabtransform::Utf8(argv[i]));
    LocalFree(argv);
    // Filled only once the strings are complete: a growing vector moves its strings, which could
    // leave earlier pointers dangling.
    std::vector<const char*> pointers;
    for (const std::string& a : args)
        pointers.push_back(a.c_str());
    if (tabtransform::HasRegistrationSwitch(argc, pointers.data()))
        return 0;

    // The window and its event loop run between this call and CoUninitialize, on the same thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    tabtransform::win32::WindowSeams seams;
    seams.language = tabtransform::win32::StartLanguage();
    tabtransform::win32::CreateMainWindow(instance, std::move(seams));
    const int status = tabtransform::win32::RunEventLoop();
    CoUninitialize();
    return status;
}
