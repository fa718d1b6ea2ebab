// The main window's document tabs: selecting a document (selectTab and selectTabWithIndex), the tab
// rows' own events, next/previous/first/last document, the current tab row and document, and
// refilling empty panes with a placeholder.
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyWide.h"
#include "QXEWrappers.h"
#include "StrStore.h"
#include "prgclass.h"

#include "FlashLineClass.h"
#include "KyEditDocument.h"
#include "KyEditSetup.h"
#include "KyBrowserFeature.h"
#include "KyEditView.h"
#include "KyWindowHelpers.h"
#include "fileinfoclass.h"
#include "tabinfoclass.h"

#include "AddNewFileTabArgsClass.h"
#include "KyEditorPane.h"
#include "KyStatusBar.h"
#include "KyResultsFeature.h"
#include "TKyTipForm.h"
#include "TQMVQEForm.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <exception>
#include <string>

namespace {

// Selections running now, in the whole program: a selection started from inside another one (a
// dialog it shows, a signal of the tab row) is refused unless it says it may run nested.
int selectionNesting = 0;

class NestingGuard {
public:
    NestingGuard() { ++selectionNesting; }
    ~NestingGuard() { --selectionNesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// Sets bit 0 of tabSelectFlags for its lifetime (the views' enter handler reads it).
class TabSelectingBit {
public:
    explicit TabSelectingBit(int& flags) : flags(flags) { flags |= 1; }
    ~TabSelectingBit() { flags &= ~1; }
    TabSelectingBit(const TabSelectingBit&) = delete;
    TabSelectingBit& operator=(const TabSelectingBit&) = delete;

private:
    int& flags;
};

// The flags of the file-change check from a selection's flags 0x40000 ... 0x400000.
constexpr unsigned int FileCheckFlagsShift = 17;
constexpr unsigned int FileCheckFlagsMask = 0x3E;
// The io bits the file-change check hands back: Reload All, cancelled, reloaded; No Prompts.
constexpr unsigned int CheckIoReplaced = 0x1 | 0x4 | 0x8;
constexpr unsigned int CheckIoNoPrompts = 0x10;
// TabControlChange: the row has moved, count it as a change, offer Reload All and No Prompts.
constexpr unsigned int TabChangeFlags = 0x492000;
// The main tabs that show the editors beside the browser.
constexpr int MainTabVerticalSplit = KySelectTabFlags::MainTabVerticalSplit;
constexpr int MainTabHorizontalSplit = KySelectTabFlags::MainTabHorizontalSplit;

// Passes a press on a tab row to the window; a middle press is taken here so that the row does not
// go on with a tab that may be gone.
class TabMouseFilter : public QObject {
public:
    TabMouseFilter(TQMVQEForm* form, QTabBar* tabs) : QObject(tabs), form(form), tabs(tabs) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != tabs || event->type() != QEvent::MouseButtonPress) return false;
        const auto* press = static_cast<QMouseEvent*>(event);
        const Qt::MouseButton button = press->button();
        form->RzTabControl1MouseDown(tabs, button, press->position().toPoint());
        return button == Qt::MiddleButton;
    }

private:
    TQMVQEForm* form;
    QTabBar* tabs;
};

}  // namespace

// ---- the current tab row and document ----

QTabBar* TQMVQEForm::getCurrentTabControl() const
{
    QTabBar* control = nullptr;
    if (activeEdit) control = static_cast<QTabBar*>(activeEdit->property("Tag").value<void*>());
    if (!control && pane1) control = pane1->tabs;
    if (!control) QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
    return control;
}

tabinfoclass* TQMVQEForm::tabRecordOf(const QTabBar* control)
{
    return control ? static_cast<tabinfoclass*>(control->property("Tag").value<void*>()) : nullptr;
}

tabinfoclass* TQMVQEForm::currentTabRecord() const
{
    return tabRecordOf(getCurrentTabControl());
}

fileinfoclass* TQMVQEForm::getActiveFileInfoClassPtr() const
{
    QTabBar* control = getCurrentTabControl();
    if (!control) return nullptr;
    if (control->count() > 0 && control->currentIndex() < 0) control->setCurrentIndex(0);
    return tabinfoclass::getFileInfoClassPtr(control, -1);
}

fileinfoclass* TQMVQEForm::getFileInfoClassForEdit(QWidget* view) const
{
    auto* edit = dynamic_cast<KyEditView*>(view);
    if (!edit || isShuttingDown() || !documentList) return nullptr;
    const KyEditDocument* shown = edit->editDocument();
    if (!shown) return nullptr;
    for (size_t i = 0; i < documentList->size(); ++i) {
        fileinfoclass* record = documentList->at(i);
        if (record && record->editDoc == shown) return record;
    }
    return nullptr;
}

void TQMVQEForm::setEditDocument(tabinfoclass* entry, fileinfoclass* document)
{
    if (!entry || !document || !entry->editView) return;
    KySetEditDocument(entry->editView, document->editDoc);
}

void TQMVQEForm::showSelectedTab(KyEditorPane* pane)
{
    if (isShuttingDown() || !pane) return;
    fileinfoclass* record = tabinfoclass::getFileInfoClassPtr(pane->tabs, -1);
    KyEditDocument* document = record && record->editDoc ? record->editDoc : MasterEditDocument.get();
    if (pane->view->editDocument() != document) KySetEditDocument(pane->view, document);
}

// ---- selecting ----

namespace {

// Shows the editors sheet unless a split view shows them already.
void bringEditorsForward(TQMVQEForm& form)
{
    if (!form.MainPageControl || !form.MainTabControl) return;
    const int mainTab = form.MainTabControl->currentIndex();
    if (form.MainPageControl->currentIndex() == 0 || mainTab == MainTabVerticalSplit
        || mainTab == MainTabHorizontalSplit)
        return;
    form.MainPageControl->setCurrentIndex(0);
    form.MainTabControl->setCurrentIndex(0);
}

}  // namespace

int TQMVQEForm::selectTab(QTabBar* tabControl, fileinfoclass* document, unsigned int flags, unsigned int* io)
{
    if (!tabSelectEnabled) return SelectDisabled;
    if (selectionNesting > 0 && !(flags & SelectWhileNested)) return SelectNested;
    const NestingGuard nesting;
    try {
        return selectTabWork(tabControl, document, flags, io);
    } catch (const Exception& e) {
        setStatusBarText((KyErr::text(KyErr::SelectTabFailed) + u": " + e.Message).c_str(), KyStatusBar::Red);
    } catch (const std::exception& e) {
        setStatusBarText((KyErr::text(KyErr::SelectTabFailed) + u": " + KyWide::fromUtf8(e.what())).c_str(),
                         KyStatusBar::Red);
    }
    return -6;
}

int TQMVQEForm::selectTabWithIndex(QTabBar* tabControl, int index, unsigned int flags, unsigned int* io)
{
    try {
        if (!tabSelectEnabled) return SelectDisabled;
        QTabBar* control = tabControl ? tabControl : getCurrentTabControl();
        if (!control) return QXEError(-5, u"selectTabWithIndex", 1);
        if (control->count() == 0) return SelectNoTabs;
        if (index >= control->count()) index = control->count() - 1;
        if (index < 0) index = control->currentIndex() < 0 ? 0 : control->currentIndex();
        return selectTab(control, tabinfoclass::getFileInfoClassPtr(control, index), flags, io);
    } catch (const Exception& e) {
        setStatusBarText((KyErr::text(KyErr::SelectTabWithIndexFailed) + u": " + e.Message).c_str(), KyStatusBar::Red);
    } catch (const std::exception& e) {
        setStatusBarText((KyErr::text(KyErr::SelectTabWithIndexFailed) + u": " + KyWide::fromUtf8(e.what())).c_str(),
                         KyStatusBar::Red);
    }
    return -6;
}

int TQMVQEForm::selectTab(QObject* tabControl, fileinfoclass* record, unsigned int flags)
{
    return selectTab(qobject_cast<QTabBar*>(tabControl), record, flags, nullptr);
}

int TQMVQEForm::selectTabWithIndex(QObject* tabControl, int index, unsigned int flags)
{
    return selectTabWithIndex(qobject_cast<QTabBar*>(tabControl), index, flags, nullptr);
}

int TQMVQEForm::selectTabWork(QTabBar* tabControl, fileinfoclass* document, unsigned int flags, unsigned int* io)
{
    if (isShuttingDown()) return SelectShuttingDown;
    if (!tabSelectEnabled) return SelectDisabled;
    if (!document) return QXEError(-2, u"selectTabWork", u"ficptr is nullptr");
    QTabBar* current = getCurrentTabControl();
    QTabBar* target = tabControl ? tabControl : current;
    if (!target) return QXEError(-5, u"selectTabWork", 1);
    if (target->count() == 0) return SelectNoTabs;

    int index = tabinfoclass::getFileInfoClassIndex(target, document);
    if (index >= target->count()) index = target->count() - 1;
    if (index == -1) index = target->currentIndex();
    if (index < 0) index = 0;
    tabinfoclass* entry = tabRecordOf(target);
    if (!entry) return QXEError(-3, u"selectTabWork", u"tabinfo is nullptr");
    if (!entry->documents) return QXEError(-4, u"selectTabWork", u"filearray is nullptr");
    if (flags & SelectHide) flags |= SelectNoActivate;

    if ((flags & SelectPageOnlyWhenSelected) && index == target->currentIndex()) {
        if (!(flags & SelectNoActivate)) bringEditorsForward(*this);
        return SelectAlreadySelected;
    }

    bool changed = (flags & SelectCountAsChange) != 0;
    if (!(flags & SelectHide) && !entry->isShowing(document)) {
        FlashLineClass::deleteEditAll(FlashLineClass::installed(), entry->editView);
        if (entry->editView) entry->editView->clearHighlights();
        setEditDocument(entry, document);
    }

    if (!(flags & SelectTabMoved)) {
        if (!(flags & SelectHide)) {
            target->setTabVisible(index, true);
            if (index != target->currentIndex()) {
                // Tab rows stay on one row: going through the first tab scrolls the target into view.
                if ((flags & SelectFirstTabBefore) && index != 0) target->setCurrentIndex(0);
                target->setCurrentIndex(index);
                changed = true;
            }
        } else if (target->isTabVisible(index)) {
            const int before = target->currentIndex();
            target->setTabVisible(index, false);
            // Hiding the selected tab moves the row on: the pane follows it.
            if (target->currentIndex() != before)
                setEditDocument(entry, tabinfoclass::getFileInfoClassPtr(target, target->currentIndex()));
        }
    }
    if (target == current) UpdateFirstLastTabButtons(target);

    if (!(flags & SelectQuiet) && changed)
        file().showSavedState(document, KyStatusBar::RefreshInsertMode | KyStatusBar::RefreshCaret);
    document->updateForFileSavedStatusChange();

    if (!(flags & SelectNoActivate)) {
        const TabSelectingBit selecting(tabSelectFlags);
        bringEditorsForward(*this);
        KySetFocus_Pure(activeEdit);
    }

    if (target == current && changed) {
        updateCaption();
        results().updateResults(document, 0, 0);
        if (!(flags & SelectQuiet)) HTMLStatusBar->updateStatusBarText();
    }

    int result = 0;
    if (!(flags & SelectHide)) {
        const unsigned int checkFlags =
            (flags & SelectCheckFileTime) | ((flags >> FileCheckFlagsShift) & FileCheckFlagsMask);
        unsigned int word = io ? (*io & 0x1) : 0;
        if (file().checkForFileTimeChange(checkFlags, &word) == 1) result = SelectChangedOnDisk;
        if (io) *io = (*io & ~CheckIoReplaced) | (word & CheckIoReplaced) | (word & CheckIoNoPrompts);
    }
    // The browser previews the current row's new document.
    if (features.browser && !(flags & SelectNoPreview) && target == current) features.browser->previewSelected(document);
    return result;
}

// ---- the tab rows' events ----

namespace {

// Hears every dialog of the program open and close (the tips are dialogs too).
class DialogCloseFilter : public QObject {
public:
    explicit DialogCloseFilter(TQMVQEForm* form) : QObject(form), form(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Hide) || watched == form || !qobject_cast<QDialog*>(watched)
            || !static_cast<QWidget*>(watched)->isWindow())
            return false;
        // A dialog of another window (the Batch Wizard's file dialogs) gives the keys back to that
        // window: taking them here would put the main window over it.
        const QWidget* owner = static_cast<QWidget*>(watched)->parentWidget();
        if (owner && owner->window() != form) return false;
        // The control that had the keys when the first dialog opened is the one to get them back.
        if (type == QEvent::Show && !form->focusBeforeDialog) form->focusBeforeDialog = form->lastFocus;
        if (type == QEvent::Hide && !event->spontaneous())
            QTimer::singleShot(0, form, [f = form] { f->returnFocusAfterDialog(); });
        return false;
    }

private:
    TQMVQEForm* form;
};

}  // namespace

void TQMVQEForm::connectTabControls()
{
    for (KyEditorPane* pane : {pane1, pane2}) {
        QTabBar* tabs = pane->tabs;
        QObject::connect(tabs, &QTabBar::currentChanged, this, [this, tabs] { TabControlChange(tabs); });
        tabs->installEventFilter(new TabMouseFilter(this, tabs));
        // Every view of a document hears its save point come and go.
        KyEditView* view = pane->view;
        QObject::connect(view, &QsciScintilla::modificationChanged, this,
                         [this, view] {
            if (features.file) file().LMDDocChanged(view->editDocument(), KyFileFeature::DocModifiedPropertyChanged);
        });
    }
    // The active pane is the one that last had the focus. The window's children still hand the
    // focus on while the window is destroyed: by then the window is no longer QMVQEForm.
    QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (QMVQEForm != this || !now) return;
        if (now->window() == this) lastFocus = now;
        for (QWidget* w = now; w; w = w->parentWidget()) {
            if (w == LMDEdit1 || w == LMDEdit2) {
                EditEnter(static_cast<KyEditView*>(w));
                return;
            }
        }
    });
    qApp->installEventFilter(new DialogCloseFilter(this));
}

void TQMVQEForm::returnFocusAfterDialog()
{
    if (QMVQEForm != this || closeAgreed || isShuttingDown() || !isVisible() || isMinimized()) return;
    if (QApplication::activeModalWidget()) return;
    // Another dialog is up or coming up (a command may open one right after another): it has the
    // keys. A tip left open does not hold them.
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other->isVisible() && qobject_cast<QDialog*>(other) && !dynamic_cast<TKyTipForm*>(other)) return;
    const QPointer<QWidget> before = focusBeforeDialog;
    focusBeforeDialog = nullptr;
    QWidget* active = QApplication::activeWindow();
    if (active && active != this) return;
    QWidget* back = before && before->window() == this && before->isVisible() ? before.data() : nullptr;
    if (!back) back = lastFocus && lastFocus->window() == this && lastFocus->isVisible() ? lastFocus.data() : activeEdit;
    if (!back) return;
    activateWindow();
    if (QApplication::focusWidget() != back) back->setFocus(Qt::ActiveWindowFocusReason);
}

void TQMVQEForm::EditEnter(KyEditView* view)
{
    if (isShuttingDown() || !view || (view != LMDEdit1 && view != LMDEdit2)) return;
    if (view != activeEdit) {
        const fileinfoclass* before = activeEdit ? getActiveFileInfoClassPtr() : nullptr;
        activeEdit = view;
        HTMLStatusBar->updateStatusBarText();
        updateCaption();
        // The pane's document is the current one now: the results views show its results (refilled
        // only for another document, so that a selected message stays selected).
        fileinfoclass* document = getActiveFileInfoClassPtr();
        if (document && document != before) results().updateResults(document, 0, 0);
    }
    QTabBar* tabs = static_cast<QTabBar*>(view->property("Tag").value<void*>());
    if (!(tabSelectFlags & 1) && tabs && tabs->count() > 0) selectTabWithIndex(tabs, -1, 0, nullptr);
    HTMLStatusBar->updateStatusBar(KyStatusBar::RefreshCaret | KyStatusBar::ChangedFromDocument, false, false);
}

void TQMVQEForm::TabControlChange(QTabBar* tabControl)
{
    // A selection that moves the row itself hears its own change: it does the work already.
    if (isShuttingDown() || !tabControl || !tabChangeEnabled || selectionNesting > 0) return;
    if (!tabinfoclass::getFileInfoClassPtr(tabControl, tabControl->currentIndex())) {
        // A new tab is selected before it names its document, and an emptied row names none: the
        // pane's view catches up once the tab is made.
        QTimer::singleShot(0, this, [this, tabControl] {
            for (KyEditorPane* pane : {pane1, pane2})
                if (pane->tabs == tabControl) showSelectedTab(pane);
        });
        return;
    }
    const TabSelectingBit selecting(tabSelectFlags);
    selectTabWithIndex(tabControl, tabControl->currentIndex(), TabChangeFlags, nullptr);
    tabinfoclass* entry = tabRecordOf(tabControl);
    if (file().focusAfterOpen && entry && entry->editView) KySetFocus_Pure(entry->editView);
}

void TQMVQEForm::RzTabControl1MouseDown(QTabBar* tabControl, Qt::MouseButton button, const QPoint& position)
{
    if (isShuttingDown() || !tabControl || button != Qt::MiddleButton) return;
    const int index = tabControl->tabAt(position);
    if (index < 0) return;
    if (fileinfoclass* document = tabinfoclass::getFileInfoClassPtr(tabControl, index))
        file().closeFileTab(tabControl, document, KyFileFeature::CloseOfferCancel);
}

bool TQMVQEForm::setTabChangeHandling(bool on)
{
    const bool was = tabChangeEnabled;
    tabChangeEnabled = on;
    return was;
}

bool TQMVQEForm::setTabSelectionHandling(bool on)
{
    const bool was = tabSelectEnabled != 0;
    tabSelectEnabled = on ? 1 : 0;
    return was;
}

// ---- next, previous, first, last ----

int TQMVQEForm::getFirstVisibleTabIndex(QTabBar* tabControl) const
{
    QTabBar* control = tabControl ? tabControl : getCurrentTabControl();
    if (!control) return -1;
    const int count = control->count();
    if (count < 2) return 0;
    for (int i = 0; i <= count - 2; ++i)
        if (control->isTabVisible(i)) return i;
    return count - 1;
}

int TQMVQEForm::getLastVisibleTabIndex(QTabBar* tabControl) const
{
    QTabBar* control = tabControl ? tabControl : getCurrentTabControl();
    if (!control || control->count() == 0) return -1;
    for (int i = control->count() - 1; i >= 1; --i)
        if (control->isTabVisible(i)) return i;
    return 0;
}

void TQMVQEForm::UpdateFirstLastTabButtons(QTabBar* tabControl)
{
    QTabBar* control = tabControl ? tabControl : getCurrentTabControl();
    if (!control) return;
    const int selected = control->currentIndex();
    if (QAction* first = actions.find(u"FirstTabBtn"))
        first->setEnabled(selected >= 1 && getFirstVisibleTabIndex(control) < selected);
    if (QAction* last = actions.find(u"LastTabBtn"))
        last->setEnabled(control->count() >= 2 && selected < getLastVisibleTabIndex(control));
}

// ---- placeholders and new documents ----

void TQMVQEForm::removeTabsWithoutDocument()
{
    if (!tabList) return;
    const bool changeWas = setTabChangeHandling(false);
    for (size_t i = 0; i < tabList->size(); ++i) {
        tabinfoclass* entry = tabList->at(i);
        QTabBar* control = entry ? entry->tabControl : nullptr;
        if (!control) continue;
        for (int t = control->count() - 1; t >= 0; --t)
            if (!tabinfoclass::getFileInfoClassPtr(control, t)) control->removeTab(t);
    }
    setTabChangeHandling(changeWas);
}

void TQMVQEForm::updateTabControls()
{
    if (isShuttingDown()) return;
    if (!tabList || tabList->size() == 0) {
        QXEError(-1, u"updateTabControls", u"no tabs in tabinfoarray");
        return;
    }
    removeTabsWithoutDocument();
    bool added = false;
    for (size_t i = 0; i < tabList->size(); ++i) {
        if (prg->runtime.exiting) break;
        tabinfoclass* entry = tabList->at(i);
        if (!entry || !entry->tabControl || entry->tabControl->count() > 0) continue;
        AddNewFileTabArgsClass request;
        request.tabcontrol = entry->tabControl;
        request.flags = AddNewFileTabArgsClass::FlagPlaceholder | AddNewFileTabArgsClass::FlagNoPreview;
        if (file().addNewFileTab(request) < 0) break;
        added = true;
        if (prg->runtime.startupComplete) KySetFocus_Pure(activeEdit);
    }
    if (added) updateCaption();
}
