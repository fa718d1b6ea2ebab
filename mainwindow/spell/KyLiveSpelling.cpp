// Live spelling: wavy marks under misspelt words, checked line by line in idle slices.
#include "KyLiveSpelling.h"

#include <QElapsedTimer>

#include <algorithm>

#include "KyQsci.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KySpellChecker.h"
#include "KyWide.h"

namespace {

// Decodes one line of the control's UTF-8 into UTF-16, noting the byte each unit starts at (and the
// end), so marks are placed in the control's byte positions.
void decodeLine(const char* bytes, size_t size, std::u16string& out, std::vector<uint32_t>& byteOf)
{
    // byteOf ends up one entry longer than out, the last being the line's end. For "a😀b" the
    // characters start at bytes 0, 1 and 5, and byteOf is 0, 1, 1, 5, 6: both halves of the
    // surrogate pair point at the same byte.
    out.clear();
    byteOf.clear();
    size_t k = 0;
    while (k < size) {
        const auto b = static_cast<unsigned char>(bytes[k]);
        char32_t c = b;
        size_t n = 1;
        if (b >= 0xF0 && k + 3 < size + 0) {
            c = ((b & 0x07u) << 18) | ((bytes[k + 1] & 0x3Fu) << 12) | ((bytes[k + 2] & 0x3Fu) << 6) | (bytes[k + 3] & 0x3Fu);
            n = 4;
        } else if (b >= 0xE0 && k + 2 < size) {
            c = ((b & 0x0Fu) << 12) | ((bytes[k + 1] & 0x3Fu) << 6) | (bytes[k + 2] & 0x3Fu);
            n = 3;
        } else if (b >= 0xC0 && k + 1 < size) {
            c = ((b & 0x1Fu) << 6) | (bytes[k + 1] & 0x3Fu);
            n = 2;
        } else if (b >= 0x80) {
            // A stray or cut-off byte counts as one replacement character of one byte, so the
            // decoding goes on and later units keep their true positions.
            c = 0xFFFD;
        }
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: the upper bits 0x3D give 0xD83D, the lower ten bits
            // 0x200 give 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            byteOf.push_back(static_cast<uint32_t>(k));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        byteOf.push_back(static_cast<uint32_t>(k));
        k += n;
    }
    byteOf.push_back(static_cast<uint32_t>(std::min(k, size)));
}

long send(KyEditView* view, unsigned int message, unsigned long wParam = 0, long lParam = 0)
{
    return view->SendScintilla(message, wParam, lParam);
}

// The UTF-16 units of a line with its end, from the text's index of line starts (no walk).
long unitsOfLine(KyEditView* view, size_t line)
{
    const auto at = [view](size_t n) {
        return send(view, QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, n, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    };
    return at(line + 1) - at(line);
}

}  // namespace

KyLiveSpelling::KyLiveSpelling(KySpellChecker& checker, QObject* parent) : QObject(parent), checker(checker)
{
    sliceTimer.setSingleShot(true);
    // A zero interval fires once the event loop has dealt with what is pending. As a single shot
    // that is armed again only while work is left, it lets typing and painting in between two
    // slices.
    sliceTimer.setInterval(0);
    connect(&sliceTimer, &QTimer::timeout, this, [this] {
        if (isActive() && runSlice(SliceMilliseconds)) arm();
    });
    watchTimer.setInterval(WatchMilliseconds);
    connect(&watchTimer, &QTimer::timeout, this, [this] { watchTick(); });
}

KyLiveSpelling::~KyLiveSpelling()
{
    // The connected lambdas hold raw pointers to the Watched records, so they are cut before the
    // records are destroyed with the members.
    for (const auto& w : watched) QObject::disconnect(w->modified);
}

bool KyLiveSpelling::isActive() const
{
    return (checker.options() & KySpellChecker::OptionLiveSpelling) != 0;
}

KyLiveSpelling::Watched* KyLiveSpelling::find(const KyEditView* view)
{
    for (const auto& w : watched)
        if (w->view == view) return w.get();
    return nullptr;
}

bool KyLiveSpelling::isWatching(const KyEditView* view) const
{
    return const_cast<KyLiveSpelling*>(this)->find(view) != nullptr;
}

void KyLiveSpelling::addControl(KyEditView* view)
{
    if (!view || find(view)) return;
    // Each record is allocated on its own, so its address stays the same when the vector grows;
    // the lambda below relies on that.
    auto w = std::make_unique<Watched>();
    w->view = view;
    Watched* raw = w.get();
    send(view, QsciScintillaBase::SCI_INDICSETSTYLE, SpellIndicator, QsciScintillaBase::INDIC_SQUIGGLE);
    view->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, SpellIndicator, QColor(0xE0, 0x00, 0x00));
    raw->modified = connect(view, &QsciScintillaBase::SCN_MODIFIED, this,
                            [this, raw](int position, int type, const char*, int, int linesAdded, int, int, int, int, int) {
                                modified(*raw, position, type, linesAdded);
                            });
    watched.push_back(std::move(w));
    startOver(*raw);
    watchTimer.start();
    resume();
}

void KyLiveSpelling::removeControl(KyEditView* view)
{
    const auto at = std::find_if(watched.begin(), watched.end(), [view](const auto& w) { return w->view == view; });
    if (at == watched.end()) return;
    // Disconnected before the record is erased below, as the handler would otherwise use a freed
    // Watched.
    QObject::disconnect((*at)->modified);
    if (view && view->editDocument()) {
        // Clearing acts on the control's current indicator, so that has to be chosen first.
        send(view, QsciScintillaBase::SCI_SETINDICATORCURRENT, SpellIndicator);
        send(view, QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0, send(view, QsciScintillaBase::SCI_GETLENGTH));
    }
    watched.erase(at);
    if (watched.empty()) watchTimer.stop();
}

void KyLiveSpelling::resume()
{
    if (isActive()) arm();
}

void KyLiveSpelling::arm()
{
    // A timer already running is left alone, so a stream of edits does not keep restarting it.
    if (!sliceTimer.isActive()) sliceTimer.start();
}

// Resets the record to an unchecked document: every line waiting, every state the default one,
// next at the top. The document and the checker's generation are noted so that a change of either
// can be seen later. A view without a document keeps empty lists and is passed over by runSlice.
void KyLiveSpelling::startOver(Watched& w)
{
    w.document = w.view ? w.view->editDocument() : nullptr;
    w.states.clear();
    w.waiting.clear();
    w.next = 0;
    w.generation = checker.generation();
    w.dictionary.clear();
    if (!w.document) return;
    const auto lines = static_cast<size_t>(send(w.view, QsciScintillaBase::SCI_GETLINECOUNT));
    w.states.assign(lines, KySpellWalkState{});
    w.waiting.assign(lines, 1);
    // The page's language decides the dictionary.
    const long head = std::min(send(w.view, QsciScintillaBase::SCI_GETLENGTH), 65536L);
    // The pointer leads into the control's own buffer, so the bytes are converted at once and the
    // pointer is not kept.
    const auto* bytes = reinterpret_cast<const char*>(send(w.view, QsciScintillaBase::SCI_GETRANGEPOINTER, 0, head));
    const std::u16string language =
        bytes ? KySpellWordWalk::pageLanguage(KyWide::fromUtf8(std::string_view(bytes, static_cast<size_t>(head)))) : u"";
    if (!language.empty()) {
        // The checker is asked once for a language; further pages in that language take the answer
        // from the map.
        auto found = dictionaries.find(language);
        if (found == dictionaries.end()) found = dictionaries.emplace(language, checker.dictionaryForLanguage(language)).first;
        w.dictionary = found->second;
    }
}

void KyLiveSpelling::markWaiting(Watched& w, size_t line)
{
    if (line >= w.waiting.size()) return;
    w.waiting[line] = 1;
    // Keeps the rule that no line before next is waiting, which lets runSlice scan forward from
    // next instead of from the top.
    w.next = std::min(w.next, line);
}

void KyLiveSpelling::modified(Watched& w, int position, int type, int linesAdded)
{
    // The control also reports style and indicator changes through this signal; without the
    // filter, setting a mark would queue its own line again.
    if (!(type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT))) return;
    // When the view has been given another document, the lists describe the old one. watchTick and
    // runSlice notice that and start over.
    if (!w.view || w.view->editDocument() != w.document || !w.document) return;
    const auto line = static_cast<size_t>(send(w.view, QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
    if (linesAdded > 0 && line < w.states.size()) {
        w.states.insert(w.states.begin() + static_cast<ptrdiff_t>(line + 1), static_cast<size_t>(linesAdded), w.states[line]);
        w.waiting.insert(w.waiting.begin() + static_cast<ptrdiff_t>(line + 1), static_cast<size_t>(linesAdded), 1);
    } else if (linesAdded < 0 && line + 1 < w.states.size()) {
        // Removed lines are those after the edited one; the count is capped so that the erase
        // stays inside the lists.
        const size_t gone = std::min(static_cast<size_t>(-linesAdded), w.states.size() - line - 1);
        w.states.erase(w.states.begin() + static_cast<ptrdiff_t>(line + 1), w.states.begin() + static_cast<ptrdiff_t>(line + 1 + gone));
        w.waiting.erase(w.waiting.begin() + static_cast<ptrdiff_t>(line + 1), w.waiting.begin() + static_cast<ptrdiff_t>(line + 1 + gone));
    }
    if (w.states.size() != static_cast<size_t>(send(w.view, QsciScintillaBase::SCI_GETLINECOUNT))) {
        startOver(w);   // out of step: begin again rather than mark the wrong lines
    } else {
        markWaiting(w, line);
    }
    resume();
}

// Checks one line from its recorded start state, redraws its marks and hands its end state to the
// next line. It sets waiting[line + 1] without lowering next, which is right because runSlice
// calls it with line equal to next.
bool KyLiveSpelling::checkLine(Watched& w, size_t line)
{
    KyEditView* view = w.view;
    const long start = send(view, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = send(view, QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    const long size = std::max(0L, end - start);
    // A line has no more UTF-16 units than bytes, so the byte length settles most cases without
    // asking the index. With a limit of 1000, 1500 bytes of two-byte letters are 750 units and
    // still get checked.
    if (size > w.document->maxLineLengthToParse && unitsOfLine(view, line) > w.document->maxLineLengthToParse) {
        // Longer than the parse limit (a minified page): left unmarked, as the highlighter leaves
        // it. Checking it would walk the whole line again at every key typed on it.
        send(view, QsciScintillaBase::SCI_SETINDICATORCURRENT, SpellIndicator);
        send(view, QsciScintillaBase::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(start), size);
        w.waiting[line] = 0;
        // The walk did not see this line, so the next one starts from the default state. It is
        // queued only if that differs from what it had.
        if (line + 1 < w.states.size() && !(w.states[line + 1] == KySpellWalkState{})) {
            w.states[line + 1] = KySpellWalkState{};
            w.waiting[line + 1] = 1;
        }
        return true;
    }
    const auto* bytes = size ? reinterpret_cast<const char*>(send(view, QsciScintillaBase::SCI_GETRANGEPOINTER,
                                                                  static_cast<unsigned long>(start), size))
                             : "";
    decodeLine(bytes ? bytes : "", bytes ? static_cast<size_t>(size) : 0, line16, byteOf);
    // The line end is white space to the walk: an unquoted value or a name ends there.
    line16.push_back(u'\n');
    // Keeps byteOf one entry longer than line16, so byteOf[offset + length] exists for a word at
    // the very end too.
    byteOf.push_back(byteOf.back());

    send(view, QsciScintillaBase::SCI_SETINDICATORCURRENT, SpellIndicator);
    // Old marks go first; a word that has been corrected would otherwise keep its own.
    if (size) send(view, QsciScintillaBase::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(start), size);
    const uint32_t walkOptions = (checker.options() & KySpellChecker::OptionInternetAddresses)
                                     ? KySpellWordWalk::SkipInternetAddresses : 0;
    KySpellWordWalk walk(line16, walkOptions, w.states[line]);
    // Verdicts are kept for each dictionary and shared by all views, so a repeated word costs one
    // lookup until runSlice empties the map.
    auto& known = answers[w.dictionary];
    size_t offset = 0, length = 0;
    std::u16string word;
    while (walk.next(offset, length)) {
        word.assign(line16, offset, length);
        auto found = known.find(word);
        if (found == known.end()) found = known.emplace(word, checker.wordAcceptable(word, w.dictionary)).first;
        if (found->second) continue;
        // In "né wrld" the walk gives offset 3 and length 4; byteOf[3] is 4 and byteOf[7] is 8, so
        // a line starting at byte 100 is marked from 104 to 108.
        const long from = start + static_cast<long>(byteOf[offset]);
        const long to = start + static_cast<long>(byteOf[offset + length]);
        send(view, QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from), to - from);
    }
    w.waiting[line] = 0;
    // A changed state at the line's end passes the check on.
    if (line + 1 < w.states.size() && !(w.states[line + 1] == walk.state())) {
        // Opening a construct that spans lines thus carries the check downwards line by line, and
        // it stops at the first line whose recorded start state already agrees.
        w.states[line + 1] = walk.state();
        w.waiting[line + 1] = 1;
    }
    return true;
}

// Catches what modified cannot: a view that was given another document without any text being
// edited.
void KyLiveSpelling::watchTick()
{
    bool work = false;
    for (const auto& w : watched) {
        if (!w->view) continue;
        if (w->view->editDocument() != w->document) startOver(*w);
        if (w->next < w->waiting.size()) work = true;
    }
    if (work) resume();
}

bool KyLiveSpelling::runSlice(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    const uint64_t generation = checker.generation();
    // A new generation makes the kept verdicts stale. The views follow below, where a differing
    // generation starts each of them over.
    if (generation != answersGeneration) {
        answers.clear();
        answersGeneration = generation;
    }
    bool more = false;
    for (const auto& wp : watched) {
        Watched& w = *wp;
        if (!w.view) continue;
        if (w.view->editDocument() != w.document || w.generation != generation) startOver(w);
        if (!w.document) continue;
        while (w.next < w.waiting.size()) {
            // next moves on only past lines that are not waiting. A line just checked has its flag
            // cleared and is stepped over on the following round.
            if (!w.waiting[w.next]) {
                ++w.next;
                continue;
            }
            checkLine(w, w.next);
            // The time is looked at after a line, not before, so a slice with work makes progress
            // even on a tiny budget; one line is not interrupted.
            if (clock.elapsed() >= budgetMs) break;
        }
        if (w.next < w.waiting.size()) more = true;
        // Views behind this one have not been visited yet, so they are asked for remaining work
        // before the slice ends.
        if (clock.elapsed() >= budgetMs) return more || std::any_of(watched.begin(), watched.end(), [](const auto& o) {
                                                     return o->view && o->next < o->waiting.size();
                                                 });
    }
    return more;
}

// Blocks until no watched view has work left. It does not ask isActive, so it checks even with the
// live option off.
void KyLiveSpelling::finish()
{
    while (runSlice(1000)) {
    }
}

std::vector<std::pair<int64_t, int64_t>> KyLiveSpelling::marks(KyEditView* view)
{
    std::vector<std::pair<int64_t, int64_t>> out;
    KyEditDocument* document = view ? view->editDocument() : nullptr;
    if (!document) return out;
    const long length = send(view, QsciScintillaBase::SCI_GETLENGTH);
    long at = 0;
    // Walks runs of equal indicator value, marked and unmarked in turn. In an ASCII text of 30
    // bytes with 4 to 8 marked, the runs are 0-4, 4-8 and 8-30, and the result is one pair of
    // offset 4 and length 4.
    while (at < length) {
        const long end = send(view, QsciScintillaBase::SCI_INDICATOREND, SpellIndicator, at);
        if (send(view, QsciScintillaBase::SCI_INDICATORVALUEAT, SpellIndicator, at)) {
            const int64_t from = document->offsetFromPosition(at);
            out.push_back({from, document->offsetFromPosition(end) - from});
        }
        // A run end that does not advance would keep the loop at the same place for ever.
        if (end <= at) break;
        at = end;
    }
    return out;
}
