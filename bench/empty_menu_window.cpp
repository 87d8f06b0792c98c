// The least a Qt Widgets program with a menu bar can show: an empty main window with one menu.
// A menu bar costs a window's start-up about as much as the whole rest of an empty window.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Exit"));
    window.setWindowTitle(QStringLiteral("empty"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
