// KyFileWindow: what the file commands need of the main window beyond the context every feature
// gets (KyFormFrame would pass its twenty services with them): the window's lists of documents and
// tab records, the tab rows' own upkeep and a few frame services. The window implements it.
#pragma once

#include <cstdint>

class KyEditorPane;
class QObject;
class QTabBar;
class fileinfoclass;
class tabinfoclass;
template <class T>
class PointerArrayManagerT;

class KyFileWindow {
public:
    // The open documents and the tab records (owned by the window; both panes list the same).
    virtual PointerArrayManagerT<fileinfoclass>* documentRecords() const = 0;
    virtual PointerArrayManagerT<tabinfoclass>* tabRecords() const = 0;
    // The tab entry a tab row carries (null for no row).
    virtual tabinfoclass* tabEntryOf(const QTabBar* tabControl) const = 0;
    // A pane's view shows the document of its selected tab (the master document without one).
    virtual void showSelectedTab(KyEditorPane* pane) = 0;
    // Removes the tabs that name no document (before the first documents come).
    virtual void removeTabsWithoutDocument() = 0;
    virtual void fileExitClick() = 0;
    // The frame's second layout refresh (its flags).
    virtual int updateView2(unsigned int flags) = 0;
    // The five-minute ticks since the start (the caption's "out-of-date" reads them).
    virtual uint64_t fiveMinuteTickCount() const = 0;

protected:
    ~KyFileWindow() = default;
};
