// Document tabs: the coloured tab row and the tab operations over every pane of a document list.
#include "tabinfoclass.h"

#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QStyleOptionTab>
#include <QVariant>

#include <vector>

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyException.h"
#include "KyMainWindowTabs.h"
#include "KyQtText.h"
#include "StrStore.h"
#include "fileinfoclass.h"

namespace {

// The pane entries of a list, in tab-list order.
template <class Visit>
int forEntries(PointerArrayManagerT<tabinfoclass>* tabs, PointerArrayManagerT<fileinfoclass>* list, Visit visit)
{
    // Panes belong together when they hold the same list object, compared by address. A matching
    // pane without a tab control stops the walk with -3 and a negative answer from visit stops it
    // with that value; panes visited before then keep their changes. Positive answers from visit
    // are dropped.
    for (size_t i = 0; i < tabs->size(); ++i) {
        tabinfoclass* entry = tabs->at(i);
        if (!entry || entry->documents != list) continue;
        if (!entry->tabControl) return -3;
        if (const int rc = visit(*entry); rc < 0) return rc;
    }
    return 0;
}

// The tab captions' last measures, shared by the rows: both panes' rows show the same captions in
// the same look, so a caption is measured once for both. A change of font or style forgets them.
struct SharedMeasure {
    bool icon = false;
    unsigned int place = 0;
    QSize iconSize;
    int shape = 0;
    bool documentMode = false;
    int elide = 0;
    QString family;
    qreal points = 0;
    int pixels = 0;
    int weight = 0;
    bool italic = false;
    // Compared as an address only and never followed.
    const QStyle* style = nullptr;
    // A default QSize is invalid, which marks full and minimum as not measured yet.
    QSize full;
    QSize minimum;
    bool alike(const SharedMeasure& o) const
    {
        // Compares the conditions of the measure and leaves out full and minimum, which are its
        // results. A new field that affects a tab's size has to be added here too, or a stale size
        // would be reused.
        return icon == o.icon && place == o.place && iconSize == o.iconSize && shape == o.shape
               && documentMode == o.documentMode && elide == o.elide && style == o.style && family == o.family
               && points == o.points && pixels == o.pixels && weight == o.weight && italic == o.italic;
    }
};
// When this many captions are kept, sharedSize empties the whole table before adding another,
// which bounds its memory without tracking the age of entries.
constexpr qsizetype SharedMeasuresKept = 4096;

QHash<QString, SharedMeasure>& sharedMeasures()
{
    static QHash<QString, SharedMeasure> kept;
    return kept;
}

}  // namespace

// ---- the tab row ----

KyDocumentTabBar::KyDocumentTabBar(QWidget* parent) : QTabBar(parent) {}

void KyDocumentTabBar::setTabColorAndImage(int index, int32_t color, int image)
{
    // extras runs parallel to the tabs, one element for each; an index outside it is ignored.
    if (index < 0 || static_cast<size_t>(index) >= extras.size()) return;
    Extra& extra = extras[static_cast<size_t>(index)];
    const bool imageChanged = extra.image != image;
    if (!imageChanged && extra.color == color) return;
    extra.color = color;
    extra.image = image;
    // The icon takes part in the tab's size, so it is set only when the image changes. A change of
    // colour alone needs just the repaint below.
    if (imageChanged) {
        QPixmap mark;
        if (image == ImageModified) {
            mark = QPixmap(8, 8);
            mark.fill(QColor(0xD0, 0x30, 0x30));
        }
        // An empty icon takes the mark away again.
        setTabIcon(index, mark.isNull() ? QIcon() : QIcon(mark));
    }
    update();
}

bool KyDocumentTabBar::freezeSizes(bool freeze)
{
    // The earlier state is returned so that a caller can put it back, which lets freezes nest: an
    // inner call that finds the row frozen restores it to frozen.
    const bool was = frozen;
    frozen = freeze;
    // Without this return a second freeze would store the already disabled scroll buttons as the
    // state to restore.
    if (was == freeze) return was;
    // Scroll buttons cost each layout a measure of the row's ends; a frozen row is not seen.
    if (freeze) {
        scrollButtonsBefore = usesScrollButtons();
        setUsesScrollButtons(false);
    } else {
        setUsesScrollButtons(scrollButtonsBefore);
        // Re-setting a text lays the row out (when shown); the sizes are checked again from here.
        if (isVisible() && count() > 0) setTabText(0, tabText(0));
    }
    return was;
}

int32_t KyDocumentTabBar::tabColor(int index) const
{
    // -1 means no colour; paintEvent fills only tabs whose value is 0 or more.
    return index >= 0 && static_cast<size_t>(index) < extras.size() ? extras[static_cast<size_t>(index)].color : -1;
}

int KyDocumentTabBar::tabImage(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < extras.size() ? extras[static_cast<size_t>(index)].image : -1;
}

// A tab with its neighbours shown keeps its sizes while its place stays alike: first, last,
// selected, beside the selected tab or none of these. The style sees every tab of one such place
// alike, whatever its index.
KyDocumentTabBar::Sizes* KyDocumentTabBar::sizesFor(int index) const
{
    const int last = count() - 1;
    if (index < 0 || index > last) return nullptr;
    // Unseen, a measured tab keeps its sizes wherever it moves, and a new one (laid out before
    // tabInserted) is measured once the row thaws, a stand-in size meanwhile; thawing checks them all.
    if (frozen) {
        if (static_cast<size_t>(index) >= extras.size()) return &standIn;
        Sizes& kept = extras[static_cast<size_t>(index)].sizes;
        return kept.full.isValid() && kept.minimum.isValid() ? &kept : &standIn;
    }
    // A tab laid out before tabInserted has run has no element in extras yet. Null makes the
    // callers measure through QTabBar and keep nothing.
    if (static_cast<size_t>(index) >= extras.size()) return nullptr;
    if ((index > 0 && !isTabVisible(index - 1)) || !isTabVisible(index) || (index < last && !isTabVisible(index + 1)))
        return nullptr;
    // Tab buttons and, above, hidden tabs change the size in ways that place does not record, so
    // such tabs are not cached.
    if (tabButton(index, LeftSide) || tabButton(index, RightSide)) return nullptr;
    const int selected = currentIndex();
    // With five tabs and tab 2 selected, tabs 0 to 4 get 0x1, 0x8, 0x4, 0x10 and 0x2. A single
    // selected tab gets 0x1, 0x2 and 0x4 together, 0x7.
    const unsigned int place = (index == 0 ? 0x1u : 0u) | (index == last ? 0x2u : 0u) | (index == selected ? 0x4u : 0u)
                               | (index == selected - 1 ? 0x8u : 0u) | (index == selected + 1 ? 0x10u : 0u);
    Sizes& sizes = extras[static_cast<size_t>(index)].sizes;
    const Look now{iconSize(), shape(), documentMode(), elideMode()};
    // Changes of icon size, shape, document mode or elision are noticed here, at the next measure.
    // Raising lookGeneration outdates the sizes of every tab in the row at once, since each keeps
    // the generation it was measured in.
    if (!(now == look)) {
        look = now;
        ++lookGeneration;
    }
    const QString text = tabText(index);
    const bool icon = !tabIcon(index).isNull();
    // Any difference replaces the element by one with invalid sizes, which tells the callers to
    // measure again.
    if (sizes.look != lookGeneration || sizes.place != place || sizes.icon != icon || sizes.text != text)
        sizes = Sizes{text, icon, lookGeneration, place, QSize(), QSize()};
    return &sizes;
}

// The shared measure of a tab's caption in this row's look: null when none was kept.
QSize* KyDocumentTabBar::sharedSize(const Sizes& sizes, bool minimum) const
{
    // look is read as sizesFor left it, so sizesFor has to run first.
    const QFont& shown = font();
    const SharedMeasure now{sizes.icon,        sizes.place,       look.iconSize,      static_cast<int>(look.shape),
                            look.documentMode, static_cast<int>(look.elide), shown.family(), shown.pointSizeF(),
                            shown.pixelSize(), static_cast<int>(shown.weight()), shown.italic(), style(),
                            QSize(),           QSize()};
    QHash<QString, SharedMeasure>& kept = sharedMeasures();
    auto at = kept.find(sizes.text);
    // One measure is kept for each caption, so the same caption in another look or place replaces
    // the earlier one. The result points into the hash and may hold an invalid size still to be
    // filled in; it must be used before another insert or clear can move or drop it.
    if (at == kept.end() || !at->alike(now)) {
        if (kept.size() >= SharedMeasuresKept) kept.clear();
        at = kept.insert(sizes.text, now);
    }
    return minimum ? &at->minimum : &at->full;
}

QSize KyDocumentTabBar::tabSizeHint(int index) const
{
    // Set while minimumTabSizeHint measures a shortened text; the cached full size would be the
    // wrong answer then.
    if (measuringMinimum) return QTabBar::tabSizeHint(index);
    Sizes* sizes = sizesFor(index);
    if (!sizes) return QTabBar::tabSizeHint(index);
    // The tab's own size is tried first, then the shared one, and only then does QTabBar measure;
    // the result is stored at both levels.
    if (!sizes->full.isValid()) {
        QSize* shared = sharedSize(*sizes, false);
        if (!shared->isValid()) *shared = QTabBar::tabSizeHint(index);
        sizes->full = *shared;
    }
    return sizes->full;
}

QSize KyDocumentTabBar::minimumTabSizeHint(int index) const
{
    Sizes* sizes = sizesFor(index);
    if (sizes && sizes->minimum.isValid()) return sizes->minimum;
    // Unshortened (no elision, or a text too short to shorten), the least size is the full one:
    // QTabBar would measure the same text again.
    if (sizes && (elideMode() == Qt::ElideNone || tabText(index).size() <= 3))
        return sizes->minimum = tabSizeHint(index);
    QSize* shared = sizes ? sharedSize(*sizes, true) : nullptr;
    if (shared && shared->isValid()) return sizes->minimum = *shared;
    // QTabBar measures the shortened text through tabSizeHint, which must not take the full size.
    measuringMinimum = true;
    // The nested tabSizeHint call goes straight to QTabBar because of the flag. It therefore
    // leaves the shared hash alone, and the pointer in shared is still good when the size is
    // stored below.
    const QSize size = QTabBar::minimumTabSizeHint(index);
    measuringMinimum = false;
    if (sizes) sizes->minimum = size;
    if (shared) *shared = size;
    return size;
}

void KyDocumentTabBar::changeEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    // None of these is part of Look, so sizesFor would not notice them and the generation is
    // raised here. The shared measures record no layout direction, so they have to be cleared as
    // well. Both happen before QTabBar handles the event, so that a layout it starts measures
    // afresh.
    if (type == QEvent::FontChange || type == QEvent::StyleChange || type == QEvent::LayoutDirectionChange) {
        ++lookGeneration;
        sharedMeasures().clear();
    }
    QTabBar::changeEvent(event);
}

void KyDocumentTabBar::tabInserted(int index)
{
    // Keeps extras in step with the tabs: inserting at 1 among three tabs moves the elements 1 and
    // 2 to 2 and 3, along with their tabs. It runs before the base handler so that the new tab has
    // its element by then.
    extras.insert(extras.begin() + index, Extra{});
    QTabBar::tabInserted(index);
}

void KyDocumentTabBar::tabRemoved(int index)
{
    // Without this the tabs after the removed one would take on their left neighbour's colour,
    // image and sizes.
    if (index >= 0 && static_cast<size_t>(index) < extras.size()) extras.erase(extras.begin() + index);
    QTabBar::tabRemoved(index);
}

void KyDocumentTabBar::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QTabBar opens its own, as a widget can have
        // only one active painter. The colour goes down first and the tabs are drawn over it.
        QPainter painter(this);
        for (int i = 0; i < count(); ++i)
            if (tabColor(i) >= 0) painter.fillRect(tabRect(i).adjusted(1, 2, -1, 0), KyEditView::toQColor(tabColor(i)));
    }
    QTabBar::paintEvent(event);
}

// ---- entries ----

tabinfoclass::tabinfoclass(KyDocumentTabBar* tabs, QWidget* tabPanel) : tabControl(tabs), panel(tabPanel)
{
    // Lets code that holds only the tab control get back to its entry. The value is a plain
    // pointer, so the destructor clears it before the entry is gone.
    if (tabControl) tabControl->setProperty("Tag", QVariant::fromValue(static_cast<void*>(this)));
}

tabinfoclass::~tabinfoclass()
{
    if (tabControl) tabControl->setProperty("Tag", QVariant());
}

int tabinfoclass::getFileInfoClassIndex(const fileinfoclass* record) const
{
    return getFileInfoClassIndex(tabControl, record);
}

bool tabinfoclass::isShowing(const fileinfoclass* record) const
{
    // Compares documents and not the selected tab, so it tells what the pane's view holds, even
    // while the tab selection differs.
    return record && editView && editView->editDocument() == record->editDoc;
}

int tabinfoclass::getFileInfoClassIndex(const QTabBar* control, const fileinfoclass* record)
{
    if (!control) return -1;
    // A null record asks for the current tab; otherwise the tab whose data holds this very pointer
    // is searched, and -1 means that there is none.
    if (!record) return control->currentIndex();
    for (int i = 0; i < control->count(); ++i)
        if (control->tabData(i).value<void*>() == record) return i;
    return -1;
}

fileinfoclass* tabinfoclass::getFileInfoClassPtr(const QTabBar* control, int index)
{
    if (!control || control->count() == 0) return nullptr;
    // -1 stands for the current tab. The range check below is still needed, since there may be no
    // current tab.
    if (index == -1) index = control->currentIndex();
    if (index < 0 || index >= control->count()) return nullptr;
    return static_cast<fileinfoclass*>(control->tabData(index).value<void*>());
}

QString tabinfoclass::captionOf(const fileinfoclass* record)
{
    StrStore caption;
    // record is used unchecked here and in setTab, so callers must not pass null.
    record->getFilename(caption, fileinfoclass::NameTabCaption);
    return KyCaptionText(QString::fromUtf16(caption.c_str()));
}

void tabinfoclass::setTab(KyDocumentTabBar* control, int index, fileinfoclass* record, const QString* known)
{
    const QString caption = known ? *known : captionOf(record);
    // Setting a text lays out the row again, so an unchanged caption is left alone.
    if (control->tabText(index) != caption) control->setTabText(index, caption);
    StrStore hint;
    record->getFilename(hint, fileinfoclass::NamePath | fileinfoclass::NameAddress);
    control->setTabToolTip(index, QString::fromUtf16(hint.c_str()));
    // The tab holds the bare address of the record, which is how the lookups find it. A record
    // that is replaced or freed has to be taken out of the tabs too.
    control->setTabData(index, QVariant::fromValue(static_cast<void*>(record)));
    const bool modified = record->editDoc && record->editDoc->isModified();
    control->setTabColorAndImage(index, record->getTabColor(), modified ? KyDocumentTabBar::ImageModified : -1);
}

// ---- operations ----

int tabinfoclass::addNewTabNew(PointerArrayManagerT<tabinfoclass>* tabs, PointerArrayManagerT<fileinfoclass>* list,
                               fileinfoclass* record)
{
    if (!tabs || !list || !record) return -2;
    bool unselected = false;
    // Made with its caption: every later change of it would lay out the row again.
    const QString caption = captionOf(record);
    // The caption is worked out once and handed to setTab, which would otherwise build it again
    // for each pane. A failure ends the walk, and tabs already added to earlier panes stay.
    int rc = forEntries(tabs, list, [&](tabinfoclass& entry) {
        const int index = entry.tabControl->addTab(caption);
        if (index < 0) return -5;
        setTab(entry.tabControl, index, record, &caption);
        if (entry.tabControl->currentIndex() < 0) unselected = true;
        return 0;
    });
    if (rc < 0 || !unselected) return rc;
    // The second pass runs only if some pane was left without a current tab. Selecting waits until
    // each pane of the list has the new tab, so a handler called by the selection finds it in all
    // of them.
    return forEntries(tabs, list, [](tabinfoclass& entry) {
        if (entry.tabControl->currentIndex() < 0) entry.tabControl->setCurrentIndex(entry.tabControl->count() - 1);
        return 0;
    });
}

void tabinfoclass::deleteTab(PointerArrayManagerT<tabinfoclass>* tabs, fileinfoclass* record,
                             PointerArrayManagerT<fileinfoclass>* list, unsigned int flags)
{
    if (!tabs || !record || !list)
        throw Exception(u"tabinfoclass::DeleteTab(PointerArrayManagerW(): a needed parameter is nullptr");
    KyMainWindowTabs* window = KyGetMainWindowTabs();
    // Removing a tab can change the current one, which would run the window's handlers halfway
    // through. Both are switched off and their former states kept, so that a caller that had
    // already switched them off finds them so afterwards.
    const bool changeWas = window ? window->setTabChangeHandling(false) : true;
    const bool selectionWas = window ? window->setTabSelectionHandling(false) : true;
    struct Remembered {
        QTabBar* control;
        int index;
    };
    std::vector<Remembered> toSelect;
    // Unlike forEntries, this loop passes over a pane without a tab control and goes on with the
    // next.
    for (size_t i = 0; i < tabs->size(); ++i) {
        tabinfoclass* entry = tabs->at(i);
        if (!entry || entry->documents != list || !entry->tabControl) continue;
        QTabBar* control = entry->tabControl;
        const int selected = control->currentIndex();
        const int index = getFileInfoClassIndex(control, record);
        if (index < 0) continue;
        control->removeTab(index);
        // Keeps the same tab selected where possible. With tab 3 selected and tab 1 removed, next
        // is 2, the same document one place to the left. When the selected tab itself goes, next
        // is its right neighbour, or the new last tab if it was the last. Removing the only tab
        // gives -1, and nothing is selected.
        int next = index < selected ? selected - 1 : selected;
        if (next >= control->count()) next = control->count() - 1;
        if (!(flags & 2) && next >= 0) control->setCurrentIndex(next);
        toSelect.push_back(Remembered{control, next});
    }
    // Selection handling comes back before selectTabWithIndex is called below, while change
    // handling stays off until the end.
    if (window && !(flags & 2)) window->setTabSelectionHandling(selectionWas);
    // The record leaves the list before the selection calls, so code they run no longer finds it
    // there; the object itself still exists.
    if (flags & 1) list->removePointer_NoDelete(record);
    if (!(flags & 2) && window)
        for (const Remembered& r : toSelect)
            if (r.control->count() > 0)
                window->selectTabWithIndex(r.control, r.index,
                                           (flags & (KyMainWindowTabs::SelectNoPreview | KyMainWindowTabs::SelectQuiet))
                                               | KyMainWindowTabs::SelectNoActivate);
    if (window) {
        // Needed for flag 2, where the earlier restore was skipped; in the other case it sets the
        // same state again.
        window->setTabSelectionHandling(selectionWas);
        window->setTabChangeHandling(changeWas);
    }
    // Freed last, when the tabs, the list and the selection calls are done with it. With flag 1
    // the caller's pointer is dead after this.
    if (flags & 1) delete record;
}

int tabinfoclass::updateTab(PointerArrayManagerT<tabinfoclass>* tabs, fileinfoclass* record,
                            PointerArrayManagerT<fileinfoclass>* list, unsigned int flags)
{
    if (!tabs || !list) return -2;
    // Flag 1 lets a caller pass no record without getting an error: the answer is then 1 and not
    // -4.
    if (!record) return (flags & 1) ? 1 : -4;
    return forEntries(tabs, list, [&](tabinfoclass& entry) {
        const int index = getFileInfoClassIndex(entry.tabControl, record);
        // A pane without a tab for this record is passed over and does not count as a failure.
        if (index >= 0) setTab(entry.tabControl, index, record);
        return 0;
    });
}

int tabinfoclass::updateForFileInfoChange(PointerArrayManagerT<tabinfoclass>* tabs, fileinfoclass* newRecord,
                                          fileinfoclass* oldRecord, PointerArrayManagerT<fileinfoclass>* list,
                                          unsigned int flags)
{
    if (!tabs || !newRecord || !oldRecord || !list) return -2;
    if (flags & 2) fileinfoclass::updateOpenDocuments(oldRecord, newRecord, fileinfoclass::OpenRowsAdd);
    if (flags & 1) {
        long long at = -1;
        for (size_t i = 0; i < list->size() && at < 0; ++i)
            if (list->at(i) == oldRecord) at = static_cast<long long>(i);
        // With flag 1 the old record must be in the list, or there is no slot to hand over.
        if (at < 0) throw Exception(u"tabinfoclass::UpdateForFileInfoChange(): index is negative, flag 1 set");
        // The old record lives on as the new one's undo snapshot: the slot changes hands, nothing is freed.
        list->items[at] = newRecord;
    }
    KyMainWindowTabs* window = KyGetMainWindowTabs();
    const int rc = forEntries(tabs, list, [&](tabinfoclass& entry) {
        const int index = getFileInfoClassIndex(entry.tabControl, oldRecord);
        if (index >= 0) {
            // Only the pointer changes here; caption, hint and colour stay as they were unless
            // flag 4 asks for updateTab below. It comes before selectTab, so that the tab can
            // already be found by the new record. Flag 8 leaves the selection alone.
            entry.tabControl->setTabData(index, QVariant::fromValue(static_cast<void*>(newRecord)));
            if (!(flags & 8) && window)
                window->selectTab(entry.tabControl, newRecord, KyMainWindowTabs::SelectCheckFileTime);
        }
        // Stands outside the tab test, so a view that still shows the old document is moved to the
        // new one even when its pane has no tab for the old record.
        if (entry.editView && oldRecord->editDoc && entry.editView->editDocument() == oldRecord->editDoc)
            entry.editView->showDocument(newRecord->editDoc);
        return 0;
    });
    if (rc < 0) return rc;
    // Finds the tabs by the new record, which works because their data was changed in the walk
    // above.
    if (flags & 4) updateTab(tabs, newRecord, list, 1);
    return 0;
}

void tabinfoclass::updateTabColors(PointerArrayManagerT<tabinfoclass>* tabs)
{
    if (!tabs) return;
    for (size_t i = 0; i < tabs->size(); ++i) {
        tabinfoclass* entry = tabs->at(i);
        if (!entry) continue;
        if (!entry->tabControl) return;
        // Covers the panes of every list, as there is no list to filter by. setTab also renews the
        // caption, hint and modified mark, and tabs without a record are left as they are.
        for (int t = 0; t < entry->tabControl->count(); ++t)
            if (fileinfoclass* record = getFileInfoClassPtr(entry->tabControl, t)) setTab(entry->tabControl, t, record);
    }
}
