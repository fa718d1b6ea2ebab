// The document record's links: the list built from a validation result, its counters, the text
// and CSV exports and the sort of the Links list.
#include "fileinfoclass.h"

#include <QString>
#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "GlobalConfigClass.h"
#include "KyEditDocument.h"
#include "KyException.h"
#include "KyQsci.h"
#include "KyResultsViews.h"
#include "KyURL.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "fileinfoextraclass.h"

namespace {

using Link = EditorLinkStore_Main;

// Stored in absoluteLink in place of an address, followed by the link text: "[error computing
// path] (img/a.png)".
constexpr const char16_t* ErrorComputingPath = u"[error computing path]";
constexpr const char16_t* NoAddress = u"(NA)";
// Used only when a base address was given and the engine states no reason of its own.
constexpr const char16_t* RelativePathAdvice =
    u"Check the relative path and make sure that an absolute path can be properly computed from it.";

// Fresh counters: the list is built for the current result, nothing counted yet.
void setBuiltCounters(IntStoreW*& options)
{
    // The old array is freed first, so pointers into it, such as the one newLinkArray returns, are
    // no longer valid after this. Counted starts at 0, which lets updateLinkArray do its first
    // count.
    delete options;
    options = new IntStoreW(5, 0);
    (*options)[EditorLinkCounter::Built] = 1;
}

// Replaces the list but keeps an existing support object. Built stays 0 in the new counters, so
// buildLinks still fills the list. The returned pointer refers to that counter and is valid only
// until the counters are replaced.
template <typename List>
int* newLinkArray(List*& list, EditorLinkStoreSupport*& support)
{
    if (!support) support = new EditorLinkStoreSupport;
    delete list;
    list = new List(true);
    list->options = new IntStoreW(EditorLinkCounter::Count, 0);
    return &(*list->options)[EditorLinkCounter::Built];
}

// This overload and the next share a signature so that the buildLinks template can call either
// one; here the record is wrapped in a place that holds its line and character.
void addRecord(EditorLinkList& list, Link* record, uint64_t line, uint64_t character)
{
    auto* place = new EditorLinkStore_Loc(record, true);
    place->line = line;
    place->character = character;
    list.add(place);
}

// A list of bare records has nowhere to keep a position, so line and character are dropped.
void addRecord(EditorLinkMainList& list, Link* record, uint64_t, uint64_t)
{
    list.add(record);
}

}  // namespace

// Translates the engine's kind bits into a single record flag. The first matching row wins: script
// and image bits together give FlagJavaScript. The result 0 means that linkMediaTypeProblem makes
// no kind test for the link.
uint32_t fileinfoclass::linkKindFlags(uint32_t engine)
{
    static const struct {
        uint32_t engine;
        uint32_t record;
    } kinds[] = {
        {QXELinkScript, Link::FlagJavaScript}, {QXELinkStyleSheet, Link::FlagCSS}, {QXELinkImage, Link::FlagImage},
        {QXELinkAudio, Link::FlagAudio},       {QXELinkVideo, Link::FlagVideo},    {QXELinkXml, Link::FlagXML},
        {QXELinkPng, Link::FlagPNG},           {QXELinkFont, Link::FlagFont},      {QXELinkJson, Link::FlagJSON},
    };
    for (const auto& kind : kinds)
        if (engine & kind.engine) return kind.record;
    return 0;
}

namespace {

// The named result variables of the links: their indexes, -1 when missing.
struct LinkVariables {
    // The names are looked up once here, so that the loop over the links works with indexes only.
    explicit LinkVariables(int64_t results) : handle(results)
    {
        links = index(u"links");
        types = index(u"linkstypes");
        chars = index(u"links_char");
        lines = index(u"links_line");
        comments = index(u"linkscomments");
        flags = index(u"links_flags");
        // The second name is tried only when the result has no variable under the first.
        if (flags < 0) flags = index(u"links_islocal");
        statusInts = index(u"links_statusint_loc");
        statusTexts = index(u"links_statusstring_loc");
        mediaTypes = index(u"links_expmediatype");
    }
    int64_t index(const char16_t* name) const { return QXEGetInteger4EZW(handle, QXEVariableIndex, name); }
    // Element i as text: null when the variable is missing or the engine gives none.
    const char16_t* text(int64_t variable, uint64_t i) const
    {
        return variable < 0 ? nullptr : QXEGetString4W(handle, QXEVariableText, variable, static_cast<int64_t>(i));
    }
    // Unlike text(), this does not test for a missing variable; callers must make sure that the
    // index is not negative.
    int32_t integer(int64_t variable, uint64_t i) const
    {
        return QXEGetInteger7EZ(handle, QXEVariableInteger, variable, static_cast<int64_t>(i));
    }
    int64_t handle;
    int64_t links, types, chars, lines, comments, flags, statusInts, statusTexts, mediaTypes;
};

// The base address as the engine resolves from it: a local path becomes its file URL.
std::u16string engineBase(const char16_t* baseHref)
{
    // Only a path starting with a slash is converted. An empty base, an address and a relative
    // path come back merely trimmed, and so does a path that cannot be converted.
    const std::u16string base(KyWide::trimmed(baseHref ? baseHref : u""));
    if (base.empty() || base.find(u"://") != std::u16string::npos || KyURL::isAbsolute(StrStore(base.c_str())))
        return base;
    if (base[0] != u'/') return base;
    StrStore address;
    return KyURL::createUrlFromPath(address, base.c_str()) ? std::u16string(address.c_str()) : base;
}

// Fills the list from the result's link variables. Each element becomes a record with its text,
// absolute address, expected media type and starting category. The Built counter makes the call
// repeatable: a list already built is left as it is and LinksAlreadyBuilt is returned.
template <typename List>
int buildLinks(int64_t results, List*& list, EditorLinkStoreSupport*& support, const fileinfoextraclass* origin,
               uint64_t* count, const char16_t* baseHref)
{
    // Without a result the list is emptied and still marked as built, so that links of an earlier
    // result do not linger and linkCounter does not ask for an update again.
    if (results < 0 || !QXEIsBound()) {
        if (list) {
            list->clear();
            setBuiltCounters(list->options);
        }
        return fileinfoclass::LinksNoResult;
    }
    if (!list) newLinkArray(list, support);
    if (!support) support = new EditorLinkStoreSupport;
    if (list->options) {
        if ((*list->options)[EditorLinkCounter::Built] == 1) return fileinfoclass::LinksAlreadyBuilt;
        // The list has no counters while it is being filled; they return only after the last
        // record. If an exception ends the build early, the next call therefore starts over
        // instead of taking a partial list for a finished one.
        delete list->options;
        list->options = nullptr;
    }
    list->clear();

    const std::u16string base = engineBase(baseHref);
    const bool hasBase = baseHref && *baseHref;
    // The base must be set on the result before the loop asks for absolute addresses.
    QXESetStringW(results, QXEResultTextLinkBase, base.c_str());
    const LinkVariables v(results);
    // A result without the links variable counts as having no links; the call still ends with
    // LinksBuilt and an empty list.
    const int64_t length = v.links < 0 ? 0 : QXEGetInteger2EZ(results, QXEVariableLength, v.links);
    const uint64_t n = length > 0 ? static_cast<uint64_t>(length) : 0;
    // This is the engine's number of elements. Elements without text are skipped below, so the
    // list can hold fewer records.
    if (count) *count = n;
    list->reserve(static_cast<size_t>(n));

    const StrStore scope = origin ? origin->getCredentialScope() : StrStore();
    for (uint64_t i = 0; i < n; ++i) {
        const char16_t* given = v.text(v.links, i);
        if (!given) continue;
        std::u16string text = given;
        const int32_t engineFlags = v.flags < 0 ? 0 : v.integer(v.flags, i);
        // A negative answer becomes 0. Cast directly, -1 would have every bit set and the link
        // would look marked, prechecked and without an address all at once.
        const uint32_t f = engineFlags < 0 ? 0 : static_cast<uint32_t>(engineFlags);
        StrStore opened;
        // When an address is extracted, it takes the place of the original text from here on, also
        // in actualLink.
        if (StrStore::processLink(text.c_str(), &opened, StrStore::LinkOpenWindow)) text = opened.c_str();

        // Character references are replaced in a working copy only: "a?x=1&amp;y=2" is resolved as
        // "a?x=1&y=2", while actualLink keeps the written form. QXELinkAsWritten switches the
        // replacement off.
        StrStore decodedText(text.c_str());
        if (!(f & QXELinkAsWritten)) decodedText.replaceCharacterReferences(0);
        const std::u16string work(KyWide::trimmed(decodedText.c_str()));
        std::u16string abs;
        if (!(f & QXELinkNoAddress)) {
            const char16_t* resolved = QXEGetString8W(results, QXEAbsoluteLink, work.c_str());
            abs = resolved ? resolved : u"";
        }

        // The unique_ptr owns the record until it is released to the list at the end of the loop,
        // so an exception in between does not leak it.
        auto record = std::make_unique<Link>(support);
        record->flags = fileinfoclass::linkKindFlags(f);
        if (f & QXELinkMarked) record->flags |= Link::FlagEngineMarked;
        uint64_t line = 0, character = 0;
        if (v.lines >= 0) {
            // Negative answers are raised to 0 before the cast, since -1 would become a huge line
            // number. The character is read only when the result has line numbers.
            line = static_cast<uint64_t>(std::max<int32_t>(0, v.integer(v.lines, i)));
            if (v.chars >= 0) character = static_cast<uint64_t>(std::max<int32_t>(0, v.integer(v.chars, i)));
        }
        record->actualLink = std::make_unique<StrStore>(text.c_str());
        if (origin) {
            // Agents are shared through the support object, as are the expected media types below,
            // so thousands of links need not hold a copy each.
            if (origin->agent && origin->agent->getLength() > 0) record->agent = support->agents.getOrAdd(*origin->agent);
            record->acceptLanguage = std::make_unique<StrStore>(origin->acceptLanguage);
        }
        const char16_t* type = v.text(v.types, i);
        record->setLinkType(type && *type ? type : Link::TypeNotAvailable);
        if (record->linkType && KyWide::cmp(record->linkType->c_str(), u"dns-prefetch") == 0)
            record->flags |= Link::FlagDnsPrefetch;
        Link::setText(record->comment, v.text(v.comments, i));

        // Three cases: a link that has no address by its nature, a resolved one, and one that
        // could not be resolved. The first has to be tested first, because abs is empty for it as
        // well.
        if (f & QXELinkNoAddress) {
            record->absoluteLink.setString(NoAddress);
        } else if (!abs.empty()) {
            record->absoluteLink.setString(abs.c_str());
            // User name and password are copied only into links inside the origin's credential
            // scope; other links get neither the flag nor the text.
            if (fileinfoextraclass::isInCredentialScope(scope, abs.c_str())) {
                record->flags |= Link::FlagCredentials;
                record->username = std::make_unique<StrStore>(origin->getUsername());
                record->password = std::make_unique<StrStore>(origin->getPassword());
            }
            // The decoding works on a copy. absoluteLink keeps its percent-encoding, because it is
            // the text handed to the checker and the key for reading results.
            StrStore decoded(abs.c_str());
            decoded.percentDecode_utf8(0);
            record->setAbsDecoded(decoded);
        } else {
            record->absoluteLink.setString((std::u16string(ErrorComputingPath) + u" (" + text + u")").c_str());
            // The text stored above is not an address. Setting FlagHandedOver from the start makes
            // loadLinkArrayIntoValidator pass over the link instead of adding that text to the
            // checker.
            record->flags |= Link::FlagHandedOver | Link::FlagNoAbsolute;
        }

        if (const char16_t* media = v.text(v.mediaTypes, i)) {
            std::u16string_view declared(media);
            // The declared type is cut at the semicolon, so "text/css; charset=utf-8" is kept as
            // "text/css". Text with nothing before the semicolon sets no expectation.
            const std::u16string type(KyWide::trimmed(declared.substr(0, declared.find(u';'))));
            if (!type.empty()) record->expectedMediaType = support->expectedMediaTypes.getOrAdd(type.c_str());
        }

        if (f & QXELinkPreChecked) {
            // The engine has settled this link during validation. The flag keeps it out of the
            // hand-over, the result reading and the cache reset, so the category and status set
            // here stay.
            record->preChecked = true;
            // Without a status variable, a prechecked link counts as bad.
            record->category = static_cast<int8_t>(v.statusInts < 0 ? Link::CategoryBad : v.integer(v.statusInts, i));
            const char16_t* status = v.text(v.statusTexts, i);
            record->setStatusString(status ? status : Link::StatusNotChecked);
        } else if (record->flags & Link::FlagNoAbsolute) {
            // An unresolved link is an error only if it should have been resolvable: a base was
            // given or the link is absolute itself. "img/a.png" without any base is merely not
            // checked, and its comment starts with "Info: ".
            const bool error = hasBase || KyURL::isAbsolute(StrStore(work.c_str()));
            record->category = error ? Link::CategoryBad : Link::CategoryNotChecked;
            record->setStatusString(Link::StatusNoAbsolute);
            const char16_t* reason = QXEGetStringW(results, QXEResultTextLinkProblem);
            if (reason && *reason)
                Link::setText(record->checkComment,
                              ((error ? u"Error(s): " : u"Info: ") + std::u16string(reason)).c_str());
            else if (hasBase)
                Link::setText(record->checkComment, RelativePathAdvice);
            // Keeps updateLinkArrayFromDLL_Aux from replacing this category and comment.
            record->flags |= Link::FlagNoCheck;
        } else {
            record->category = Link::CategoryNotChecked;
            record->setStatusString(Link::StatusNotChecked);
        }
        addRecord(*list, record.release(), line, character);
    }
    setBuiltCounters(list->options);
    return fileinfoclass::LinksBuilt;
}

// A CSV field between quotation marks: marks doubled, and a text that a spreadsheet would take
// for a formula starts with an apostrophe.
std::u16string csvField(const char16_t* text)
{
    // Examples: =1+1 becomes "'=1+1", a"b becomes "a""b", and a null text becomes an empty pair of
    // marks. Commas inside the text need no treatment, as the field is always quoted.
    std::u16string out = u"\"";
    if (text && (*text == u'=' || *text == u'+' || *text == u'-' || *text == u'@')) out += u'\'';
    for (const char16_t* c = text; c && *c; ++c) {
        out += *c;
        if (*c == u'"') out += u'"';
    }
    out += u'"';
    return out;
}

// Passes a missing text on as null, which csvField accepts.
const char16_t* textOf(const StrStore* text) { return text ? text->c_str() : nullptr; }

// Appends lines to a document as one undo step; its undo history is cleared afterwards.
void appendLines(KyEditDocument* document, const std::vector<std::u16string>& lines)
{
    // The lines are joined first, so that the document receives one append however many links
    // there are. The separators stand only between lines, not after the last one.
    std::u16string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) joined += u"\r\n";
        joined += lines[i];
    }
    document->beginUpdate();
    document->beginCompound();
    document->appendLine(joined);
    document->endCompound();
    document->endUpdate();
    document->send(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
}

// ---- sorting ----

int sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// A caption or size as an integer; false when it is not one.
bool integerOf(const std::u16string& text, long long& value)
{
    bool ok = false;
    // The whole trimmed text has to be a number: " 12 " gives 12, while "12 KB" is refused.
    value = QString::fromStdU16String(text).trimmed().toLongLong(&ok);
    return ok;
}

// Case-sensitive in the user's locale; an empty text comes first.
int localeCompare(const std::u16string& a, const std::u16string& b)
{
    // With an empty side the comparison is decided by emptiness alone: "" against "a" gives 0 - 1
    // = -1, and two empty texts are equal.
    if (a.empty() || b.empty()) return sign(static_cast<long long>(!a.empty()) - static_cast<long long>(!b.empty()));
    return sign(QString::localeAwareCompare(QString::fromStdU16String(a), QString::fromStdU16String(b)));
}

// Compares the first column as numbers, so that 9 comes before 10, which a text comparison would
// reverse.
int compareOrder(const fileinfoclass::LinkRow* a, const fileinfoclass::LinkRow* b)
{
    long long x = 0, y = 0;
    if (!integerOf(a->texts[0], x)) return 0;
    if (!integerOf(b->texts[0], y)) y = 0;
    return sign(x - y);
}

// Sizes: "-" is unknown (-1).
bool sizeOf(const std::u16string& text, long long& value)
{
    if (KyWide::trimmed(text) == u"-") {
        // As -1, an unknown size sorts below a known size of 0 bytes.
        value = -1;
        return true;
    }
    return integerOf(text, value);
}

}  // namespace

// ---- building ----

int* fileinfoclass::createNewLinkArray(EditorLinkList*& list, EditorLinkStoreSupport*& support)
{
    return newLinkArray(list, support);
}

int* fileinfoclass::createNewLinkArray(EditorLinkMainList*& list, EditorLinkStoreSupport*& support)
{
    return newLinkArray(list, support);
}

// The caller passes the address of one list pointer, which also selects the kind of list to build;
// the list is created if that pointer is null. Both at once raise the exception, and neither gives
// LinksNoResult.
int fileinfoclass::createLinkArray(int64_t handle, EditorLinkList** locList, EditorLinkMainList** mainList,
                                   EditorLinkStoreSupport*& support, const fileinfoextraclass* origin, uint64_t* count,
                                   const char16_t* baseHref)
{
    if (locList && mainList) throw Exception(u"2012112900: only one array allowed");
    if (locList) return buildLinks(handle, *locList, support, origin, count, baseHref);
    if (mainList) return buildLinks(handle, *mainList, support, origin, count, baseHref);
    return LinksNoResult;
}

int fileinfoclass::buildLinkArray()
{
    const char16_t* base = get_basehref();
    // The base is copied before basehref is changed, so the build does not depend on the returned
    // pointer staying valid.
    const std::u16string copy = base ? base : u"";
    basehref.setString(copy.c_str());
    return createLinkArray(results, &links, nullptr, linkSupport, webOrigin, &numLinks, basehref.c_str());
}

// Gives -1 without a result. A list that exists but is not yet built is brought up to date first,
// so a read can set off the building of the list.
int64_t fileinfoclass::linkCounter(size_t n)
{
    if (results < 0) return -1;
    if (links && links->hasOption(EditorLinkCounter::Built) && links->getOptionFast(EditorLinkCounter::Built) == 0)
        update2(Update2Links | Update2LinkResults);
    return EditorLinkCounter::read(links, n);
}

// ---- exports ----

void fileinfoclass::exportLinks(fileinfoclass* target, uint32_t flags)
{
    if (!target || !(flags & ExportLinksOn)) return;
    // Makes sure the list exists; if it has been built already, the call changes nothing. The
    // bad-only filter then works with the categories stored in the records.
    buildLinkArray();
    if (flags & ExportLinksCSV) {
        exportLinks_CSV(target, flags);
        return;
    }
    if (!target->editDoc) return;
    const bool badOnly = (flags & ExportLinksBadOnly) != 0;
    StrStore name;
    getFilename(name, NamePath | NameAddress);
    std::vector<std::u16string> lines;
    lines.emplace_back(u"");
    lines.push_back(std::u16string(badOnly ? u"Error" : u"All") + u" link export for \"" + name.c_str() + u"\":");
    lines.emplace_back(GlobalConfigClass::getGeneratedBy().c_str());
    lines.emplace_back(u"");
    // Both sections run through the same links with the same filter, so the nth line of one
    // belongs to the nth line of the other. A link without text adds an empty line to keep them in
    // step.
    auto section = [&](const char16_t* title, auto text) {
        lines.emplace_back(title);
        lines.emplace_back(u"-----");
        for (uint64_t p = 0; links && p < numLinks; ++p) {
            const EditorLinkStore_Loc* place = links->at(p);
            const Link* link = place ? place->link : nullptr;
            if (!link || (badOnly && !link->isBad())) continue;
            const char16_t* shown = text(link);
            lines.emplace_back(shown ? shown : u"");
        }
        lines.emplace_back(u"");
    };
    section(u"Absolute URLs:", [](const Link* link) { return link->getLink().c_str(); });
    section(u"Links as used in the document:", [](const Link* link) { return link->getActualLink(); });
    appendLines(target->editDoc, lines);
}

void fileinfoclass::exportLinks_CSV(fileinfoclass* target, uint32_t flags)
{
    if (!target || !target->editDoc) return;
    const bool badOnly = (flags & ExportLinksBadOnly) != 0;
    std::vector<std::u16string> lines;
    lines.emplace_back(u"Order,Link,Absolute URL,Status,Type,Bytes,Content-Type,Comment");
    StrStore comment;
    // The order number is the place in the full list, counted from 1. An export of bad links only
    // therefore has gaps: bad links at places 3 and 7 are written as 3 and 7.
    for (uint64_t p = 1; links && p <= numLinks; ++p) {
        const EditorLinkStore_Loc* place = links->at(p - 1);
        const Link* link = place ? place->link : nullptr;
        if (!link || (badOnly && !link->isBad())) continue;
        link->getComment_Total(comment);
        // Order and bytes are written as bare numbers, the other six fields through csvField. The
        // sequence has to match the header line above.
        lines.push_back(KyWide::format(u"%I64u", static_cast<unsigned long long>(p)) + u"," + csvField(link->getActualLink())
                        + u"," + csvField(link->getLink().c_str()) + u"," + csvField(link->getStatusString()) + u","
                        + csvField(textOf(link->getLinkType())) + u","
                        + KyWide::format(u"%I64u", static_cast<unsigned long long>(link->getNumBytes())) + u","
                        + csvField(textOf(link->getContentTypeString())) + u"," + csvField(comment.c_str()));
    }
    appendLines(target->editDoc, lines);
}

// ---- sorting the Links list ----

void fileinfoclass::stepLinkSort(uint32_t& state, int column)
{
    // Indexed by column, in the same order as the table in SortLinks(QTreeWidget*, uint32_t) that
    // places the header's arrow; the two must stay alike.
    static const uint32_t keys[8] = {LinkSortOrder,  LinkSortLink,  LinkSortAbsolute,    LinkSortStatus,
                                     LinkSortType,   LinkSortBytes, LinkSortContentType, LinkSortComment};
    if (column < 0 || column > 7) return;
    // A click on the current key flips only the direction; another column replaces the whole
    // state. Clicking column 1 twice and then column 5 gives LinkSortLink ascending, LinkSortLink
    // descending, and LinkSortBytes descending.
    const uint32_t key = keys[column];
    if (state & key)
        state ^= LinkSortAscending;
    else
        state = key == LinkSortBytes ? key : (key | LinkSortAscending);   // largest first
}

// Turns the image number into a rank, so that sorting by status puts the worst links first when
// ascending. A row without a known image ranks 0 and comes before the bad ones.
int fileinfoclass::SortLinks3(const LinkRow* row)
{
    if (!row) return 0;
    switch (row->image) {
    case 0: return 1;   // bad
    case 1: return 2;   // warning
    case 2: return 3;   // not checked
    case 3: return 4;   // good
    default: return 0;
    }
}

int fileinfoclass::SortLinks2(const LinkRow* first, const LinkRow* second, uint32_t state)
{
    if (!first || !second) return 0;
    const bool ascending = (state & LinkSortAscending) != 0;
    // For most keys the direction is handled by swapping the rows here, so the comparisons below
    // are written for ascending order only.
    const LinkRow* a = ascending ? first : second;
    const LinkRow* b = ascending ? second : first;
    if (state & LinkSortOrder) return compareOrder(a, b);
    if (state & LinkSortLink) return localeCompare(a->texts[1], b->texts[1]);
    if (state & LinkSortAbsolute) return localeCompare(a->texts[2], b->texts[2]);
    if (state & LinkSortStatus) {
        // Within one image the status text decides in the chosen direction. A remaining tie is
        // settled with the unswapped rows, so equal links keep ascending order numbers in both
        // directions.
        if (first->image == second->image) {
            const int c = localeCompare(a->texts[3], b->texts[3]);
            return c ? c : compareOrder(first, second);
        }
        return sign(SortLinks3(a) - SortLinks3(b));
    }
    if (state & LinkSortType) return localeCompare(a->texts[4], b->texts[4]);
    if (state & LinkSortBytes) {
        long long x = 0, y = 0;
        if (!sizeOf(a->texts[5], x)) return 0;
        if (!sizeOf(b->texts[5], y)) y = -1;
        return sign(x - y);
    }
    if (state & (LinkSortContentType | LinkSortComment)) {
        // The unswapped rows are used here because the rule for empty texts must not turn with the
        // direction; only the result of the text comparison is negated for descending order.
        const std::u16string& x = first->texts[(state & LinkSortContentType) ? 6 : 7];
        const std::u16string& y = second->texts[(state & LinkSortContentType) ? 6 : 7];
        // Rows without text go last either way.
        if (x.empty() != y.empty()) return x.empty() ? 1 : -1;
        const int c = sign(KyWide::icmp(x.c_str(), y.c_str()));
        return ascending ? c : -c;
    }
    return 0;
}

void fileinfoclass::SortLinks(QTreeWidget* view, uint32_t state)
{
    if (!view) return;
    struct Row {
        QTreeWidgetItem* item;
        LinkRow texts;
    };
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(view->topLevelItemCount()));
    // takeChildren() detaches the items without deleting them, which is needed before they can be
    // added again. Until addTopLevelItems() below, only the rows vector refers to them.
    for (QTreeWidgetItem* item : view->invisibleRootItem()->takeChildren()) {
        Row row{item, {}};
        // The texts are read out once per row, so the comparisons do not have to fetch and convert
        // them each time.
        for (int c = 0; c < 8; ++c) row.texts.texts[c] = item->text(c).toStdU16String();
        const QVariant image = item->data(0, KyResultsViews::RoleImage);
        row.texts.image = image.isValid() ? image.toInt() : -1;
        rows.push_back(std::move(row));
    }
    // The stable sort leaves rows that compare equal in the order they had in the view, so an
    // earlier sort by another column shows through.
    std::stable_sort(rows.begin(), rows.end(),
                     [state](const Row& x, const Row& y) { return SortLinks2(&x.texts, &y.texts, state) < 0; });
    QList<QTreeWidgetItem*> items;
    for (Row& row : rows) items.append(row.item);
    view->addTopLevelItems(items);
    // The header's arrow shows the key and the direction.
    static const uint32_t keys[8] = {LinkSortOrder,  LinkSortLink,  LinkSortAbsolute,    LinkSortStatus,
                                     LinkSortType,   LinkSortBytes, LinkSortContentType, LinkSortComment};
    // The first column whose key is set gets the arrow; with no key set the header is left
    // unchanged.
    for (int column = 0; column < 8; ++column) {
        if (!(state & keys[column])) continue;
        view->header()->setSortIndicatorShown(true);
        view->header()->setSortIndicator(column, (state & LinkSortAscending) ? Qt::AscendingOrder : Qt::DescendingOrder);
        break;
    }
}

// Sorts the list that shows this document's links: the results window's list if it is tagged with
// this document, otherwise the document's own view. Returns -1 if there is no view or a click
// names a negative column.
int fileinfoclass::SortLinks(int column, uint32_t flags)
{
    // The results window's list when it shows this document's links.
    QWidget* view = linksView;
    if (KyResultsViews* views = KyGetResultsViews(); views && views->linksList
        && KyResultsViews::viewTag(views->linksList) == this)
        view = views->linksList;
    if (!view) return -1;
    // Only a column click changes linkSort. Other calls apply the stored key and direction again,
    // for instance after the list has been refilled.
    if (flags & SortLinksColumnClick) {
        if (column < 0) return -1;
        stepLinkSort(linkSort, column);
    }
    // If the view is not a tree widget the cast gives null, and the called overload returns
    // without doing anything.
    SortLinks(dynamic_cast<QTreeWidget*>(view), linkSort);
    return 0;
}
