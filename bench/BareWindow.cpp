// The start-up benchmark's baseline: a Qt program that shows one empty
// window and runs until it is ended. Only Qt Widgets, nothing of the program.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Bare window");
    window.show();
    return QApplication::exec();
}
