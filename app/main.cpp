#include "geotiff_module.h"
#include "ui/FGreed.h"
#include "ui/FMain.h"
#include "ui/application.h"
#include "form/command_line.h"

int main(int argc, char** argv) {
    // The program has no component objects of its own to register or unregister.
    if (tabtransform::HasRegistrationSwitch(argc, argv))
        return 0;

    tabtransform::TApplication app(argc, argv);
    tabtransform::TMain mainWindow;
    tabtransform::TGreed greed(&mainWindow);
    mainWindow.SetProgressWindow(&greed);
    mainWindow.Form().SetGeoTiffs(tabtransform::LoadedGeoTiffs);
    mainWindow.show();
    app.exec();
    return 0;
}
