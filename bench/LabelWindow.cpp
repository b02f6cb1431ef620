// The start-up benchmark's second baseline: a Qt program that shows one
// window with one line of text and runs until it is ended. Any program that
// shows text pays for loading its first font; the empty window does not.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window("Markdown to HTML, one file or a whole folder.");
    window.setWindowTitle("Label window");
    window.show();
    return QApplication::exec();
}
