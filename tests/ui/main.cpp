#include <gtest/gtest.h>

#include <QByteArray>

#include "ui/application.h"

// Qt and fontconfig keep caches until the process ends, which the leak checker would report; the
// test list is also read at build time, outside the test environment.
extern "C" __attribute__((used)) const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    tabtransform::TApplication app(argc, argv);
    // Tests close windows without any event loop to end.
    app.setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
