// KyResultsViews: the results window's views as the document records fill them.
//
// The main window's results window (mainwindow/) makes the views and registers them here; the
// documents layer fills them (fileinfoclass::updateResults and friends) and never includes the
// window. Without registered views every fill answers -1 and changes nothing.
//
// A view names the record it shows in its "Tag" property (viewTag, setViewTag). A row of a list or
// tree carries its message, tag entry or record as RoleData and its image index as RoleImage;
// a sheet tab carries its image index as the tab bar's tab data. The Main, Errors and Warnings lists
// are views over a KyMessageListModel, whose rows are their messages and read their texts when
// shown, so a record empties the views tagged with it (forgetRecord) before its messages go; the
// other lists and trees are QTreeWidgets. Code that walks any of them goes through the views'
// models (QModelIndex, rowData). User-interface thread only.
#pragma once

#include <QIcon>
#include <QModelIndex>
#include <Qt>

#include <cstdint>

class KyEditDocument;
class KyEditView;
class QAbstractItemView;
class QLabel;
class QObject;
class QSplitter;
class QTabWidget;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class KyResultsViews {
public:
    static constexpr int RoleData = Qt::UserRole;
    static constexpr int RoleImage = Qt::UserRole + 1;

    // Sheets of pageControl (their tab indexes are looked up by widget).
    enum Sheet { MainSheet, ErrorsSheet, WarningsSheet, LineSheet, GroupedSheet, AccessibilitySheet, StylesSheet,
                 LinksSheet, StructureSheet, ScratchSheet, ResponseSheet, SheetCount };

    QTabWidget* pageControl = nullptr;          // ResultsPageControl
    QWidget* sheets[SheetCount] = {};
    QTreeView* resultsList = nullptr;           // ResultsListView (a KyMessageListModel's)
    QTreeView* errorsList = nullptr;            // ResultsErrorsListView (a KyMessageListModel's)
    QTreeView* warningsList = nullptr;          // ResultsWarningsListView (a KyMessageListModel's)
    QTreeWidget* lineList = nullptr;            // ResultsLineListView
    QTreeWidget* groupedTree = nullptr;         // ResultsTreeViewNew
    QTreeWidget* accessibilityTree = nullptr;   // AccessibilityTreeView
    QTreeWidget* styleTree = nullptr;           // StyleMessagesTreeView
    QWidget* messagesPanel = nullptr;           // MessagesPanel (the prompt)
    KyEditView* messageEdit = nullptr;          // ResultsMessageEdit (the Message Window)
    QTreeWidget* tagCountList = nullptr;        // TagCountListView
    KyEditView* structureEdit = nullptr;        // LMDStructureEdit
    KyEditView* structureEdit2 = nullptr;       // LMDStructureEdit2 (Document Structure panel)
    QSplitter* structureSplitter = nullptr;
    QWidget* structurePanel = nullptr;          // StructureDockablePanelSPX
    KyEditView* progressEdit = nullptr;         // ResultsProgressEdit
    QTreeWidget* linksList = nullptr;           // LinksListView (a row's data is its link location)
    QLabel* linkLabel = nullptr;                // LinkLabel
    QLabel* absoluteLabel = nullptr;            // AbsoluteLabel
    QTreeWidget* openedList = nullptr;          // OpenedListView
    QWidget* openedPanel = nullptr;             // OpenDockablePanelSPX
    KyEditDocument* masterDocument = nullptr;   // shown by the structure views without a result
    QIcon images[5];                            // error, warning, message, comment, none
    QIcon textFileIcon;                         // the open-documents rows' image (null: none)

    // The index of a sheet's tab, -1 when absent.
    int tabIndex(Sheet sheet) const;
    // The active sheet, SheetCount when none.
    Sheet activeSheet() const;
    void setActiveSheet(Sheet sheet);
    void setSheetImage(Sheet sheet, int imageIndex);
    int sheetImage(Sheet sheet) const;
    void setSheetCaption(Sheet sheet, const char16_t* caption);

    static void* viewTag(const QObject* view);
    static void setViewTag(QObject* view, void* record);
    // The data of a row (null for none); an index names its row by any of its columns.
    static void* rowData(const QTreeWidgetItem* item);
    static void* rowData(const QModelIndex& index);
    // The first selected row of a list or tree (column 0; invalid for none).
    static QModelIndex selectedRow(const QAbstractItemView* view);
    // Empties a list or tree, whichever model it shows.
    static void clearView(QAbstractItemView* view);
    // Empties every view whose Tag is record (the record's results went), the Message Window
    // among them, and clears the Tag.
    void forgetRecord(void* record);
};

// Registers the views (null when the window goes); the registered views or null.
void KySetResultsViews(KyResultsViews* views);
KyResultsViews* KyGetResultsViews();
