// The baseline of the editor's start-up benchmark: a bare Qt program that shows one QMainWindow
// and quits the first time its event loop idles.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.show();
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &application,
                     [] { QCoreApplication::quit(); });
    return QApplication::exec();
}
