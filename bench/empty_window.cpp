// The least a Qt Widgets program can show: one empty top-level window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("empty");
    window.resize(640, 480);
    window.show();
    return app.exec();
}
