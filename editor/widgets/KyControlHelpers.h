// The helpers that give the editor's windows one look and one behaviour: the common set-up of list
// views, page and tab controls, toolbars, docks and trees; a shell list's saved columns; enabling the
// main window and the Batch Wizard window together; focus, activation and window state only while
// the program is fit for them; the validation panel's text, printer failures, a list item's second
// column and hiding items.
//
// Fit for focus: a program object exists, the main window is not under construction and shut-down
// has not passed the point where it can still be cancelled (KyFocusRefused). A window being built
// or torn down never takes the focus.
//
// User-interface thread only. Include the library's headers before this one.
#pragma once

#include <QRect>

#include <cstddef>
#include <cstdint>

class Exception;
class KyTDInfo;
class QAbstractItemView;
class QAction;
class QTabBar;
class QTreeView;
class QTreeWidgetItem;
class QWidget;
class StrStore;
class StrStoreEx;

// ---- set-up of controls ----

// Unless ListViewKeepItems the items are removed; no hover highlighting.
constexpr unsigned int ListViewKeepItems = 0x2;
void KyInitializeListView(QAbstractItemView* list, unsigned int flags);

// A document tab row. TabControlFirstSetUp (implies TabControlColours) removes every tab and sets
// the row up at the bottom, movable, without focus, with tab hints; TabControlColours gives its
// colours and decides between one row and rows (KyTabsInRows): Qt has a single row, so "rows" means
// every tab stays in view, narrowed, instead of scroll buttons.
constexpr unsigned int TabControlFirstSetUp = 0x1;
constexpr unsigned int TabControlColours = 0x2;
void KyInitializeTabControl(QTabBar* tabs, unsigned int flags);
// Rows only with the bit set and at most maxDocuments open documents.
bool KyTabsInRows(uint32_t flags5, size_t openDocuments, uint32_t maxDocuments);

// Where a dock panel stays on the desktop (the available area of its screen): a floating panel
// larger than the desktop is cut to 9/10 of it and one smaller than 100 grows to 200 in that
// direction; a docked one larger than the desktop is cut to 9/10; an edge left of or above the
// desktop moves onto it.
QRect KyPanelOnDesktop(const QRect& panel, bool floating, const QRect& desktop);

// ---- a shell list's columns ----
// The text: "1," count "," then the sort column, -1, -1 and each column's width, each followed
// by ",". The sort column counts from 1, negative when descending, 0 for none. Loading takes a sort column that is not
// 0 and lies within minus to plus the column count, and each width strictly between 5 and 1,024 pixels scaled from 96
// DPI to the list's; it needs more than 4 values and more than 3 columns.
void KyShellListSaveSettings(const QTreeView* list, StrStoreEx& text);
void KyShellListLoadSettings(QTreeView* list, const StrStoreEx& text);

// ---- enabling, focus and window state ----
// The main window and, when it exists, the Batch Wizard window (the top-level "BatchWizardForm").
void KyEnableForms(bool enable);
// True when no window may take the focus now (see the head of this file).
bool KyFocusRefused();
// Focuses the control (KySetFocus_Pure) unless refused.
void KySetFocus(QWidget* control);
// Makes the control the focus widget of its form; false for a missing form or control, when
// refused, while the application ends, or for a hidden or disabled control or one that takes no
// focus.
bool KySetActiveControl(QWidget* form, QWidget* control);
// Flags of FormStateStuff, done in the order restore application, un-minimise, show, foreground,
// focus, activate.
constexpr unsigned int FormStateAll = 0x01;  // Show, Focus, Foreground, Unminimize, RestoreApp
constexpr unsigned int FormStateShow = 0x02;
constexpr unsigned int FormStateFocus = 0x04;
constexpr unsigned int FormStateForeground = 0x08;
constexpr unsigned int FormStateActivate = 0x10;
constexpr unsigned int FormStateUnminimize = 0x20;    // unless the program shuts down
constexpr unsigned int FormStateRestoreApp = 0x40;    // the main window comes back from minimised
constexpr unsigned int FormStateNoRestoreApp = 0x80;  // with FormStateAll: not FormStateRestoreApp
// The flags FormStateAll stands for, expanded.
unsigned int KyFormStateSteps(unsigned int flags);
void FormStateStuff(QWidget* form, unsigned int flags);
// Sets the form's window state unless there is no program object or it shuts down.
void KyWindowState(QWidget* form, Qt::WindowState state);

// ---- texts ----
// The validation panel: PanelOfMessages means the main window's MessagesPanel whatever panel is
// given; its caption becomes "A problem occurred." with PanelProblem, else "Validating...", and it
// is repainted at once.
constexpr unsigned int PanelOfMessages = 0x1;
constexpr unsigned int PanelProblem = 0x2;
void KyPanelControl(QWidget* panel, unsigned int flags);
// A printer failure into a message: appends "\n\nError: " and the exception's message to the text;
// the no-printer message (any case) also gets a footer and answers false. An empty message changes
// nothing and answers true.
bool KyPrinterException(const Exception& error, StrStore& text, KyTDInfo& info);
// With ListItemSecondColumn and an item: out becomes the text of the item's third column (its
// second sub-item); else out stays.
constexpr unsigned int ListItemSecondColumn = 0x1;
void KyGetFromListItem(StrStore& out, const QTreeWidgetItem* item, unsigned int flags);
// Disables and hides the item (nothing for none).
void UpdateForAux(QAction* item);
