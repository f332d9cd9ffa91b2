#include <QApplication>
#include <QLabel>

// Entry of the desktop program. The main window replaces this placeholder.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QLabel label("Marowen: the main window is not built yet.");
    label.setWindowTitle("Marowen");
    label.resize(400, 100);
    label.show();
    return app.exec();
}
