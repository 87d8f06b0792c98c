#include "geotiff_module.h"
#include "ui/FGreed.h"
#include "ui/FMain.h"
#include "ui/application.h"
#include "ui/language.h"
#include "form/command_line.h"
#ifdef TABTRANSFORM_WINDOW_SYSTEMS
#include "window_systems.h"
#endif

int main(int argc, char** argv) {
    // The program has no component objects of its own to register or unregister.
    if (tabtransform::HasRegistrationSwitch(argc, argv))
        return 0;

    tabtransform::TApplication app(argc, argv);
    // The language chosen last, else the user's: Russian for Russian, English otherwise.
    tabtransform::SettingsLanguageStore languages;
    tabtransform::SetWindowLanguage(
        tabtransform::StartLanguage(languages, tabtransform::SystemUiLanguages()));
    tabtransform::TMain mainWindow;
    tabtransform::TGreed greed(&mainWindow);
    mainWindow.SetProgressWindow(&greed);
#ifdef TABTRANSFORM_WINDOW_SYSTEMS
    mainWindow.SetCoordinateSystems(tabtransform::MakeWindowSystems());
#endif
    mainWindow.Form().SetGeoTiffs(tabtransform::LoadedGeoTiffs);
    mainWindow.show();
    app.exec();
    return 0;
}
