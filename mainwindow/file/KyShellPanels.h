// KyShellPanels: the two file-browser panels "Shell 1" and "Shell 2" (the docks
// Shell1DockablePanelSPX and Shell2DockablePanelSPX). Each holds a folder tree and a file list
// over the desktop's file-system model, side by side under a splitter, with a combo box of file
// filters ("HTML Files (*.htm;*.html)", from the interface settings' filter list) above the list.
// A double click in a list opens its selected files in the editor.
//
// A panel's controls are made the first time it is visible, with its stored folder, filter and
// column widths; the splitter position, filter, folder, sort column and column widths are written
// back to the interface settings as they change (and so stored at shut-down). The models follow
// changes on disk only with the dynamic refresh option; Refresh always reads the folders again.
// User-interface thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <string>

#include "KyFormContext.h"

class KyFileFeature;
class KyFormCommands;
class QComboBox;
class QDockWidget;
class QFileSystemModel;
class QModelIndex;
class QSplitter;
class QTreeView;
class StrStore;
class StrStoreEx;

class KyShellPanels : public QObject {
public:
    // One panel's controls (null until made).
    struct Panel {
        QDockWidget* dock = nullptr;
        QSplitter* splitter = nullptr;   // Shell1Splitter / Shell2Splitter
        QTreeView* tree = nullptr;       // shell1Tree / shell2Tree: folders
        QTreeView* list = nullptr;       // shell1List / shell2List: the files of the tree's folder
        QComboBox* filters = nullptr;    // ShellListFileFilterCombo / ShellListFileFilterCombo2
        QFileSystemModel* folders = nullptr;
        QFileSystemModel* files = nullptr;
    };

    KyShellPanels(KyFileFeature& file, KyFormContext context) : file(file), context(context) {}
    void registerCommands(KyFormCommands& commands);

    // The patterns of a filter entry: the text after its first "(", blanks trimmed, up to the ")"
    // that must end it, split at ";" (or ","). False (patterns empty) without "(" or the closing ")".
    static bool filterPatterns(const std::u16string& entry, QStringList& patterns);

    // Makes the controls of each visible panel that has none.
    void createShells();
    Panel& panel(int number) { return number == 1 ? shell1 : shell2; }
    // The folder a panel's tree shows (empty without a tree).
    QString selectedFolder(int number) const;
    // Shows a folder in a panel.
    void showFolder(int number, const QString& folder);

    void ShellListFileFilterComboChange(int number);
    void ShellListDblClickOpen(int number);
    void ShellTreeChange(int number);
    // Reads the shown folders again (the models are made anew).
    void ViewRefreshShellWindowsClick();
    // Whether the panels follow changes on disk by themselves ("Enable dynamic refresh in the Shell
    // Windows", interfaceclass::Flags2ShellAutoRefresh; off: only Refresh reads a folder again).
    static bool dynamicRefresh();
    // Applies that option to the panels made.
    void applyRefreshOption();
    void ShellListNewFolderClick();
    void ViewShellClick(int number);
    // The width (at 96 DPI) a shown panel has at least: its folders and a file's name beside them.
    static constexpr int SmallestShownWidth = 420;
    void ShellSplitterChange(int number);

private:
    static QFileSystemModel* makeFolderModel(QObject* owner);
    static QFileSystemModel* makeFileModel(QObject* owner);
    void connectTree(int number);
    // New models for a panel's tree and list, showing what the old ones showed.
    void remakeModels(int number);
    static StrStoreEx& columnWidths(int number);
    // The list's sort column and widths into the interface settings.
    void keepColumnWidths(int number);
    void createShellAux(Panel& shell, StrStore& folder, const char16_t* name, int number);
    void loadFilterCombo(QComboBox* combo);
    // A panel just shown narrower than SmallestShownWidth is widened to it.
    void widenShown(int number);

    KyFileFeature& file;
    KyFormContext context;
    KyFormCommands* commands = nullptr;   // the lists' popup menu
    Panel shell1;
    Panel shell2;
    bool rebuilding = false;   // models being replaced: their signals change no setting
};
