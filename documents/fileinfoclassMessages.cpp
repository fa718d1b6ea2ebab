// The document record's validation messages: attaching a result, the message array with its
// counters and categories, the message marks, export and the sort of a messages list.
#include "fileinfoclass.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "FileStore.h"
#include "GlobalConfigClass.h"
#include "KyCharRef.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditSetup.h"
#include "KyEditView.h"
#include "KyException.h"
#include "KyMainWindowStatus.h"
#include "KyMessageListModel.h"
#include "KyResultsViews.h"
#include "KyServices.h"
#include "KyValidationRuns.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"
#include "StringArrayStore.h"
#include "interfaceclass.h"
#include "prgclass.h"

bool fileinfoclass::bookmarksWarningShown = false;

namespace {

// Sort state bits of a messages list.
constexpr uint32_t SortAscending = 0x1;
constexpr uint32_t SortByType = 0x2;
constexpr uint32_t SortOn = 0x4;
constexpr uint32_t SortByLine = 0x8;
constexpr uint32_t SortByText = 0x10;

bool phpTipQueued = false;

uint32_t interfaceFlags2() { return prg && prg->interfaceRecord ? prg->interfaceRecord->flags2 : 0; }

// The category of style and accessibility messages that name none.
constexpr const char16_t* NoCategory = u"No Category";

// The line sub-item as a number: empty is 999999999; false when it is not a number.
bool lineValue(const std::u16string& text, long long& value)
{
    if (text.empty()) {
        value = 999999999;
        return true;
    }
    value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

int sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The document's views wait with their repaints while a result's marks and colours are set.
class HeldViews {
public:
    explicit HeldViews(KyEditDocument* document) : held(document) { held->holdViews(); }
    ~HeldViews() { held->releaseViews(); }
    HeldViews(const HeldViews&) = delete;
    HeldViews& operator=(const HeldViews&) = delete;

private:
    KyEditDocument* held;
};

}  // namespace

// ---- attaching a result ----

void fileinfoclass::setHandle_ValResults(int64_t handle, uint32_t flags)
{
    if (handle < 0) return;
    if ((flags & 2) && results >= 0) {
        freeHandle(handle, 0);
        return;
    }
    if (handle == results) return;
    reset_Handles(HandlesDetach);
    deleteWordLists(2);
    results = handle;
    state &= ~FIS_COUNT_IS_FINDS;
    replaceCount = -1;
    // The row's Results column shows the new counts (a record without a row gets none here).
    updateOpenDocuments(this, OpenRowsRefresh | OpenRowsExistingOnly);
    state &= ~FIS_CHANGED_SINCE_RESULTS;
    linkCheckStopped = false;
    numLinks = 0;
    if (QXEIsBound()) {
        const int64_t index = QXEGetInteger4EZW(handle, QXEVariableIndex, u"links");
        if (index >= 0) numLinks = static_cast<uint64_t>(std::max<int64_t>(0, QXEGetInteger2EZ(handle, QXEVariableLength, index)));
    }
    update();
    state |= FIS_JUMP_PENDING;
}

void fileinfoclass::clearMessages()
{
    currentMessage = nullptr;
    // All marks go at once: one by one, the control looks each up through every line. While a new
    // result is being attached, their handles wait for its marks, which mostly fall on the same lines.
    if (editDoc && messages.size()) {
        if (refreshingResult)
            editDoc->retireMessageMarks();
        else
            editDoc->clearMarkers(KyEditDocument::MarkerSetMessages);
        for (size_t i = 0; i < messages.size(); ++i)
            if (msginfoclass* m = messages.at(i)) m->markNumber = -1;
    }
    // The lists' rows read their messages: they go first.
    if (messages.size())
        if (KyResultsViews* views = KyGetResultsViews()) views->forgetRecord(this);
    messages.clear();
    messageBlock.reset();
    messageTexts.clear();
    delete messages.options;
    messages.options = nullptr;
    messages.setSaved(false);
    categories.clear();
}

void fileinfoclass::deleteWordLists(int count)
{
    for (int i = 0; i < count && i < 3; ++i) {
        delete wordLists[i];
        wordLists[i] = nullptr;
        wordCursors[i] = 0;
    }
}

int fileinfoclass::messageCounter(int n) const
{
    if (!messages.options || n < 0 || static_cast<size_t>(n) >= messages.options->count)
        throw Exception(u"int &IntStoreW::operator[]: bad index");
    return messages.options->values[n];
}

// ---- building the messages ----

void fileinfoclass::update_msginfoarray()
{
    if (messages.isSaved()) return;
    clearMessages();
    if (results < 0 || !QXEIsBound()) {
        messages.setSaved(true);
        return;
    }
    resultFlags = static_cast<uint32_t>(QXEGetFlag(results, QXEResultWordFlags, 0));
    if ((resultFlags & QXEResultPhpSyntax) && !phpTipQueued && prg && prg->interfaceRecord
        && (prg->interfaceRecord->tipFlags & interfaceclass::TipFlagsPhpSyntax)) {
        phpTipQueued = true;
        prg->runtime.addCommand(u"-IFACETIPFLAGPHPSYNTAXCHECK", StringArrayStore::AddRemoveEqual);
    }
    const int64_t n = std::max<int64_t>(0, QXEGetIntegerEZ(results, QXEResultIntMessages));
    messages.options = new IntStoreW(CounterCount, 0);
    int* counters = messages.options->values;
    counters[CounterMessages] = static_cast<int>(n);
    messages.reserve(static_cast<size_t>(n));
    messageBlock.reset(new msginfoclass[static_cast<size_t>(n)]);
    const uint32_t flags2 = interfaceFlags2();
    // A type's name is asked once per result; the messages share its copy.
    constexpr int32_t NamedTypes = 8;
    const char16_t* typeNames[NamedTypes] = {};
    size_t typeNameLengths[NamedTypes] = {};
    // Texts the engine gives stay valid only until its next call: each is copied before the next.
    auto pooled = [this](KyMessageText& out, const char16_t* text) {
        if (!text || !*text) return;
        const size_t length = KyWide::len(text);
        out.refer(messageTexts.add(text, length), length);
    };
    for (int64_t i = 1; i <= n; ++i) {
        msginfoclass* m = &messageBlock[static_cast<size_t>(i - 1)];
        messages.add(m);
        m->messageNumber = static_cast<int32_t>(i);
        m->document = this;
        m->type = static_cast<int32_t>(QXEGetInteger2EZ(results, QXEMessageType, i));
        m->line = QXEGetInteger2EZ(results, QXEMessageLine, i);
        m->character = static_cast<int32_t>(QXEGetInteger2EZ(results, QXEMessageCharacter, i));
        // A failed query (negative) is no flags, not all of them.
        m->flags = static_cast<uint32_t>(std::max<int64_t>(0, QXEGetInteger2EZ(results, QXEMessageFlags, i)));
        pooled(m->text, QXEGetString2W(results, QXEMessageText, i));
        // The exact text stays the result's (exactText asks for it): most engines give the text itself.
        const bool style = (m->flags & msginfoclass::FlagStyle) != 0;
        const bool access = (m->flags & msginfoclass::FlagAccessibility) != 0;
        const char16_t* category = QXEGetString2W(results, QXEMessageCategory, i);
        size_t categoryLength = category ? KyWide::len(category) : 0;
        bool grouped = true;
        if (!categoryLength) {
            if (style || access) {
                category = NoCategory;
                categoryLength = KyWide::len(NoCategory);
            } else {
                m->inMainList = 1;
                grouped = false;
            }
        }
        if (style && (flags2 & interfaceclass::Flags2StyleInMain)) m->inMainList = 1;
        if (access && (flags2 & interfaceclass::Flags2AccessibilityInMain)) m->inMainList = 1;
        if (grouped && !style && !access && (flags2 & interfaceclass::Flags2GroupedInMain)) m->inMainList = 1;

        if (grouped) {
            // Before the next engine call: the category's text is the engine's until then.
            const auto at = std::lower_bound(categories.begin(), categories.end(), category,
                                             [](const KyMessageCategory& c, const char16_t* name) {
                                                 return KyWide::icmp(c.name.c_str(), name) < 0;
                                             });
            const char16_t* shared = nullptr;
            if (at != categories.end() && KyWide::icmp(at->name.c_str(), category) == 0) {
                at->options[3] |= m->getFileInfoCatFlags();
                // Names that differ only in case are one category; each message keeps its own spelling.
                shared =
                    KyWide::cmp(at->pooled, category) == 0 ? at->pooled : messageTexts.add(category, categoryLength);
            } else {
                KyMessageCategory entry;
                entry.name.setString(category);
                entry.pooled = shared =
                    category == NoCategory ? NoCategory : messageTexts.add(category, categoryLength);
                StrStore escaped;
                KyStuff::replaceHTMLSpecialCharsEx(escaped, entry.name, nullptr, KyStuff::EscapeNoQuotes);
                entry.boldName.setString(u"<b>");
                entry.boldName.append(escaped.c_str());
                entry.boldName.append(u"</b>");
                entry.options[3] = m->getFileInfoCatFlags();
                categories.insert(at, std::move(entry));
            }
            m->category.refer(shared, categoryLength);
        }
        if (m->type >= 0 && m->type < NamedTypes) {
            if (!typeNames[m->type]) {
                const char16_t* name = QXEGetString6W(QXETypeNames, m->type);
                typeNameLengths[m->type] = name ? KyWide::len(name) : 0;
                typeNames[m->type] = messageTexts.add(name ? name : u"", typeNameLengths[m->type]);
            }
            if (typeNameLengths[m->type]) m->typeName.refer(typeNames[m->type], typeNameLengths[m->type]);
        } else {
            pooled(m->typeName, QXEGetString6W(QXETypeNames, m->type));
        }

        m->imageIndex = msginfoclass::imageIndexOfType(m->type);
        if (m->type == msginfoclass::TypeError) ++counters[CounterErrors];
        if (m->type == msginfoclass::TypeWarning) ++counters[CounterWarnings];
        if (m->imageIndex >= 0) {
            if (m->inMainList) ++counters[CounterMainFirst + m->imageIndex];
            if (style)
                ++counters[CounterStyleFirst + m->imageIndex];
            else if (access)
                ++counters[CounterAccessFirst + m->imageIndex];
            else if (grouped)
                ++counters[CounterGroupedFirst + m->imageIndex];
        }
    }
    for (int group = 0; group < 4; ++group) {
        int sum = 0;
        for (int t = 0; t < 4; ++t) sum += counters[CounterMainFirst + group * 4 + t];
        counters[CounterMainSum + group] = sum;
    }
    messages.setSaved(true);
    updateMessageBookmarks();
}

// ---- marks ----

void fileinfoclass::updateMessageBookmarks()
{
    const int64_t count = messages.options && messages.options->count > 0 ? messages.options->values[0] : -1;
    if (!editDoc) return;
    // Every mark and line style would have each view showing the document ask for a repaint of
    // its whole text area (the marks may colour their lines): they are all made first.
    const HeldViews held(editDoc);
    editDoc->retireMessageMarks();
    const int64_t lines = editDoc->lineCount();
    const int64_t length = editDoc->length();
    int k = 0;
    // A line's messages come together: its start, the next line's and (when needed) its length are
    // asked once per line, so that a page on one line costs no more than one on many.
    int64_t knownLine = -1, knownStart = -1, knownNext = -1, knownLength = -1;
    for (size_t i = 0; i < messages.size() && static_cast<int64_t>(i) < count; ++i) {
        msginfoclass* m = messages.at(i);
        if (!m) continue;
        m->markNumber = -1;
        if (k >= MaxMessageMarks) {
            if (!bookmarksWarningShown) {
                bookmarksWarningShown = true;
                // Told from the event loop: a box here would run its own loop while the marks are
                // half made and the rest of the run's results wait.
                QMetaObject::invokeMethod(qApp, [] {
                    if (KyMainWindowStatus* window = KyGetMainWindowStatus())
                        window->displayMessage(
                            u"The maximum number of bookmarks has been exceeded. This is usually caused by more messages "
                            u"than "
                            u"can be properly bookmarked. Clicking on some messages may not take you to the correct "
                            u"location "
                            u"in the document. One possible solution to this problem is to reduce the maximum number of "
                            u"errors and/or warnings Quillmark will generate before aborting. This can be set in the "
                            u"Validator Engine Options. This message is only displayed once per session.",
                            u"Quillmark: Maximum Number of Bookmarks Exceeded",
                            KyMainWindowStatus::MessageInformation | KyMainWindowStatus::MessageNoStatus,
                            u"Too many bookmarks.", nullptr);
                }, Qt::QueuedConnection);
            }
            continue;
        }
        if (m->line <= 0) continue;
        int64_t lineIndex = m->line - 1;
        if (lineIndex != knownLine) {
            knownLine = lineIndex;
            knownStart = lineIndex < lines ? editDoc->lineStart(lineIndex) : -1;
            knownNext = knownStart < 0 ? -1 : editDoc->lineStart(lineIndex + 1);
            // The last line without a line end runs to the end of the text: its length is known.
            knownLength = knownStart >= 0 && knownNext < 0 ? length - knownStart : -1;
            if (knownNext < 0) knownNext = length;
        }
        const int64_t start = knownStart;
        if (start < 0) {
            // Past the end: the last line, no character.
            if (lines == 0 || m->line <= lines) continue;
            lineIndex = lines - 1;
            m->character = -1;
            if (!editDoc->setMarker(KyEditDocument::MarkerSetMessages, k, lineIndex, 0)) continue;
            m->markNumber = k++;
            continue;
        }
        int64_t offset = start;
        if (m->character > 0) {
            offset = start + m->character - 1;
            // Only a character near the line's end needs the line's exact length (the line end may
            // be two characters): most messages point inside their line.
            if (offset >= knownNext - 2) {
                if (knownLength < 0) knownLength = editDoc->lineLength(lineIndex);
                offset = std::min(offset, start + knownLength);
            }
        }
        // A stale result may point outside the text: no mark, and no wait either.
        if (offset < 0 || offset > length) continue;
        if (!editDoc->setMarker(KyEditDocument::MarkerSetMessages, k, lineIndex, static_cast<int>(offset - start)))
            continue;
        m->markNumber = k++;
    }
    editDoc->dropRetiredMarks();
    linesAtMarks = lines;
    updateLineHighlighting();
}

bool fileinfoclass::updateMessagesFromBookmarks()
{
    if (results < 0 || !QXEIsBound() || !editDoc) return false;
    update_msginfoarray();
    linesAtMarks = editDoc->lineCount();
    bool changed = false;
    // The messages of a line share its mark. Marks keep their order as the text changes (a removed
    // line's marks join the line before): while as many lines hold a mark as the messages had
    // lines, the n-th of those lines is the n-th line's, found in one walk over the text. Else the
    // control walks the lines for each mark (once for each run of messages on one line).
    std::vector<int64_t> was;
    for (size_t i = 0; i < messages.size(); ++i)
        if (const msginfoclass* m = messages.at(i); m && m->markNumber >= 0) was.push_back(m->line);
    std::sort(was.begin(), was.end());
    was.erase(std::unique(was.begin(), was.end()), was.end());
    const std::vector<int64_t> marked = was.size() > 1 ? editDoc->messageMarkLines() : std::vector<int64_t>();
    const auto walked = [&](const msginfoclass* m) {
        return marked[static_cast<size_t>(std::lower_bound(was.begin(), was.end(), m->line) - was.begin())] + 1;
    };
    bool inOrder = !was.empty() && marked.size() == was.size();
    // A mark of another kind would shift the lines: the first and the last message are asked.
    for (const bool fromEnd : {false, true}) {
        for (size_t i = 0; inOrder && i < messages.size(); ++i) {
            const msginfoclass* m = messages.at(fromEnd ? messages.size() - 1 - i : i);
            if (!m || m->markNumber < 0) continue;
            inOrder = getMarkLineNumber(editDoc, m->markNumber) == walked(m);
            break;
        }
    }
    int64_t wasLine = -1, nowLine = -1;
    for (size_t i = 0; i < messages.size(); ++i) {
        msginfoclass* m = messages.at(i);
        if (!m || m->markNumber < 0) continue;
        if (m->line != wasLine || nowLine <= 0) {
            wasLine = m->line;
            nowLine = inOrder ? walked(m) : getMarkLineNumber(editDoc, m->markNumber);
        }
        const int64_t now = nowLine;
        if (now <= 0 || now == m->line) continue;
        m->line = now;
        QXESetInteger2(results, QXEMessageLine, m->messageNumber, static_cast<int32_t>(now));
        changed = true;
    }
    if (changed) updateLineHighlighting();
    return changed;
}

void fileinfoclass::messagesFollowEdits()
{
    followQueued = false;
    if (!editDoc || results < 0 || editDoc->lineCount() == linesAtMarks) return;
    if (updateMessagesFromBookmarks()) showMovedMessageLines();
}

int64_t fileinfoclass::getMarkLineNumber(KyEditDocument* document, int n) const
{
    if (!document) return -1;
    const int64_t index = document->markerLine(KyEditDocument::MarkerSetMessages, n);
    return index < 0 ? -1 : index + 1;
}

void fileinfoclass::deleteMarkLineNumber(KyEditDocument* document, int n)
{
    if (document) document->deleteMarker(KyEditDocument::MarkerSetMessages, n);
}

// ---- export ----

void fileinfoclass::exportMessagesAux(const msginfoclass* m, StrStore& out, int64_t index)
{
    out.setString(u"");
    if (!m) return;
    if (index >= 0) {
        out.setString(KyWide::decimal(index + 1).c_str());
        out.append(u". ");
    }
    out.append(m->typeName.c_str());
    if (m->line > 0) {
        out.append(u" in line ");
        out.append(KyWide::decimal(m->line).c_str());
    }
    if (m->character > 0) {
        out.append(u" at character ");
        out.append(KyWide::decimal(m->character).c_str());
    }
    out.append(u": ");
    m->getMessageExportText(out, true);
    out.append(index >= 0 ? u"\n\n" : u"\n");
}

int fileinfoclass::loadFileStoreFromResult(FileStore* out, int64_t handle, int form)
{
    if (handle < 0) return -2;
    if (!out) return -1;
    if (form != 1 && form != 2) return 0;
    out->reset(0);
    const int32_t id = form == 1 ? QXEResultLineXml : QXEResultLineCsv;
    if (!QXEIsBound()) return 0;
    for (int64_t j = 0;; ++j) {
        const char16_t* line = QXEGetString2W(handle, id, j);
        if (!line) break;
        out->addLine_Raw(StrStore(line));
    }
    return 0;
}

bool fileinfoclass::exportMessagesWork(FileStore& out, uint32_t flags)
{
    if (flags & 2) return loadFileStoreFromResult(&out, results, 1) >= 0;
    if (flags & 0x20) return loadFileStoreFromResult(&out, results, 2) >= 0;
    update_msginfoarray();
    StrStore line;
    if (flags & 8) {
        if (!currentMessage) return false;
        bool found = false;
        for (size_t i = 0; i < messages.size() && !found; ++i) found = messages.at(i) == currentMessage;
        if (!found) return false;
        exportMessagesAux(currentMessage, line, -1);
        out.addLine_Raw(line);
        return true;
    }
    StrStore name;
    getFilename(name, NamePath | NameAddress);
    line.setString(u"Validator message export for \"");
    line.append(name.c_str());
    line.append(u"\":");
    out.addLine_Raw(line);
    line.setString(GlobalConfigClass::getGeneratedBy().c_str());
    line.append(u"\n\n");
    out.addLine_Raw(line);
    const int64_t count = messages.options ? messageCounter(CounterMessages) : 0;
    for (int64_t i = 0; i < count && static_cast<size_t>(i) < messages.size(); ++i) {
        exportMessagesAux(messages.at(static_cast<size_t>(i)), line, i);
        out.addLine_Raw(line);
    }
    return true;
}

void fileinfoclass::exportMessages(fileinfoclass* target, uint32_t flags)
{
    FileStore lines;
    if (!exportMessagesWork(lines, flags)) return;
    if (target && target->editDoc) {
        KyEditDocumentRef ref(target->editDoc);
        KyEdit::set(&ref, lines, 0);
        return;
    }
    if (target) return;
    StrStore whole;
    lines.getWholeFile(whole, FileStore::WholeCrLf | FileStore::WholeReturnText);
    KyClipboard::current().setText(std::u16string(whole.c_str()));
}

// ---- the result's text and structure ----

int fileinfoclass::loadEditFromResult(int64_t handle, uint32_t flags)
{
    if (!(flags & 4) && editDoc) {
        if (sourceCodePage >= 0) {
            editDoc->codePage = sourceCodePage;
            editDoc->preamble = sourceBom;
        }
        KyLoadDocFromResult(editDoc, this, handle);
    }
    if ((flags & 1) && editDoc) {
        editDoc->setModified(true);
        updateForFileSavedStatusChange();
    }
    if ((flags & 2) && !(docFlags & DOC_RESULT_LOADED)) {
        // The same document takes each new structure: the views showing it keep their lexer, whereas a
        // new document would have them restyle its whole text.
        if (!resultDoc) resultDoc = new KyEditDocument();
        KyInitializeEditDoc(resultDoc, InitHtmlParser);
        if (handle < 0 || !QXEIsBound()) {
            resultDoc->clear();
        } else {
            const int64_t m = QXEGetIntegerEZ(handle, QXEResultIntStructureLines);
            if (m < 0) {
                resultDoc->clear();
                return -2;
            }
            std::u16string text;
            for (int64_t j = 0; j < m; ++j) {
                const char16_t* line = QXEGetString2W(handle, QXEResultLineStructure, j);
                if (!line) {
                    resultDoc->setText(text);
                    return -1;
                }
                if (j) text += u"\r\n";
                text += line;
            }
            // The same structure as the last result's (kept during a refresh) is not set again.
            resultDoc->replaceText(text);
        }
        docFlags |= DOC_RESULT_LOADED;
    }
    return 0;
}

// ---- sorting a messages list ----

int fileinfoclass::SortMessages3(const char16_t* typeName)
{
    static const char16_t* const names[] = {u"Error", u"Warning", u"Message", u"Comment"};
    for (int i = 0; i < 4; ++i)
        if (KyWide::icmp(typeName ? typeName : u"", names[i]) == 0) return i + 1;
    return -1;
}

int fileinfoclass::SortMessages2(const std::u16string (&a)[3], const std::u16string (&b)[3], uint32_t state)
{
    const int direction = (state & SortAscending) ? 1 : -1;
    auto byLine = [&]() {
        long long x = 0, y = 0;
        if (!lineValue(a[1], x) || !lineValue(b[1], y)) return 0;
        return direction * sign(x - y);
    };
    if (state & SortByType) return direction * sign(SortMessages3(a[0].c_str()) - SortMessages3(b[0].c_str()));
    if (state & SortByLine) return byLine();
    if (state & SortByText) {
        const int c = KyWide::icmp(a[2].c_str(), b[2].c_str());
        return c ? direction * sign(c) : byLine();
    }
    return 0;
}

bool fileinfoclass::stepMessageSort(int column, uint32_t flags)
{
    if (column >= 0 && (flags & 1)) {
        static const uint32_t keys[3] = {SortByType, SortByLine, SortByText};
        if (column > 2) return false;
        const uint32_t key = keys[column];
        if (messageSort & key)
            messageSort ^= SortAscending;
        else
            messageSort = key | SortAscending;
        messageSort |= SortOn;
    } else if (column < 0 && (flags & 1)) {
        return false;
    }
    return (messageSort & SortOn) != 0;
}

void fileinfoclass::SortMessages(QTreeWidget* view, int column, uint32_t flags)
{
    if (!view || !stepMessageSort(column, flags)) return;
    struct Row {
        QTreeWidgetItem* item;
        std::u16string texts[3];
    };
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(view->topLevelItemCount()));
    for (QTreeWidgetItem* item : view->invisibleRootItem()->takeChildren()) {
        Row row{item, {}};
        for (int c = 0; c < 3; ++c) row.texts[c] = item->text(c).toStdU16String();
        rows.push_back(std::move(row));
    }
    const uint32_t state = messageSort;
    std::stable_sort(rows.begin(), rows.end(),
                     [state](const Row& x, const Row& y) { return SortMessages2(x.texts, y.texts, state) < 0; });
    QList<QTreeWidgetItem*> items;
    for (Row& row : rows) items.append(row.item);
    view->addTopLevelItems(items);
}

void fileinfoclass::SortMessages(QTreeView* view, int column, uint32_t flags)
{
    if (auto* widget = dynamic_cast<QTreeWidget*>(view)) {
        SortMessages(widget, column, flags);
        return;
    }
    KyMessageListModel* model = KyMessageListModel::of(view);
    if (!model || !stepMessageSort(column, flags)) return;
    // The rows' texts as SortMessages2 compares them, only the columns the state reads: the
    // caption by type, the line by line, the text and then the line by text.
    const uint32_t state = messageSort;
    const bool byType = state & SortByType, byLine = state & (SortByLine | SortByText), byText = state & SortByText;
    struct Row {
        std::u16string texts[3];
    };
    const int count = model->rowCount();
    std::vector<Row> rows(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        const msginfoclass* m = model->message(row);
        std::u16string(&t)[3] = rows[static_cast<size_t>(row)].texts;
        if (byType) t[0].assign(m->typeName.c_str(), m->typeName.getLength());
        if (byLine) t[1] = m->lineText();
        if (byText) t[2].assign(m->text.c_str(), m->text.getLength());
    }
    model->sortRows([&](size_t a, size_t b) { return SortMessages2(rows[a].texts, rows[b].texts, state) < 0; });
}
