#pragma once

// The program's window on Windows: the main window with its entry fields, angle displays,
// rounding menu, convert and exit buttons, status bar and menu bar, and the progress window of a
// run. A view of MainForm only: every edit, click and drop goes to the form, and the window shows
// what the form hands back; every control carries the ID that control_ids.h gives its name.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "form/catalogue.h"
#include "form/system_choice.h"
#include "win32/fit_window.h"

namespace tabtransform::win32 {

// What a test may put in place of the dialogs and the desktop: the file dialog (given its title;
// an empty list is a cancelled dialog), the message boxes (the text, and whether it is the error box), the yes/no
// question, the desktop's handling of links, and the preview window (the SVG and its note; true
// to convert). `previewShown` keeps the real preview window and is called with it once it is on
// screen, from inside its wait, where a test looks at it and clicks a button.
struct WindowSeams {
    std::function<std::vector<std::string>(const std::wstring& title)> chooseFiles;
    std::function<void(const std::wstring& text, bool error)> showMessage;
    std::function<bool(const std::wstring& question)> confirm;
    std::function<bool(const std::wstring& link)> openLink;
    std::function<bool(const std::string& svg, const std::wstring& note)> preview;
    std::function<void(HWND preview)> previewShown;
    FitWindowSeams fit;  // the points files of the window of common points
    // Where "Системы координат…" finds the coordinate systems, asked when it is first chosen
    // (none: GeodesyDllSystems(GeodesyDllPath()), the DLL beside the program); nullptr for none.
    std::function<std::unique_ptr<CoordinateSystems>()> systems;
    // The language the window starts in, and where "Язык / Language" remembers a choice (none:
    // the registry, RegistryLanguageStore).
    Language language = Language::Russian;
    LanguageStore* languages = nullptr;
};

// The choice of "Язык / Language" in the registry: HKEY_CURRENT_USER\Software\tabtransform,
// the text value Language ("ru" or "en").
class RegistryLanguageStore : public LanguageStore {
  public:
    std::optional<std::string> Read() const override;
    void Write(const std::string& code) override;
};

// The user's default interface language (GetUserDefaultUILanguage) as a language tag: "ru-RU",
// "en-US".
std::string UserUiLanguage();

// The language the program starts in: the one last chosen, else Russian for a Russian user and
// English for any other.
Language StartLanguage();


// The program's name on the task bar and the caption of every message box, and the main
// window's caption, in Russian; the window takes them from the catalogue in its language.
inline constexpr const wchar_t* kApplicationTitle = L"Трансформирование TAB файлов";
inline constexpr const wchar_t* kMainCaption =
    L"Трансформирование координатной привязки растра в TAB файлах  программы MapInfo";

// Creates the main window (client area 601 x 373 at 120, 110) and the hidden progress window in
// seams.language, shows the main window with the focus in ED1 and returns it.
HWND CreateMainWindow(HINSTANCE instance, WindowSeams seams = {});

// The progress window that belongs to a main window.
HWND ProgressWindowOf(HWND main);

// Runs the event loop until the main window is closed; returns 0.
int RunEventLoop();

}  // namespace tabtransform::win32
