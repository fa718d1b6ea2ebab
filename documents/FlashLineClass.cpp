// Focus-line flashes.
#include "FlashLineClass.h"

#include <QTimer>

#include <vector>

#include "KyClockService.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyOptionsSettings.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

namespace {

int focusTime() { return prg && prg->configRecord ? prg->configRecord->focusTime : 500; }

// Every flash that exists (a few at most): whether another one marks a line.
std::vector<FlashLineClass*>& liveFlashes()
{
    static std::vector<FlashLineClass*> live;
    return live;
}

}  // namespace

FlashLineClass::FlashLineClass(KyEditView* v, int64_t at, int32_t c)
    : view(v), doc(v ? v->editDocument() : nullptr), color(c), offset(at)
{
    liveFlashes().push_back(this);
    if (!view || !doc) return;
    view->setFlashColor(color, textColor);
    const int64_t lineIndex = line();
    markerHandle = static_cast<int>(doc->send(QsciScintillaBase::SCI_MARKERADD, static_cast<unsigned long>(lineIndex),
                                              KyEditDocument::FlashMarker));
    if (markerHandle >= 0) doc->fillLineIndicator(KyEditDocument::FlashIndicator, lineIndex, 1);
}

FlashLineClass::~FlashLineClass()
{
    unmark();
    std::erase(liveFlashes(), this);
}

void FlashLineClass::unmark()
{
    if (!doc || markerHandle < 0) return;
    // The marker has moved with its line; the indicator goes from where the marker is now, unless
    // another flash (the one replacing this, or another view's) still marks that line.
    const long at = doc->send(QsciScintillaBase::SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(markerHandle));
    // Taken off by its handle, a marker has every view repaint all of its text; taken off by its
    // line, only that line. By line goes the newest flash marker there, so only a line that no
    // other flash marks is done so.
    bool shared = false;
    if (at >= 0)
        for (const FlashLineClass* other : liveFlashes())
            shared = shared || (other != this && other->doc == doc && other->markerHandle >= 0
                                && doc->send(QsciScintillaBase::SCI_MARKERLINEFROMHANDLE,
                                             static_cast<unsigned long>(other->markerHandle)) == at);
    if (at >= 0 && !shared)
        doc->send(QsciScintillaBase::SCI_MARKERDELETE, static_cast<unsigned long>(at), KyEditDocument::FlashMarker);
    else
        doc->send(QsciScintillaBase::SCI_MARKERDELETEHANDLE, static_cast<unsigned long>(markerHandle));
    markerHandle = -1;
    if (at < 0) return;
    const long marks = doc->send(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(at));
    if (!(marks & (1L << KyEditDocument::FlashMarker))) doc->fillLineIndicator(KyEditDocument::FlashIndicator, at, 0);
}

int64_t FlashLineClass::line() const { return doc ? doc->lineFromOffset(offset) : -1; }

bool FlashLineClass::isFinished() const
{
    return finished || (paintedAt >= 0 && KyClockService::current().milliseconds() - paintedAt >= focusTime());
}

void FlashLineClass::add(List* list, FlashLineClass* entry)
{
    if (!list || !entry) return;
    removePlace(list, entry->view, entry->offset);
    list->add(entry);
}

void FlashLineClass::removePlace(List* list, const KyEditView* v, int64_t at)
{
    while (FlashLineClass* old = getEditWithOffset(list, v, static_cast<uint64_t>(at))) list->remove(old);
}

size_t FlashLineClass::dropFinishedBefore(List* list, size_t index)
{
    size_t i = 0;
    while (i < index && i < list->size()) {
        FlashLineClass* e = list->at(i);
        if (e && e->isFinished()) {
            list->removePointerAtIndex(i);
            --index;
        } else {
            ++i;
        }
    }
    return index;
}

FlashLineClass* FlashLineClass::getEditWithOffset(List* list, const KyEditView* v, uint64_t at)
{
    if (!list) return nullptr;
    for (size_t i = 0; i < list->size(); ++i) {
        FlashLineClass* e = list->at(i);
        if (!e || e->view != v || static_cast<uint64_t>(e->offset) != at) continue;
        dropFinishedBefore(list, i);
        return e;
    }
    dropFinishedBefore(list, list->size());
    return nullptr;
}

FlashLineClass* FlashLineClass::getEditWithScrollLine(List* list, const KyEditView* v, int64_t lineIndex)
{
    if (!list || !v || !v->editDocument()) return nullptr;
    for (size_t i = 0; i < list->size(); ++i) {
        FlashLineClass* e = list->at(i);
        if (!e || e->isFinished() || e->view != v || e->line() != lineIndex) continue;
        dropFinishedBefore(list, i);
        e->startTimer();
        return e;
    }
    dropFinishedBefore(list, list->size());
    return nullptr;
}

void FlashLineClass::dropFinished(List* list)
{
    if (list) dropFinishedBefore(list, list->size());
}

void FlashLineClass::deleteDocAll(List* list, const KyEditDocument* document)
{
    if (!list) return;
    for (size_t i = list->size(); i-- > 0;)
        if (FlashLineClass* e = list->at(i); e && e->doc == document) list->removePointerAtIndex(i);
}

void FlashLineClass::deleteEditAll(List* list, const KyEditView* v)
{
    if (!list) return;
    for (size_t i = list->size(); i-- > 0;)
        if (FlashLineClass* e = list->at(i); e && e->view == v) list->removePointerAtIndex(i);
}

namespace {
FlashLineClass::List* installedList = nullptr;
}

FlashLineClass::List* FlashLineClass::installed() { return installedList; }

void FlashLineClass::install(List* list)
{
    installedList = list;
    if (!list) {
        KyEdit::flashLineHandler = nullptr;
        return;
    }
    KyEdit::flashLineHandler = [list](KyEditView* v, KyEditDocument*, int64_t at) {
        // "Highlight the focus line" off: a jump only moves the caret.
        if (const interfaceclass* ui = KyOptionsSettings::interfaceRecord();
            ui && !(ui->flags4 & interfaceclass::Flags4FocusLine))
            return;
        const int32_t color = prg && prg->configRecord ? prg->configRecord->focusLineBgColor : 0x00008000;
        // One focus line at a time: the view's earlier flashes end with the new jump (their markers
        // leave by their lines). The new marker has the views repaint that line.
        deleteEditAll(list, v);
        list->add(new FlashLineClass(v, at, color));
    };
}

void FlashLineClass::startTimer()
{
    if (timer) return;
    paintedAt = KyClockService::current().milliseconds();
    timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setInterval(focusTime());
    QObject::connect(timer.get(), &QTimer::timeout, [this] { onTimer(); });
    timer->start();
}

void FlashLineClass::onTimer()
{
    finished = true;
    if (!repaint || !view) return;
    if (doc && view->editDocument() != doc) return;
    // The marker and the indicator go now, so the line is painted normally at once.
    unmark();
    view->update();
}
