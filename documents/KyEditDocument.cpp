// The edit document: text, offsets in UTF-16 code units, state and named markers.
#include "KyEditDocument.h"

#include <algorithm>
#include <cstring>

#include "KyQsci.h"
#include "KyEditAccessible.h"

#include "KyEditView.h"
#include "KyWide.h"

namespace {

// Marker number of a marker of a set (below the fold markers).
int markerNumber(int set, int data)
{
    if (set == KyEditDocument::MarkerSetMessages) return KyEditDocument::MessageMarker;
    return KyEditDocument::lineStyleMarker(data >= 1 && data <= 3 ? data : 1);
}

int styleIndicator(int data) { return KyEditDocument::lineStyleIndicator(data >= 1 && data <= 3 ? data : 1); }
constexpr int Utf16Index = QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16;

}  // namespace

// The hidden controls shared by the documents that have no control of their own: a few, so that
// work that goes back and forth between a document and another (a new document and the one on
// show) does not move a control each time; moving one costs a fraction of making one.
//
// A QsciDocument holds an extra reference to its text while no control displays it, and takes
// another each time a control stops displaying it: whoever brings the text back onto a control
// drops the one it holds. A document with a control of its own is on none of these, so that no
// listener of its changes moves a shared control off it while the text tells its controls.
struct KySharedEditSlot {
    QsciScintilla* control = nullptr;
    KyEditDocument* on = nullptr;   // null: the control is idle (it may still hold a gone document's text)
    uint64_t used = 0;
};

class KySharedEditHost {
public:
    // A new text for a new document, left on a shared control.
    static void make(KyEditDocument* document)
    {
        ++documents;
        // Texts made one after another (a run of opens) share one control while nothing else took
        // it: one control's state stays warm instead of four taking turns. The controls are all
        // made first, as before, so that no later attach pays for making one.
        Slot* reuse = lastMade && lastMade->control && lastMade->on == lastMadeFor && allMade() ? lastMade : nullptr;
        Slot& slot = reuse ? take(*reuse) : pick();
        lastMade = &slot;
        lastMadeFor = document;
        slot.control->setDocument(QsciDocument());
        document->doc = slot.control->document();
        slot.on = document;
        slot.control->setUtf8(true);   // the code page belongs to the text
        slot.control->setEolMode(QsciScintilla::EolUnix);   // the attach copied the last text's
    }

    static QsciScintilla& attach(KyEditDocument* document)
    {
        if (Slot* slot = slotOf(document)) {
            slot->used = ++clock;
            return *slot->control;
        }
        Slot& slot = pick();
        // (The attach gives the text the last one's line-end mode: only a view's keys use it, and a
        // view sets it when it shows the text.)
        slot.control->setDocument(document->doc);
        slot.control->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL,
                                    slot.control->SendScintillaPtrResult(QsciScintillaBase::SCI_GETDOCPOINTER));
        slot.on = document;
        document->parked = false;
        return *slot.control;
    }

    // The document gets a control of its own: the shared one lets its text go.
    static void release(KyEditDocument* document)
    {
        if (Slot* slot = slotOf(document)) {
            slot->on = nullptr;
            slot->control->setDocument(QsciDocument());
        }
    }

    // The document goes. A shared control keeps its text until the control is next used (the
    // first to be) or the last document goes, and then frees it.
    static void gone(KyEditDocument* document)
    {
        if (Slot* slot = slotOf(document)) slot->on = nullptr;
        if (--documents > 0) return;
        for (Slot& slot : slots) {
            delete slot.control;
            slot = Slot{};
        }
    }

    // Nothing listens for the hidden controls' marker and indicator changes, and a validation makes
    // tens of thousands of them: each would be a signal.
    static constexpr unsigned long quietMask =
        QsciScintillaBase::SC_MODEVENTMASKALL
        & ~static_cast<unsigned long>(QsciScintillaBase::SC_MOD_CHANGEMARKER | QsciScintillaBase::SC_MOD_CHANGEINDICATOR);

private:
    using Slot = KySharedEditSlot;
    static constexpr int Controls = 4;
    static inline Slot slots[Controls];
    static inline uint64_t clock = 0;
    static inline int documents = 0;

    static inline Slot* lastMade = nullptr;
    static inline const KyEditDocument* lastMadeFor = nullptr;

    static bool allMade()
    {
        for (const Slot& slot : slots)
            if (!slot.control) return false;
        return true;
    }

    static Slot* slotOf(const KyEditDocument* document)
    {
        for (Slot& slot : slots)
            if (slot.on == document && slot.control) return &slot;
        return nullptr;
    }

    // A control leaves its document for another.
    static Slot& take(Slot& slot)
    {
        // The document that leaves the control can change no more until it is attached again: what
        // it is asked meanwhile is answered from here, without moving a control to it.
        if (KyEditDocument* leaving = slot.on) {
            leaving->parked = true;
            leaving->parkedModified = slot.control->SendScintilla(QsciScintillaBase::SCI_GETMODIFY) != 0;
            leaving->parkedReadOnly = slot.control->SendScintilla(QsciScintillaBase::SCI_GETREADONLY) != 0;
        }
        slot.on = nullptr;
        slot.used = ++clock;
        return slot;
    }

    // An idle control, else a new one, else the one used longest ago.
    static Slot& pick()
    {
        Slot* chosen = nullptr;
        for (Slot& slot : slots)
            if (slot.control && !slot.on) chosen = &slot;
        for (Slot& slot : slots)
            if (!chosen && !slot.control) chosen = &slot;
        if (!chosen) {
            chosen = &slots[0];
            for (Slot& slot : slots)
                if (slot.used < chosen->used) chosen = &slot;
        }
        if (!chosen->control) {
            QsciScintilla* control = new QsciScintilla();
            control->setUtf8(true);
            control->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, quietMask);
            const size_t index = static_cast<size_t>(chosen - slots);
            // Only noted here: the text is still telling its controls about the change.
            QObject::connect(control, &QsciScintilla::textChanged, [index] {
                if (KyEditDocument* on = slots[index].on) on->sharedTextChanged = true;
            });
            QObject::connect(control, &QsciScintilla::modificationChanged, [index](bool) {
                if (KyEditDocument* on = slots[index].on) on->sharedSavePointChanged = true;
            });
            chosen->control = control;
        }
        return take(*chosen);
    }
};

KyEditDocument::KyEditDocument()
{
    KyInstallEditAccessibility();
    KySharedEditHost::make(this);
    send(QsciScintillaBase::SCI_ALLOCATELINECHARACTERINDEX, Utf16Index);
}

KyEditDocument::~KyEditDocument()
{
    const std::vector<KyEditView*> attached = shownIn;
    for (KyEditView* view : attached) view->showDocument(nullptr);
    onChanged = nullptr;
    onModifiedChanged = nullptr;
    if (editor) QObject::disconnect(editor.get(), nullptr, nullptr, nullptr);
    // The handle lets the text go (through any control), then the control of its own, if any; the
    // last control displaying the text frees it.
    doc = QsciDocument();
    editor.reset();
    KySharedEditHost::gone(this);
}

const QsciDocument& KyEditDocument::document() const
{
    if (!editor) const_cast<KyEditDocument*>(this)->makeOwnControl();
    return doc;
}

void KyEditDocument::makeOwnControl()
{
    // The message puts the text on a shared control: it stays displayed while it changes controls.
    const long eol = send(QsciScintillaBase::SCI_GETEOLMODE);
    editor = std::make_unique<QsciScintilla>();
    editor->setDocument(doc);
    KySharedEditHost::release(this);
    editor->setUtf8(true);
    editor->SendScintilla(QsciScintillaBase::SCI_SETEOLMODE, static_cast<unsigned long>(eol));
    editor->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, KySharedEditHost::quietMask);
    QObject::connect(editor.get(), &QsciScintilla::textChanged, [this] { changed(); });
    QObject::connect(editor.get(), &QsciScintilla::modificationChanged, [this](bool) { modifiedMaybeChanged(); });
}

QsciScintilla& KyEditDocument::worker() const
{
    if (editor) return *editor;
    return KySharedEditHost::attach(const_cast<KyEditDocument*>(this));
}

void KyEditDocument::afterShared() const
{
    if (editor) return;
    KyEditDocument* self = const_cast<KyEditDocument*>(this);
    if (self->sharedSavePointChanged) {
        self->sharedSavePointChanged = false;
        self->modifiedMaybeChanged();
    }
    if (self->sharedTextChanged) {
        self->sharedTextChanged = false;
        self->changed();
    }
}

long KyEditDocument::send(unsigned int message, unsigned long wParam, long lParam) const
{
    const long result = worker().SendScintilla(message, wParam, lParam);
    afterShared();
    return result;
}

long KyEditDocument::change(unsigned int message, unsigned long wParam, long lParam)
{
    holdViewsNow();
    return send(message, wParam, lParam);
}

void KyEditDocument::holdViews() { ++viewHoldDepth; }

void KyEditDocument::releaseViews()
{
    if (viewHoldDepth <= 0 || --viewHoldDepth > 0) return;
    for (const QPointer<KyEditView>& view : heldViews)
        if (view) view->setUpdatesEnabled(true);
    heldViews.clear();
    viewsHeld = false;
}

void KyEditDocument::holdViewsNow()
{
    if (viewHoldDepth == 0 || viewsHeld) return;
    viewsHeld = true;
    for (KyEditView* view : shownIn)
        if (view && view->updatesEnabled()) {
            view->setUpdatesEnabled(false);
            heldViews.emplace_back(view);
        }
}

long KyEditDocument::sendBytes(unsigned int message, uintptr_t wParam, const char* bytes) const
{
    const long result = worker().SendScintilla(message, wParam, bytes);
    afterShared();
    return result;
}

// ---- text ----

int64_t KyEditDocument::lineCount() const
{
    const int64_t lines = send(QsciScintillaBase::SCI_GETLINECOUNT);
    const int64_t lastStart = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lines - 1));
    const int64_t end = send(QsciScintillaBase::SCI_GETLENGTH);
    // A final line end does not start another line; an empty text has none.
    return lastStart == end ? lines - 1 : lines;
}

std::u16string KyEditDocument::line(int64_t index) const
{
    if (index < 0 || index >= lineCount()) return {};
    const int64_t start = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(index));
    const int64_t end = send(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(index));
    size_t size = 0;
    const char* bytes = utf8(size);
    return KyWide::fromUtf8(std::string_view(bytes + start, static_cast<size_t>(end - start)));
}

int64_t KyEditDocument::lineStart(int64_t index) const
{
    if (index < 0 || index >= send(QsciScintillaBase::SCI_GETLINECOUNT)) return -1;
    return send(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(index), Utf16Index);
}

int64_t KyEditDocument::lineLength(int64_t index) const
{
    if (index < 0 || index >= send(QsciScintillaBase::SCI_GETLINECOUNT)) return 0;
    const long start = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(index));
    const long end = send(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(index));
    return send(QsciScintillaBase::SCI_COUNTCODEUNITS, static_cast<unsigned long>(start), end);
}

int64_t KyEditDocument::lineFromOffset(int64_t offset) const
{
    if (offset <= 0) return 0;
    return send(QsciScintillaBase::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset), Utf16Index);
}

int64_t KyEditDocument::length() const
{
    if (cachedLength >= 0) return cachedLength;
    const long lines = send(QsciScintillaBase::SCI_GETLINECOUNT);
    const long lastStart = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lines - 1));
    const long end = send(QsciScintillaBase::SCI_GETLENGTH);
    const int64_t result = send(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(lines - 1),
                                Utf16Index)
                           + send(QsciScintillaBase::SCI_COUNTCODEUNITS, static_cast<unsigned long>(lastStart), end);
    const_cast<KyEditDocument*>(this)->cachedLength = result;
    return result;
}

std::u16string KyEditDocument::text() const
{
    size_t size = 0;
    const char* bytes = utf8(size);
    return KyWide::fromUtf8(std::string_view(bytes, size));
}

std::u16string KyEditDocument::textRange(int64_t start, int64_t end) const
{
    const int64_t a = positionFromOffset(start);
    const int64_t b = positionFromOffset(end);
    if (a < 0 || b < a) return {};
    size_t size = 0;
    const char* bytes = utf8(size);
    return KyWide::fromUtf8(std::string_view(bytes + a, static_cast<size_t>(b - a)));
}

const char* KyEditDocument::utf8(size_t& size) const
{
    size = static_cast<size_t>(send(QsciScintillaBase::SCI_GETLENGTH));
    return static_cast<const char*>(worker().SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
}

int64_t KyEditDocument::positionFromOffset(int64_t offset) const
{
    if (offset < 0) return -1;
    if (offset >= length()) return send(QsciScintillaBase::SCI_GETLENGTH);
    const int64_t lineIndex = lineFromOffset(offset);
    const long start = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lineIndex));
    const int64_t within = offset - lineStart(lineIndex);
    return send(QsciScintillaBase::SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(start), static_cast<long>(within));
}

int64_t KyEditDocument::offsetFromPosition(int64_t position) const
{
    if (position <= 0) return 0;
    const long lineIndex = send(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long start = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lineIndex));
    return lineStart(lineIndex) + send(QsciScintillaBase::SCI_COUNTCODEUNITS, static_cast<unsigned long>(start),
                                       static_cast<long>(position));
}

void KyEditDocument::setUtf8(const char* data, size_t size)
{
    const bool wasReadOnly = isReadOnly();
    if (wasReadOnly) setReadOnly(false);
    send(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
    ++updateDepth;
    // Quiet: each control's notice of the insertion would have Qt's accessibility copy the whole
    // text into a string of its own (40 MB for a 20 MB page); the views hear one change instead.
    beginQuietEdits();
    send(QsciScintillaBase::SCI_CLEARALL);
    // Appending by length keeps zero bytes, which a NUL-terminated set would cut off.
    if (size) sendBytes(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(size), data);
    endQuietEdits();
    --updateDepth;
    send(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    send(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);
    if (wasReadOnly) setReadOnly(true);
    changedInUpdate = false;
    changed();
    setModified(false);
    for (KyEditView* view : shownIn) view->refreshWrap();
}

void KyEditDocument::setText(const std::u16string& text)
{
    const std::string bytes = KyWide::toUtf8(text);
    setUtf8(bytes.data(), bytes.size());
}

bool KyEditDocument::replaceText(const std::u16string& text)
{
    const std::string bytes = KyWide::toUtf8(text);
    size_t size = 0;
    const char* now = utf8(size);
    if (isModified() || size != bytes.size() || std::memcmp(now, bytes.data(), size) != 0) {
        setUtf8(bytes.data(), bytes.size());
        return true;
    }
    send(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    for (KyEditView* view : shownIn) {
        view->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, 0UL);
        view->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 0UL);
    }
    return false;
}

void KyEditDocument::clear() { setUtf8("", 0); }

void KyEditDocument::appendLine(const std::u16string& text)
{
    size_t size = 0;
    const char* bytes = utf8(size);
    std::string add;
    if (size && bytes[size - 1] != '\n' && bytes[size - 1] != '\r') {
        const std::string_view all(bytes, size);
        const size_t eol = all.find_first_of("\r\n");
        if (eol == std::string_view::npos || (all[eol] == '\r' && eol + 1 < size && all[eol + 1] == '\n'))
            add = "\r\n";
        else
            add = std::string(1, all[eol]);
    }
    add += KyWide::toUtf8(text);
    sendBytes(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(add.size()), add.data());
}

void KyEditDocument::insertText(int64_t offset, const std::u16string& text)
{
    const int64_t position = positionFromOffset(offset);
    if (position < 0) return;
    const std::string bytes = KyWide::toUtf8(text);
    sendBytes(QsciScintillaBase::SCI_INSERTTEXT, static_cast<uintptr_t>(position), bytes.c_str());
}

void KyEditDocument::deleteRange(int64_t offset, int64_t count)
{
    const int64_t a = positionFromOffset(offset);
    const int64_t b = positionFromOffset(offset + count);
    if (a < 0 || b <= a) return;
    send(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(a), static_cast<long>(b - a));
}

void KyEditDocument::beginCompound()
{
    if (compoundDepth++ == 0) send(QsciScintillaBase::SCI_BEGINUNDOACTION);
}

void KyEditDocument::endCompound()
{
    if (compoundDepth > 0 && --compoundDepth == 0) send(QsciScintillaBase::SCI_ENDUNDOACTION);
}

void KyEditDocument::beginUpdate() { ++updateDepth; }

void KyEditDocument::endUpdate()
{
    if (updateDepth > 0 && --updateDepth == 0 && changedInUpdate) {
        changedInUpdate = false;
        if (onChanged) onChanged(*this);
    }
}

void KyEditDocument::beginQuietEdits()
{
    if (quietDepth++ > 0) return;
    std::vector<QsciScintilla*> controls{&worker()};
    for (KyEditView* view : shownIn) controls.push_back(view);
    quietLines = controls.front()->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    using Sci = QsciScintillaBase;
    for (QsciScintilla* control : controls) {
        silenced.push_back({control, control->SendScintilla(Sci::SCI_GETMODEVENTMASK),
                            control->SendScintilla(Sci::SCI_GETLAYOUTCACHE), control->SendScintilla(Sci::SCI_GETWRAPMODE)});
        control->SendScintilla(Sci::SCI_SETMODEVENTMASK, static_cast<unsigned long>(0));
        control->SendScintilla(Sci::SCI_SETLAYOUTCACHE, static_cast<unsigned long>(Sci::SC_CACHE_CARET));
        if (silenced.back().wrap != Sci::SC_WRAP_NONE)
            control->SendScintilla(Sci::SCI_SETWRAPMODE, static_cast<unsigned long>(Sci::SC_WRAP_NONE));
    }
}

void KyEditDocument::endQuietEdits()
{
    if (quietDepth == 0 || --quietDepth > 0) return;
    const std::vector<Silenced> controls = std::move(silenced);
    silenced.clear();
    for (const Silenced& was : controls) {
        if (!was.control) continue;
        was.control->SendScintilla(QsciScintillaBase::SCI_SETLAYOUTCACHE, static_cast<unsigned long>(was.layoutCache));
        was.control->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<unsigned long>(was.mask));
        if (was.wrap != QsciScintillaBase::SC_WRAP_NONE)
            was.control->SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, static_cast<unsigned long>(was.wrap));
    }
    const int64_t lines = worker().SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    changed();
    // The views hear one change of the whole text: all of it went, all of it came.
    using Sci = QsciScintillaBase;
    const int deleteType = Sci::SC_MOD_DELETETEXT | Sci::SC_PERFORMED_USER;
    const int insertType = Sci::SC_MOD_INSERTTEXT | Sci::SC_PERFORMED_USER;
    const int length = static_cast<int>(worker().SendScintilla(Sci::SCI_GETLENGTH));
    for (const Silenced& was : controls) {
        auto* view = dynamic_cast<KyEditView*>(was.control.data());
        if (!view || view->editDocument() != this) continue;
        const long mask = was.mask;
        if (mask & Sci::SC_MOD_DELETETEXT)
            Q_EMIT view->SCN_MODIFIED(0, deleteType, nullptr, 0, -static_cast<int>(quietLines - 1), 0, 0, 0, 0, 0);
        if (mask & Sci::SC_MOD_INSERTTEXT)
            Q_EMIT view->SCN_MODIFIED(0, insertType, nullptr, length, static_cast<int>(lines - 1), 0, 0, 0, 0, 0);
    }
}

void KyEditDocument::beginKeyEdits()
{
    if (keyDepth++ > 0 || quietDepth > 0) return;
    using Sci = QsciScintillaBase;
    QsciScintilla& text = worker();
    std::vector<QsciScintilla*> controls{&text};
    for (KyEditView* view : shownIn) controls.push_back(view);
    // The notices before each edit come as ever (the views keep their places by them); the ones
    // after, which the control's accessibility would hear, do not.
    for (QsciScintilla* control : controls) {
        keySilenced.push_back({control, control->SendScintilla(Sci::SCI_GETMODEVENTMASK), 0, 0});
        control->SendScintilla(Sci::SCI_SETMODEVENTMASK,
                               static_cast<unsigned long>(Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE));
    }
    keyRecorder = QObject::connect(
        &text, &QsciScintillaBase::SCN_MODIFIED,
        [this, control = &text](int position, int type, const char*, int length, int, int, int, int, int, int) {
            const int before = type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE);
            if (!before) return;
            const int kind = (type & Sci::SC_MOD_BEFOREINSERT) ? Sci::SC_MOD_INSERTTEXT : Sci::SC_MOD_DELETETEXT;
            keyEdits.push_back({(type & ~before) | kind, position, length, control->SendScintilla(Sci::SCI_GETLINECOUNT)});
            cachedLength = -1;
        });
}

void KyEditDocument::endKeyEdits()
{
    if (keyDepth == 0 || --keyDepth > 0 || keySilenced.empty()) return;
    QObject::disconnect(keyRecorder);
    const std::vector<Silenced> controls = std::move(keySilenced);
    keySilenced.clear();
    for (const Silenced& was : controls)
        if (was.control)
            was.control->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<unsigned long>(was.mask));
    const std::vector<KeyEdit> edits = std::move(keyEdits);
    keyEdits.clear();
    if (edits.empty()) return;
    const long linesAfter = worker().SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    for (size_t i = 0; i < edits.size(); ++i) {
        const KeyEdit& edit = edits[i];
        const long next = i + 1 < edits.size() ? edits[i + 1].linesBefore : linesAfter;
        const int linesAdded = static_cast<int>(next - edit.linesBefore);
        // In the order the text tells its controls: the text's own first, then the views.
        for (const Silenced& was : controls) {
            QsciScintilla* control = was.control.data();
            if (!control || !(was.mask & (edit.type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT))))
                continue;
            Q_EMIT control->SCN_MODIFIED(static_cast<int>(edit.position), edit.type, nullptr, static_cast<int>(edit.length),
                                         linesAdded, 0, 0, 0, 0, 0);
        }
    }
}

void KyEditDocument::changed()
{
    cachedLength = -1;
    styleRunsKnown = false;
    // Lines may have moved: a message mark set from now on finds its line's handle afresh.
    messageLineHandles.clear();
    for (const auto& [line, handle] : retiredLineHandles) retiredHandles.push_back(handle);
    retiredLineHandles.clear();
    for (const auto& [line, marker] : retiredStyles) retiredStyleHandles.push_back(marker.handle);
    retiredStyles.clear();
    if (!numbered[MarkerSetLineStyles].empty() || !markers[MarkerSetLineStyles].empty()) styleNumbersAreLines = false;
    if (updateDepth > 0) {
        changedInUpdate = true;
        return;
    }
    if (onChanged) onChanged(*this);
}

// ---- state ----

bool KyEditDocument::isModified() const
{
    if (forcedModified) return true;
    return parked ? parkedModified : send(QsciScintillaBase::SCI_GETMODIFY) != 0;
}

void KyEditDocument::setModified(bool modified)
{
    forcedModified = modified;
    if (!modified) send(QsciScintillaBase::SCI_SETSAVEPOINT);
    modifiedMaybeChanged();
}

void KyEditDocument::modifiedMaybeChanged()
{
    const bool now = isModified();
    if (now == lastModified) return;
    lastModified = now;
    if (onModifiedChanged) onModifiedChanged(*this, now);
}

bool KyEditDocument::isReadOnly() const
{
    return parked ? parkedReadOnly : send(QsciScintillaBase::SCI_GETREADONLY) != 0;
}

void KyEditDocument::setReadOnly(bool readOnly) { send(QsciScintillaBase::SCI_SETREADONLY, readOnly ? 1 : 0); }

bool KyEditDocument::canUndo() const { return send(QsciScintillaBase::SCI_CANUNDO) != 0; }

bool KyEditDocument::canRedo() const { return send(QsciScintillaBase::SCI_CANREDO) != 0; }

// ---- markers ----

// A name "mark<n>" (set 0) or "line<n>" (set 1), n written without leading zeros, is numbered marker
// n; any other name is a name of its own.
KyEditDocument::MarkerKey KyEditDocument::keyOf(int set, const std::u16string& name)
{
    const char16_t* prefix = (set & 1) == MarkerSetMessages ? u"mark" : u"line";
    // At most nine digits: the number fits an int.
    if (name.size() < 5 || name.size() > 13 || name.compare(0, 4, prefix) != 0 || (name[4] == u'0' && name.size() > 5))
        return {&name, -1};
    int64_t n = 0;
    for (size_t i = 4; i < name.size(); ++i) {
        if (name[i] < u'0' || name[i] > u'9') return {&name, -1};
        n = n * 10 + (name[i] - u'0');
    }
    return MarkerKey{nullptr, n};
}

bool KyEditDocument::isDense(int set, const MarkerKey& key)
{
    return !key.name && set == MarkerSetMessages && key.number >= 0 && key.number < DenseMarkers;
}

KyEditDocument::Marker* KyEditDocument::findMarker(int set, const MarkerKey& key)
{
    set &= 1;
    if (isDense(set, key)) {
        if (static_cast<size_t>(key.number) >= denseMessages.size()) return nullptr;
        Marker& slot = denseMessages[static_cast<size_t>(key.number)];
        return slot.handle < 0 ? nullptr : &slot;
    }
    if (key.name) {
        const auto found = markers[set].find(*key.name);
        return found == markers[set].end() ? nullptr : &found->second;
    }
    const auto found = numbered[set].find(key.number);
    return found == numbered[set].end() ? nullptr : &found->second;
}

const KyEditDocument::Marker* KyEditDocument::findMarker(int set, const MarkerKey& key) const
{
    return const_cast<KyEditDocument*>(this)->findMarker(set, key);
}

KyEditDocument::Marker& KyEditDocument::makeMarker(int set, const MarkerKey& key, bool& made)
{
    if (isDense(set, key)) {
        const size_t n = static_cast<size_t>(key.number);
        // Grown by halves, not by one: a validation numbers its marks 0, 1, 2 ... (slots past the
        // last mark are empty).
        if (n >= denseMessages.size())
            denseMessages.resize(std::max(n + 1, denseMessages.size() + denseMessages.size() / 2), Marker{-1, 0, 0});
        Marker& slot = denseMessages[n];
        made = slot.handle < 0;
        if (made) ++denseCount;
        return slot;
    }
    if (key.name) {
        auto [at, fresh] = markers[set].try_emplace(*key.name, Marker{-1, 0, 0});
        made = fresh;
        return at->second;
    }
    auto [at, fresh] = numbered[set].try_emplace(key.number, Marker{-1, 0, 0});
    made = fresh;
    return at->second;
}

void KyEditDocument::eraseMarker(int set, const MarkerKey& key)
{
    if (isDense(set, key)) {
        // Only a counted slot comes here: one found, or one just made.
        if (static_cast<size_t>(key.number) >= denseMessages.size()) return;
        denseMessages[static_cast<size_t>(key.number)].handle = -1;
        --denseCount;
    } else if (key.name) {
        markers[set].erase(*key.name);
    } else {
        numbered[set].erase(key.number);
    }
}

bool KyEditDocument::setMarker(int set, const std::u16string& name, int64_t lineIndex, int data)
{
    return setMarker(set & 1, keyOf(set, name), lineIndex, data);
}

bool KyEditDocument::setMarker(int set, int number, int64_t lineIndex, int data)
{
    return number >= 0 && setMarker(set & 1, MarkerKey{nullptr, number}, lineIndex, data);
}

bool KyEditDocument::setMarker(int set, const MarkerKey& key, int64_t lineIndex, int data)
{
    // A line that has a message handle since the last change exists: no need to ask the control.
    auto shared = set == MarkerSetMessages ? messageLineHandles.find(lineIndex) : messageLineHandles.end();
    if (set == MarkerSetMessages && shared == messageLineHandles.end() && !retiredLineHandles.empty()) {
        if (const auto retired = retiredLineHandles.find(lineIndex); retired != retiredLineHandles.end())
            shared = messageLineHandles.insert(retiredLineHandles.extract(retired)).position;
    }
    if (shared == messageLineHandles.end() && (lineIndex < 0 || lineIndex >= send(QsciScintillaBase::SCI_GETLINECOUNT)))
        return false;
    int handle = shared == messageLineHandles.end() ? -1 : shared->second;
    if (set == MarkerSetLineStyles) {
        if (key.name || key.number != lineIndex) {
            styleNumbersAreLines = false;
        } else if (const auto retired = retiredStyles.find(lineIndex);
                   retired != retiredStyles.end() && markerNumber(set, retired->second.data) == markerNumber(set, data)) {
            // The line keeps the style it had: its marker is taken again, as a whole entry when the
            // number has none.
            if (!numbered[set].contains(key.number)) {
                auto entry = retiredStyles.extract(retired);
                entry.mapped() = Marker{entry.mapped().handle, data, ++markerOrder};
                numbered[set].insert(std::move(entry));
                if (lineStyleDepth == 0) fillLineIndicator(styleIndicator(data), lineIndex, 1);
                return true;
            }
            handle = retired->second.handle;
            retiredStyles.erase(retired);
        }
    }
    // One lookup: an existing marker of that key is moved, a new one is made in place.
    bool made = false;
    Marker& at = makeMarker(set, key, made);
    if (!made) {
        if (set == MarkerSetLineStyles && lineStyleDepth == 0)
            fillLineIndicator(styleIndicator(at.data), handleLine(at.handle), 0);
        if (at.handle == handle) {
            // Stays on its line's handle.
            at = Marker{handle, data, ++markerOrder};
            return true;
        }
        // Releasing may drop the line lookup, but not the handle found in it: that has other users.
        releaseMarkerHandle(set, at.handle);
    }
    if (handle < 0) {
        handle = static_cast<int>(
            change(QsciScintillaBase::SCI_MARKERADD, static_cast<unsigned long>(lineIndex), markerNumber(set, data)));
        if (handle < 0) {
            eraseMarker(set, key);
            return false;
        }
        if (set == MarkerSetMessages) messageLineHandles[lineIndex] = handle;
    }
    if (set == MarkerSetMessages) ++messageHandleUsers[handle];
    at = Marker{handle, data, ++markerOrder};
    if (set == MarkerSetLineStyles && lineStyleDepth == 0) fillLineIndicator(styleIndicator(data), lineIndex, 1);
    return true;
}

int64_t KyEditDocument::handleLine(int handle) const
{
    return send(QsciScintillaBase::SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(handle));
}

void KyEditDocument::releaseMarkerHandle(int set, int handle)
{
    if (set == MarkerSetMessages) {
        const auto users = messageHandleUsers.find(handle);
        if (users != messageHandleUsers.end() && --users->second > 0) return;
        if (users != messageHandleUsers.end()) messageHandleUsers.erase(users);
        // Rare (a mark moved or deleted on its own): the line lookup is rebuilt as marks are set.
        messageLineHandles.clear();
    }
    change(QsciScintillaBase::SCI_MARKERDELETEHANDLE, static_cast<unsigned long>(handle));
}

void KyEditDocument::beginLineStyles() { ++lineStyleDepth; }

void KyEditDocument::endLineStyles()
{
    if (lineStyleDepth <= 0 || --lineStyleDepth > 0) return;
    deleteRetiredStyles();
    long mask = 0;
    for (int style = 1; style <= 3; ++style) mask |= 1L << markerNumber(MarkerSetLineStyles, style);
    std::vector<StyleRun> runs;
    long line = send(QsciScintillaBase::SCI_MARKERNEXT, 0UL, mask);
    while (line >= 0) {
        const int style = lineMarkerData(MarkerSetLineStyles, line);
        long last = line;
        long next = send(QsciScintillaBase::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), mask);
        while (next == last + 1 && lineMarkerData(MarkerSetLineStyles, next) == style) {
            last = next;
            next = send(QsciScintillaBase::SCI_MARKERNEXT, static_cast<unsigned long>(next + 1), mask);
        }
        // The line ends inside the run take the colour too; they show no text.
        const long start = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long stop = send(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(last));
        if (stop > start) runs.push_back({start, stop, style});
        line = next;
    }
    // The colours are those on the lines already (F6 on an unchanged text): taking them off and on
    // again would have every view repaint its whole text.
    if (styleRunsKnown && runs == styleRuns) return;
    const long end = send(QsciScintillaBase::SCI_GETLENGTH);
    for (int style = 1; style <= 3; ++style) {
        send(QsciScintillaBase::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(styleIndicator(style)));
        change(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL, end);
    }
    send(QsciScintillaBase::SCI_SETINDICATORVALUE, 1);
    for (const StyleRun& run : runs) {
        send(QsciScintillaBase::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(styleIndicator(run.style)));
        change(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(run.start), run.stop - run.start);
    }
    styleRuns = std::move(runs);
    styleRunsKnown = true;
}

void KyEditDocument::fillLineIndicator(int indicator, int64_t lineIndex, int value)
{
    for (int style = 1; style <= 3; ++style)
        if (indicator == styleIndicator(style)) styleRunsKnown = false;
    if (lineIndex < 0 || lineIndex >= send(QsciScintillaBase::SCI_GETLINECOUNT)) return;
    const long start = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lineIndex));
    const long end = send(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(lineIndex));
    if (end <= start) return;
    send(QsciScintillaBase::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(indicator));
    if (value) {
        send(QsciScintillaBase::SCI_SETINDICATORVALUE, static_cast<unsigned long>(value));
        change(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start), end - start);
    } else {
        change(QsciScintillaBase::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(start), end - start);
    }
}

bool KyEditDocument::hasMarker(int set, const std::u16string& name) const
{
    return findMarker(set, keyOf(set, name)) != nullptr;
}

int64_t KyEditDocument::markerLine(int set, const std::u16string& name) const
{
    return markerLine(set, keyOf(set, name));
}

int64_t KyEditDocument::markerLine(int set, int number) const
{
    return markerLine(set, MarkerKey{nullptr, number});
}

int64_t KyEditDocument::markerLine(int set, const MarkerKey& key) const
{
    const Marker* found = findMarker(set, key);
    return found ? handleLine(found->handle) : -1;
}

std::vector<int64_t> KyEditDocument::messageMarkLines() const
{
    std::vector<int64_t> lines;
    constexpr long mask = 1L << MessageMarker;
    for (long line = send(QsciScintillaBase::SCI_MARKERNEXT, 0, mask); line >= 0;
         line = send(QsciScintillaBase::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), mask))
        lines.push_back(line);
    return lines;
}

int KyEditDocument::markerData(int set, const std::u16string& name) const
{
    return markerData(set, keyOf(set, name));
}

int KyEditDocument::markerData(int set, int number) const
{
    return markerData(set, MarkerKey{nullptr, number});
}

int KyEditDocument::markerData(int set, const MarkerKey& key) const
{
    const Marker* found = findMarker(set, key);
    return found ? found->data : 0;
}

void KyEditDocument::deleteMarker(int set, const std::u16string& name)
{
    deleteMarker(set & 1, keyOf(set, name));
}

void KyEditDocument::deleteMarker(int set, int number)
{
    deleteMarker(set & 1, MarkerKey{nullptr, number});
}

void KyEditDocument::deleteMarker(int set, const MarkerKey& key)
{
    const Marker* found = findMarker(set, key);
    if (!found) return;
    if (set == MarkerSetLineStyles && lineStyleDepth == 0)
        fillLineIndicator(styleIndicator(found->data), handleLine(found->handle), 0);
    releaseMarkerHandle(set, found->handle);
    eraseMarker(set, key);
}

size_t KyEditDocument::markerCount(int set) const
{
    set &= 1;
    return markers[set].size() + numbered[set].size() + (set == MarkerSetMessages ? denseCount : 0);
}

void KyEditDocument::clearMarkers(int set)
{
    set &= 1;
    // The set's markers and line-style colours are all named or numbered: none there, none to clear.
    const bool retired = set == MarkerSetMessages ? !retiredLineHandles.empty() || !retiredHandles.empty()
                                                  : !retiredStyles.empty() || !retiredStyleHandles.empty();
    if (markerCount(set) == 0 && !retired) return;
    if (set == MarkerSetMessages) {
        change(QsciScintillaBase::SCI_MARKERDELETEALL, static_cast<unsigned long>(MessageMarker));
        retiredLineHandles.clear();
        retiredHandles.clear();
        messageHandleUsers.clear();
        messageLineHandles.clear();
        denseMessages.clear();
        denseMessages.shrink_to_fit();
        denseCount = 0;
    } else {
        retiredStyles.clear();
        retiredStyleHandles.clear();
        styleNumbersAreLines = true;
        styleRunsKnown = false;
        const long end = send(QsciScintillaBase::SCI_GETLENGTH);
        for (int style = 1; style <= 3; ++style) {
            change(QsciScintillaBase::SCI_MARKERDELETEALL, static_cast<unsigned long>(markerNumber(set, style)));
            send(QsciScintillaBase::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(styleIndicator(style)));
            change(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL, end);
        }
    }
    numbered[set].clear();
    markers[set].clear();
}

void KyEditDocument::retireLineStyles()
{
    // Styles not all on the lines they are numbered by (the text changed since) go at once, as
    // clearMarkers takes them; numbered by their lines, they change hands whole.
    if (!styleNumbersAreLines || !markers[MarkerSetLineStyles].empty()) {
        clearMarkers(MarkerSetLineStyles);
        return;
    }
    if (retiredStyles.empty())
        retiredStyles.swap(numbered[MarkerSetLineStyles]);
    for (const auto& [number, marker] : numbered[MarkerSetLineStyles])
        if (!retiredStyles.emplace(number, marker).second) retiredStyleHandles.push_back(marker.handle);
    numbered[MarkerSetLineStyles].clear();
    markers[MarkerSetLineStyles].clear();
    styleNumbersAreLines = true;
}

void KyEditDocument::deleteRetiredStyles()
{
    // By their lines, as retired message marks go.
    for (const auto& [line, marker] : retiredStyles)
        change(QsciScintillaBase::SCI_MARKERDELETE, static_cast<unsigned long>(line),
             markerNumber(MarkerSetLineStyles, marker.data));
    for (int handle : retiredStyleHandles)
        change(QsciScintillaBase::SCI_MARKERDELETEHANDLE, static_cast<unsigned long>(handle));
    retiredStyles.clear();
    retiredStyleHandles.clear();
}

void KyEditDocument::dropRetiredLineStyles()
{
    if (retiredStyles.empty() && retiredStyleHandles.empty()) return;
    // The lines' colours follow the styles that stay.
    beginLineStyles();
    endLineStyles();
}

void KyEditDocument::retireMessageMarks()
{
    if (markerCount(MarkerSetMessages) == 0) return;
    // Marks whose lines are not all known (the text changed since they were set) go at once, as
    // clearMarkers takes them: one by one, the control would look each handle up through every line.
    // Otherwise each line's handle is its own, and the lookup changes hands.
    if (messageLineHandles.size() != messageHandleUsers.size()) {
        clearMarkers(MarkerSetMessages);
        return;
    }
    if (retiredLineHandles.empty())
        retiredLineHandles.swap(messageLineHandles);
    else
        for (const auto& [line, handle] : messageLineHandles)
            if (!retiredLineHandles.emplace(line, handle).second) retiredHandles.push_back(handle);
    messageHandleUsers.clear();
    messageLineHandles.clear();
    // The table keeps its room: the next result numbers its marks from 0 again.
    denseMessages.clear();
    denseCount = 0;
    numbered[MarkerSetMessages].clear();
    markers[MarkerSetMessages].clear();
}

void KyEditDocument::dropRetiredMarks()
{
    // A line with a retired handle has no other message mark (a mark set there took the handle): it
    // goes by its line, which the control finds at once, unlike a handle.
    for (const auto& [line, handle] : retiredLineHandles)
        change(QsciScintillaBase::SCI_MARKERDELETE, static_cast<unsigned long>(line), MessageMarker);
    for (int handle : retiredHandles) change(QsciScintillaBase::SCI_MARKERDELETEHANDLE, static_cast<unsigned long>(handle));
    retiredLineHandles.clear();
    retiredHandles.clear();
}

int KyEditDocument::lineMarkerData(int set, int64_t lineIndex) const
{
    if ((set & 1) == MarkerSetLineStyles) {
        if (lineIndex < 0) return 0;
        const long bits = send(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(lineIndex));
        for (int style = 1; style <= 3; ++style)
            if (bits & (1L << markerNumber(set, style))) return style;
        return 0;
    }
    uint32_t best = 0;
    int data = 0;
    auto consider = [&](const Marker& marker) {
        if (marker.handle >= 0 && marker.order > best && handleLine(marker.handle) == lineIndex) {
            best = marker.order;
            data = marker.data;
        }
    };
    for (const auto& [name, marker] : markers[MarkerSetMessages])
        consider(marker);
    for (const auto& [number, marker] : numbered[MarkerSetMessages])
        consider(marker);
    for (const Marker& marker : denseMessages)
        consider(marker);
    return data;
}

// ---- schemes and views ----

void KyEditDocument::setSchemes(const std::u16string& colorScheme, const std::u16string& syntaxScheme)
{
    if (colorScheme == activeColorScheme && syntaxScheme == activeSyntaxScheme) return;
    activeColorScheme = colorScheme;
    activeSyntaxScheme = syntaxScheme;
    for (KyEditView* view : shownIn) view->applySchemes();
}

void KyEditDocument::attachView(KyEditView* view)
{
    for (KyEditView* shown : shownIn)
        if (shown == view) return;
    shownIn.push_back(view);
}

void KyEditDocument::detachView(KyEditView* view)
{
    std::erase(shownIn, view);
}
