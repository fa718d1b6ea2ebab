// The baseline of the main window's start-up benchmark: a bare QMainWindow with what the editor's
// window shows at start (a menu bar, a toolbar, two QsciScintilla views in a splitter over a tab
// widget, three docks and a status bar) and nothing else. It ends at its first painted frame
// (KyFirstPaintProbe) when the benchmark asks.
#include "KyFirstPaintProbe.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    KyFirstPaintProbe::installIfAsked();
    QMainWindow window;
    for (const char* menu : {"&File", "&Edit", "&Search", "Vie&w"}) window.menuBar()->addMenu(QString::fromLatin1(menu));
    QToolBar* toolbar = window.addToolBar(QStringLiteral("Main Toolbar"));
    for (const char* item : {"Save", "Undo", "Redo", "Cut", "Copy", "Paste", "Validate"})
        toolbar->addAction(QString::fromLatin1(item));
    auto* editors = new QSplitter(Qt::Horizontal);
    editors->addWidget(new QsciScintilla());
    editors->addWidget(new QsciScintilla());
    auto* results = new QTabWidget();
    for (const char* sheet : {"Main ()", "Errors ()", "Warnings ()", "Line"}) results->addTab(new QTreeWidget(), QString::fromLatin1(sheet));
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(editors);
    split->addWidget(results);
    window.setCentralWidget(split);
    for (const char* name : {"Open Documents", "Document Structure", "Message Window"}) {
        auto* dock = new QDockWidget(QString::fromLatin1(name), &window);
        dock->setWidget(new QTreeWidget());
        window.addDockWidget(Qt::RightDockWidgetArea, dock);
    }
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Ready")), 1);
    window.resize(910, 866);
    window.show();
    return QApplication::exec();
}
