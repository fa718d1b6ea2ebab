// The main window's runs of many opens: what each open would refresh for the whole window is done
// once, when the outermost run ends.
#include "KyException.h"
#include "StrStore.h"
#include "prgclass.h"

#include "KyResultsViews.h"
#include "fileinfoclass.h"
#include "tabinfoclass.h"

#include "KyFileFeature.h"
#include "KyStatusBar.h"

#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>
#include <exception>
#include <unordered_set>
#include <utility>

void KyFileFeature::beginOpenRun()
{
    if (openRun.depth++ > 0) return;
    if (context.parts.HTMLStatusBar) openRun.statusHeldBefore = context.parts.HTMLStatusBar->holdPaints(true);
}

void KyFileFeature::endOpenRun()
{
    if (openRun.depth <= 0 || --openRun.depth > 0) return;
    showOpenRunTabs();
    OpenRunState run = std::move(openRun);
    openRun = OpenRunState{};
    // Called as a run's guard goes, perhaps while an exception passes: nothing may leave here.
    try {
        refreshAfterOpenRun(run);
    } catch (const Exception& e) {
        context.frame.setStatusBarText(e.Message.c_str(), KyStatusBar::Red);
    } catch (const std::exception&) {
    }
    if (context.parts.HTMLStatusBar) context.parts.HTMLStatusBar->holdPaints(run.statusHeldBefore);
}

void KyFileFeature::refreshAfterOpenRun(const OpenRunState& run)
{
    if (!isShuttingDown() && window.documentRecords()) {
        std::unordered_set<const fileinfoclass*> open;
        for (size_t i = 0; i < window.documentRecords()->size(); ++i) open.insert(window.documentRecords()->at(i));
        // The rows go where adding them one by one would have put them: a stable sort of the list
        // with the new rows after the old, in their order.
        if (KyResultsViews* views = KyGetResultsViews(); views && views->openedList && !run.newRows.empty()) {
            QTreeWidget* list = views->openedList;
            std::unordered_set<const void*> listed;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                listed.insert(KyResultsViews::rowData(list->topLevelItem(i)));
            std::vector<fileinfoclass*> added;
            for (fileinfoclass* document : run.newRows)
                if (open.count(document) && listed.insert(document).second) added.push_back(document);
            fileinfoclass::addOpenedRows(added);
        }
        if (run.select && open.count(run.select) && tabinfoclass::getFileInfoClassIndex(run.selectIn, run.select) >= 0)
            context.tabs.selectTab(run.selectIn, run.select, run.selectFlags, nullptr);
        if (run.captionDue) context.frame.updateCaption();
    }
}

void KyFileFeature::hideOpenRunTabs()
{
    if (!inOpenRun() || !window.tabRecords()) return;
    for (size_t i = 0; i < window.tabRecords()->size(); ++i) {
        tabinfoclass* entry = window.tabRecords()->at(i);
        KyDocumentTabBar* tabs = entry ? entry->tabControl : nullptr;
        // A row with the focus stays: hiding it would move the focus.
        if (!tabs || !tabs->isVisible() || tabs->hasFocus()) continue;
        tabs->hide();
        // Unseen, each new tab lays the row out again: the row need not check every tab's size.
        tabs->freezeSizes(true);
        openRun.hiddenTabs.emplace_back(tabs);
    }
}

void KyFileFeature::parkOpenRunTabs(fileinfoclass* document)
{
    if (!inOpenRun() || !window.tabRecords() || !document) return;
    for (size_t i = 0; i < window.tabRecords()->size(); ++i) {
        tabinfoclass* entry = window.tabRecords()->at(i);
        QTabBar* tabs = entry ? entry->tabControl : nullptr;
        if (!tabs) continue;
        // The new tab is the last one.
        int index = tabs->count() - 1;
        if (tabinfoclass::getFileInfoClassPtr(tabs, index) != document)
            index = tabinfoclass::getFileInfoClassIndex(tabs, document);
        if (index < 0 || index == tabs->currentIndex() || !tabs->isTabVisible(index)) continue;
        tabs->setTabVisible(index, false);
        openRun.parkedTabs.emplace_back(tabs, document);
    }
}

void KyFileFeature::unparkOpenRunTabs()
{
    std::vector<std::pair<QPointer<QTabBar>, fileinfoclass*>> parked;
    parked.swap(openRun.parkedTabs);
    // Each row is looked through once for its hidden tabs.
    std::vector<QTabBar*> rows;
    std::unordered_set<const void*> documents;
    for (const auto& [tabs, document] : parked) {
        if (!tabs) continue;
        if (std::find(rows.begin(), rows.end(), tabs.data()) == rows.end()) rows.push_back(tabs.data());
        documents.insert(document);
    }
    for (QTabBar* tabs : rows)
        for (int i = 0; i < tabs->count(); ++i)
            if (!tabs->isTabVisible(i) && documents.count(tabinfoclass::getFileInfoClassPtr(tabs, i)))
                tabs->setTabVisible(i, true);
}

void KyFileFeature::showOpenRunTabs()
{
    if (context.parts.HTMLStatusBar) context.parts.HTMLStatusBar->flushHeldText();
    unparkOpenRunTabs();
    std::vector<QPointer<KyDocumentTabBar>> hidden;
    hidden.swap(openRun.hiddenTabs);
    for (const QPointer<KyDocumentTabBar>& tabs : hidden) {
        if (!tabs) continue;
        tabs->freezeSizes(false);
        tabs->show();
    }
}
