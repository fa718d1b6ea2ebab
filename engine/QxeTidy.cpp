// HTML and XHTML checks and the HTML Tidy tool, both through libtidy.
#include "QxeEngine.h"

#include "QxeDepthGuard.h"
#include "QxeText.h"
#include "QxeTidyStack.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

namespace qxe {

namespace {

// libtidy sets the process locale from the environment when it creates its first document unless
// a language was chosen: choose English once, before any document exists. No document is made
// here: libtidy's first one keeps nothing of its allocator's past its release, so it may as well
// be the first guarded one.
void initTidy()
{
    static std::once_flag once;
    std::call_once(once, [] { tidySetLanguage("en"); });
}

// libtidy 5.6 keeps one tag table for all documents and changes it while it parses (per the
// document type), so two documents must never be worked on at once: everything between
// tidyCreate and tidyRelease runs under this lock.
std::mutex& tidyMutex()
{
    static std::mutex m;
    return m;
}

// Distinct texts, each kept once: libtidy says the same few things many times over in a large
// document, so its messages keep the number of their text instead of a copy of it.
class TextTable {
public:
    uint32_t intern(std::string_view text);
    std::string_view text(uint32_t id) const
    {
        return std::string_view(bytes_).substr(starts_[id], starts_[id + 1] - starts_[id]);
    }
    size_t size() const { return starts_.size() - 1; }

private:
    void place(uint32_t id);

    std::string bytes_;                           // the texts back to back
    std::vector<size_t> starts_{0};               // where each text starts, and the end
    std::vector<uint32_t> slots_ = std::vector<uint32_t>(256, 0);  // open addressing: id + 1, 0 free
};

uint32_t TextTable::intern(std::string_view text)
{
    const size_t mask = slots_.size() - 1;
    for (size_t i = std::hash<std::string_view>{}(text) & mask; slots_[i]; i = (i + 1) & mask)
        if (this->text(slots_[i] - 1) == text)
            return slots_[i] - 1;
    const auto id = static_cast<uint32_t>(size());
    bytes_.append(text);
    starts_.push_back(bytes_.size());
    if (size() * 2 > slots_.size()) {
        slots_.assign(slots_.size() * 2, 0);
        for (uint32_t k = 0; k < size(); ++k)
            place(k);
    } else {
        place(id);
    }
    return id;
}

void TextTable::place(uint32_t id)
{
    const size_t mask = slots_.size() - 1;
    size_t i = std::hash<std::string_view>{}(text(id)) & mask;
    while (slots_[i])
        i = (i + 1) & mask;
    slots_[i] = id + 1;
}

// What libtidy reported, in its order.
struct Reported {
    int line;
    int column;
    uint32_t code;
    uint32_t text;             // in Collected::texts
    TidyReportLevel level;
};

struct Collected {
    std::vector<Reported> list;
    TextTable texts;
    // libtidy put in a title the document lacks: the repaired tree's empty title is not the page's.
    bool titleInserted = false;
};

Bool TIDY_CALL collectMessage(TidyMessage message)
{
    auto* collected = static_cast<Collected*>(tidyGetAppData(tidyGetMessageDoc(message)));
    const int line = tidyGetMessageLine(message);
    if (collected && tidyGetMessageCode(message) == MISSING_TITLE_ELEMENT) collected->titleInserted = true;
    // Line-0 lines are libtidy's summaries and notes about the whole run.
    if (collected && line > 0) {
        const char* text = tidyGetMessageDefault(message);
        collected->list.push_back(Reported{line, tidyGetMessageColumn(message), tidyGetMessageCode(message),
                                           collected->texts.intern(text ? text : ""), tidyGetMessageLevel(message)});
    }
    return no;  // nothing goes to libtidy's own output
}

// libtidy counts columns from 1 with tabs expanded to 8, one column per character; the engine
// reports characters as UTF-16 units from 1. The cursor walks a line's UTF-8 bytes and goes on
// from where it stopped when the next column on the same line lies further on, so a long line (a
// whole document on one line) is walked once per pass of libtidy rather than once per message.
class ColumnCursor {
public:
    explicit ColumnCursor(const Source& src) : src_(src) {}
    // The character of the column (0 for a column below 1; a column past the line's end means the
    // end of the line); `at` receives the byte offset of that character in bytes().
    int32_t character(int64_t line, int column, size_t& at)
    {
        if (line != line_) {
            line_ = line;
            bytes_ = src_.lineBytes(line);
            restart();
        }
        at = 0;
        if (column <= 0)
            return 0;
        if (column < lastColumn_)
            restart();
        lastColumn_ = column;
        while (i_ < bytes_.size() && col_ < column) {
            const auto b = static_cast<unsigned char>(bytes_[i_]);
            col_ = b == '\t' ? ((col_ - 1) / 8 + 1) * 8 + 1 : col_ + 1;
            const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            units_ += n == 4 ? 2 : 1;
            i_ += n;
        }
        at = i_;
        return units_ + 1;
    }
    // The bytes of the line of the last call, without its line break.
    std::string_view bytes() const { return bytes_; }

private:
    void restart()
    {
        lastColumn_ = 0;
        col_ = 1;
        units_ = 0;
        i_ = 0;
    }

    const Source& src_;
    int64_t line_ = -1;
    std::string_view bytes_;
    int lastColumn_ = 0;
    int col_ = 1;
    int32_t units_ = 0;
    size_t i_ = 0;
};

// Length in UTF-16 units of the tag that starts at byte `at`, or 0 when no tag starts there.
int32_t spanAt(std::string_view line, size_t at)
{
    if (at >= line.size() || line[at] != '<')
        return 0;
    const size_t close = line.find('>', at);
    if (close == std::string_view::npos)
        return 0;
    int32_t units = 0;
    for (size_t i = at; i <= close; ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

// messageType's answer for a level that is not reported.
constexpr int32_t NotReported = 0;

// The engine's type of a libtidy level; accessibility checks get their flag (and their category).
int32_t messageType(TidyReportLevel level, uint32_t& flags)
{
    switch (level) {
    case TidyInfo: return QXETypeComment;
    case TidyWarning: return QXETypeWarning;
    case TidyConfig: return QXETypeMessage;
    case TidyAccess:
        flags |= QXEMessageAccessibility;
        return QXETypeWarning;
    case TidyError:
    case TidyBadDocument:
    case TidyFatal:
        return QXETypeError;
    default:
        return NotReported;
    }
}

bool sameName(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? char(*a + 32) : *a;
        if (x != *b)
            return false;
    }
    return *a == *b;
}

// The value of an attribute (name in lower case), or null when the element has none.
const char* attrValue(TidyNode node, const char* name)
{
    for (TidyAttr a = tidyAttrFirst(node); a; a = tidyAttrNext(a)) {
        const char* n = tidyAttrName(a);
        if (n && sameName(n, name)) {
            const char* v = tidyAttrValue(a);
            return v ? v : "";
        }
    }
    return nullptr;
}

std::u16string attr(TidyNode node, const char* name)
{
    const char* v = attrValue(node, name);
    return v ? fromUtf8(v) : std::u16string();
}

std::u16string textContent(TidyDoc doc, TidyNode node)
{
    std::string out;
    TidyBuffer buf;
    tidyBufInit(&buf);
    for (TidyNode c = tidyGetChild(node); c; c = tidyGetNext(c)) {
        if (tidyNodeGetType(c) != TidyNode_Text)
            continue;
        tidyBufClear(&buf);
        if (tidyNodeGetValue(doc, c, &buf) && buf.bp)
            out.append(reinterpret_cast<const char*>(buf.bp), buf.size);
    }
    tidyBufFree(&buf);
    return collapseSpaces(fromUtf8(out));
}

bool noAbsoluteAddress(std::u16string_view link)
{
    const std::u16string_view t = trim(link);
    for (const char16_t* scheme : {u"mailto:", u"javascript:", u"tel:", u"data:", u"about:"})
        if (istartsWith(t, scheme))
            return true;
    return false;
}

struct Links {
    Variable links{u"links", false, {}, {}};
    Variable types{u"linkstypes", false, {}, {}};
    Variable lines{u"links_line", true, {}, {}};
    Variable chars{u"links_char", true, {}, {}};
    Variable flags{u"links_flags", true, {}, {}};
    Variable media{u"links_expmediatype", false, {}, {}};

    void add(std::u16string value, std::u16string type, int64_t line, int64_t character, uint32_t f,
             std::u16string mediaType)
    {
        if (noAbsoluteAddress(value))
            f |= QXELinkNoAddress;
        links.texts.push_back(std::move(value));
        types.texts.push_back(std::move(type));
        lines.ints.push_back(line);
        chars.ints.push_back(character);
        flags.ints.push_back(f);
        media.texts.push_back(std::move(mediaType));
    }
};

struct Walk {
    Walk(TidyDoc doc, const Source& src, Result& r) : doc(doc), src(src), r(r) {}

    TidyDoc doc;
    const Source& src;
    Result& r;
    Links links;
    ColumnCursor cursor{src};
    std::u16string baseHref, title, description;
    bool haveBase = false, haveTitle = false, haveDescription = false;
    std::vector<int64_t> uses = std::vector<int64_t>(N_TIDY_TAGS, 0);  // known elements by tag id
    std::vector<const char*> useNames = std::vector<const char*>(N_TIDY_TAGS, nullptr);

    // The place of the element's start tag, when the source has one there.
    Result::Place startTagPlace(TidyNode node, const char* name)
    {
        const uint32_t line = tidyNodeLine(node);
        size_t at = 0;
        const int32_t character = cursor.character(line, static_cast<int>(tidyNodeColumn(node)), at);
        const std::string_view bytes = cursor.bytes();
        const size_t length = std::strlen(name);
        if (character <= 0 || at >= bytes.size() || bytes[at] != '<' ||
            lowerAsciiCopy(bytes.substr(at + 1, length)) != lowerAsciiCopy(std::string_view(name, length)))
            return {0, 0};
        return {line, character};
    }

    void element(TidyNode node, TidyTagId id, const char* name, TidyTagId parent, int depth)
    {
        if (id != TidyTag_UNKNOWN) {
            ++uses[id];
            useNames[id] = name;
        } else {
            ++r.tagUses[lowerAsciiCopy(std::string_view(name))];
        }

        // One pass over the attributes for the outline's id and class.
        const char* idValue = nullptr;
        const char* classValue = nullptr;
        for (TidyAttr a = tidyAttrFirst(node); a; a = tidyAttrNext(a)) {
            const char* n = tidyAttrName(a);
            if (!n)
                continue;
            if (!idValue && sameName(n, "id"))
                idValue = tidyAttrValue(a);
            else if (!classValue && sameName(n, "class"))
                classValue = tidyAttrValue(a);
        }
        std::string& outline = r.outlineTags;
        outline += '<';
        outline += name;
        if (idValue && *idValue)
            (outline += " id=\"") += idValue, outline += '"';
        if (classValue && *classValue)
            (outline += " class=\"") += classValue, outline += '"';
        outline += '>';
        outline.push_back('\0');
        r.outlineDepths.push_back(depth);
        r.outlinePlaces.push_back(startTagPlace(node, name));

        auto link = [&](const char* attribute, const char16_t* type, uint32_t flags) {
            const char* v = attrValue(node, attribute);
            if (!v)
                return;
            const uint32_t line = tidyNodeLine(node);
            size_t at = 0;
            const int64_t character = cursor.character(line, static_cast<int>(tidyNodeColumn(node)), at);
            links.add(fromUtf8(v), type ? std::u16string(type) : fromUtf8(name), line, character, flags,
                      attr(node, "type"));
        };

        switch (id) {
        case TidyTag_A:
        case TidyTag_AREA:
            link("href", nullptr, 0);
            break;
        case TidyTag_LINK: {
            const std::u16string rel = lowerAsciiCopy(collapseSpaces(attr(node, "rel")));
            const bool css = (u" " + rel + u" ").find(u" stylesheet ") != std::u16string::npos;
            link("href", rel.empty() ? u"link" : rel.c_str(), css ? uint32_t(QXELinkStyleSheet) : 0);
            break;
        }
        case TidyTag_IMG:
            link("src", nullptr, QXELinkImage);
            break;
        case TidyTag_SCRIPT:
            link("src", nullptr, QXELinkScript);
            break;
        case TidyTag_AUDIO:
            link("src", nullptr, QXELinkAudio);
            break;
        case TidyTag_VIDEO:
            link("src", nullptr, QXELinkVideo);
            link("poster", u"poster", QXELinkImage);
            break;
        case TidyTag_SOURCE:
            link("src", nullptr,
                 parent == TidyTag_AUDIO   ? uint32_t(QXELinkAudio)
                 : parent == TidyTag_VIDEO ? uint32_t(QXELinkVideo)
                                           : 0);
            break;
        case TidyTag_IFRAME:
        case TidyTag_FRAME:
        case TidyTag_EMBED:
        case TidyTag_TRACK:
            link("src", nullptr, 0);
            break;
        case TidyTag_OBJECT:
            link("data", nullptr, 0);
            break;
        case TidyTag_FORM:
            link("action", nullptr, 0);
            break;
        case TidyTag_INPUT:
            if (iequals(attr(node, "type"), u"image"))
                link("src", nullptr, QXELinkImage);
            break;
        case TidyTag_BASE:
            if (!haveBase && attrValue(node, "href")) {
                haveBase = true;
                baseHref = attr(node, "href");
            }
            break;
        case TidyTag_TITLE:
            if (!haveTitle) {
                haveTitle = true;
                title = textContent(doc, node);
            }
            break;
        case TidyTag_META:
            if (!haveDescription && iequals(trim(attr(node, "name")), u"description")) {
                haveDescription = true;
                description = collapseSpaces(attr(node, "content"));
            }
            break;
        default:
            break;
        }
    }

    // Iterative: deeply nested documents must not exhaust the stack.
    void run()
    {
        struct Item {
            TidyNode node;
            int depth;
            TidyTagId parent;
        };
        std::vector<Item> stack;
        std::vector<TidyNode> children;
        auto pushChildren = [&](TidyNode node, int depth, TidyTagId parent) {
            children.clear();
            for (TidyNode c = tidyGetChild(node); c; c = tidyGetNext(c))
                children.push_back(c);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(Item{*it, depth, parent});
        };
        pushChildren(tidyGetRoot(doc), 0, TidyTag_UNKNOWN);
        while (!stack.empty()) {
            const Item item = stack.back();
            stack.pop_back();
            const TidyNodeType t = tidyNodeGetType(item.node);
            if (t != TidyNode_Start && t != TidyNode_StartEnd)
                continue;
            const char* name = tidyNodeGetName(item.node);
            if (!name || !*name)
                continue;
            const TidyTagId id = tidyNodeGetId(item.node);
            element(item.node, id, name, item.parent, item.depth);
            pushChildren(item.node, item.depth + 1, id);
        }
        for (int i = 0; i < N_TIDY_TAGS; ++i)
            if (uses[size_t(i)])
                r.tagUses[useNames[size_t(i)]] += uses[size_t(i)];
    }

    void store()
    {
        r.variables.push_back(std::move(links.links));
        r.variables.push_back(std::move(links.types));
        r.variables.push_back(std::move(links.lines));
        r.variables.push_back(std::move(links.chars));
        r.variables.push_back(std::move(links.flags));
        r.variables.push_back(std::move(links.media));
        if (haveBase)
            r.variables.push_back(Variable{u"basehref", false, {baseHref}, {}});
        if (haveTitle)
            r.variables.push_back(Variable{u"documenttitletext", false, {title}, {}});
        if (haveDescription)
            r.variables.push_back(Variable{u"metadesctext", false, {description}, {}});
    }
};

int parseDocument(TidyDoc doc, const std::string& utf8)
{
    if (utf8.empty())
        return tidyParseString(doc, "");
    TidyBuffer in;
    tidyBufInit(&in);
    tidyBufAttach(&in, reinterpret_cast<byte*>(const_cast<char*>(utf8.data())), uint(utf8.size()));
    const int rc = tidyParseBuffer(doc, &in);
    tidyBufDetach(&in);
    return rc;
}

// The result's messages from what libtidy reported, and the engine's own (extras) after them. In
// libtidy's order: the limit of errors, the mode and the configuration's message options; then
// line order, keeping that order otherwise. Each message is made once, in its place; a text is
// converted once however many messages say it.
void makeMessages(const Settings& s, int32_t mode, const Source& src, const Collected& collected,
                  std::vector<Message> extras, Result& r)
{
    // Texts from here on stand for the engine's own messages, after libtidy's.
    const auto extraText = static_cast<uint32_t>(collected.texts.size());
    struct Kept {
        int64_t line;
        int32_t character;
        int32_t span;
        int32_t type;
        uint32_t flags;
        int32_t id;
        uint32_t text;
    };
    const int64_t maxErrors = std::max<int64_t>(0, s.integer(QXEConfigIntMaxErrors, DefaultMaxErrors));
    int64_t errors = 0;
    std::vector<int8_t> disabled(s.disabledTexts.empty() ? 0 : collected.texts.size(), -1);  // -1 not known yet
    // The message groups: libtidy's accessibility checks, and its other messages.
    const bool tidyOn = s.flag(QXEConfigWordTidyMessages) & QXEConfigTidyMessagesOn;
    const bool accessibilityOn = s.flag(QXEConfigWordAccessibility) & QXEConfigAccessibilityOn;
    ColumnCursor cursor(src);
    std::vector<Kept> kept;
    kept.reserve(collected.list.size() + 1);
    for (const Reported& rep : collected.list) {
        Kept k{rep.line, 0, 0, 0, 0, static_cast<int32_t>(rep.code), rep.text};
        k.type = messageType(rep.level, k.flags);
        if (k.type == NotReported)
            continue;
        if (!((k.flags & QXEMessageAccessibility) ? accessibilityOn : tidyOn))
            continue;
        if (k.type == QXETypeError && ++errors > maxErrors)
            continue;
        if ((mode == QXEModeErrorsOnly && k.type != QXETypeError) ||
            (mode == QXEModeErrorsWarnings && k.type > QXETypeWarning))
            continue;
        if (auto it = s.idEnabled.find(k.id); it != s.idEnabled.end() && it->second == 0)
            continue;
        if (auto it = s.typeOverride.find(k.id);
            it != s.typeOverride.end() && it->second >= QXETypeError && it->second <= QXETypeMessage)
            k.type = it->second;
        if (!disabled.empty()) {
            int8_t& off = disabled[rep.text];
            if (off < 0)
                off = s.disabledTexts.count(lowerAsciiCopy(fromUtf8(collected.texts.text(rep.text)))) ? 1 : 0;
            if (off)
                continue;
        }
        size_t at = 0;
        k.character = cursor.character(rep.line, rep.column, at);
        k.span = spanAt(cursor.bytes(), at);
        kept.push_back(k);
    }
    for (size_t i = 0; i < extras.size(); ++i) {
        const Message& m = extras[i];
        kept.push_back(Kept{m.line, m.character, m.span, m.type, m.flags, m.id, extraText + static_cast<uint32_t>(i)});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& x, const Kept& y) {
        return x.line != y.line ? x.line < y.line : x.character < y.character;
    });

    std::vector<std::u16string> texts(collected.texts.size());
    std::vector<bool> converted(texts.size(), false);
    r.messages.reserve(r.messages.size() + kept.size());
    for (const Kept& k : kept) {
        if (k.text >= extraText) {
            r.messages.push_back(std::move(extras[k.text - extraText]));
            continue;
        }
        Message m;
        m.type = k.type;
        m.line = k.line;
        m.character = k.character;
        m.span = k.span;
        m.flags = k.flags;
        m.id = k.id;
        if (!converted[k.text]) {
            texts[k.text] = fromUtf8(collected.texts.text(k.text));
            converted[k.text] = true;
        }
        m.text = texts[k.text];
        if (k.flags & QXEMessageAccessibility)
            m.category = u"Accessibility";
        r.messages.push_back(std::move(m));
    }
}

// The message refusing a document nested deeper than libtidy can take, at the start tag (byte
// offset `at`) that nests too deep (npos: where libtidy was stopped is not known).
Message tooDeepMessage(const Source& src, size_t at)
{
    Message m;
    m.type = QXETypeError;
    m.text = u"The document is nested more than " + number(MaxNesting) + u" elements deep and was not checked.";
    const auto next = std::upper_bound(src.lineStarts.begin(), src.lineStarts.end(), at);
    if (at != std::string_view::npos && next != src.lineStarts.begin()) {
        m.line = int64_t(next - src.lineStarts.begin());
        const std::string_view line = src.lineBytes(m.line);
        const size_t offset = at - *(next - 1);
        int32_t units = 0;
        for (size_t i = 0; i < offset && i < line.size(); ++i) {
            const auto b = static_cast<unsigned char>(line[i]);
            if ((b & 0xC0) != 0x80)
                units += b >= 0xF0 ? 2 : 1;
        }
        m.character = units + 1;
        m.span = spanAt(line, offset);
    }
    return m;
}

std::u16string tooDeepForTidy()
{
    return u"HTML Tidy did not change the document because it is nested more than " + number(MaxNesting) +
           u" elements deep.";
}

// Warnings for a page whose meta element declares UTF-8 while its bytes are not: one at the
// declaration, one at each of the first places, and one saying how many more there are.
void encodingMessages(const Settings& s, const Source& src, std::vector<Message>& out)
{
    if (src.declaredUtf8Line <= 0 || src.notUtf8Runs == 0)
        return;
    auto enabled = [&](int32_t id) {
        auto it = s.idEnabled.find(id);
        return it == s.idEnabled.end() || it->second != 0;
    };
    auto add = [&](int32_t id, int64_t line, int32_t character, std::u16string text) {
        Message m;
        m.type = QXETypeWarning;
        if (auto it = s.typeOverride.find(id);
            it != s.typeOverride.end() && it->second >= QXETypeError && it->second <= QXETypeMessage)
            m.type = it->second;
        m.id = id;
        m.line = line;
        m.character = character;
        m.text = std::move(text);
        out.push_back(std::move(m));
    };
    if (enabled(QXEMessageIdDeclaredUtf8))
        add(QXEMessageIdDeclaredUtf8, src.declaredUtf8Line, 0,
            u"The page declares its encoding as UTF-8, but " + number(int64_t(src.notUtf8Runs)) +
                (src.notUtf8Runs == 1 ? u" place holds bytes" : u" places hold bytes") +
                u" that are not UTF-8; the page was read as Windows-1252.");
    if (!enabled(QXEMessageIdBytesNotUtf8))
        return;
    for (const Source::NotUtf8& place : src.notUtf8) {
        std::u16string bytes;
        for (const char b : place.bytes) {
            static const char digits[] = "0123456789ABCDEF";
            const auto v = static_cast<unsigned char>(b);
            bytes += (bytes.empty() ? u"0x" : u" 0x");
            bytes += char16_t(digits[v >> 4]);
            bytes += char16_t(digits[v & 15]);
        }
        add(QXEMessageIdBytesNotUtf8, place.line, place.character,
            u"Bytes that are not UTF-8 (" + bytes + u"), read as \"" + from1252(place.bytes) + u"\".");
    }
    if (src.notUtf8Runs > src.notUtf8.size()) {
        const Source::NotUtf8& last = src.notUtf8.back();
        add(QXEMessageIdBytesNotUtf8, last.line, last.character + 1,
            number(int64_t(src.notUtf8Runs - src.notUtf8.size())) + u" more places hold bytes that are not UTF-8.");
    }
}

void checkHtml(const Settings& s, const JobData& job, const Source& src, Result& r, bool withMessages)
{
    initTidy();
    const int32_t mode = int32_t(job.integer(QXEJobIntMode, QXEModeFull));
    Collected collected;
    std::unique_lock<std::mutex> lock(tidyMutex());
    TidyStackGuard guard(src.utf8.size());
    TidyDoc doc = tidyCreateWithAllocator(guard.allocator());
    tidySetAppData(doc, &collected);
    tidySetMessageCallback(doc, collectMessage);
    tidySetInCharEncoding(doc, "utf8");
    tidySetOutCharEncoding(doc, "utf8");
    tidyOptSetBool(doc, TidyMark, no);  // no generator element in the structure
    if (mode == QXEModeAccessibility)
        tidyOptSetInt(doc, TidyAccessibilityCheckLevel, 1);

    struct Steps {
        TidyDoc doc;
        const std::string& utf8;
        int rc;
    } steps{doc, src.utf8, 0};
    const bool finished = guard.run(
        +[](void* context) {
            Steps& st = *static_cast<Steps*>(context);
            st.rc = parseDocument(st.doc, st.utf8);
            if (st.rc >= 0)
                st.rc = tidyCleanAndRepair(st.doc);
            if (st.rc >= 0)
                st.rc = tidyRunDiagnostics(st.doc);
        },
        &steps);
    const int rc = steps.rc;
    Walk walk(doc, src, r);
    if (finished && rc >= 0)
        walk.run();
    if (collected.titleInserted)
        walk.haveTitle = false;
    if (finished)
        tidyRelease(doc);
    else
        collected.list.clear();  // libtidy nested deeper than its stack allows and was stopped
    lock.unlock();
    walk.store();

    if (withMessages) {
        std::vector<Message> extras;
        if (rc < 0) {
            Message m;
            m.type = QXETypeError;
            m.text = u"The document could not be read as HTML.";
            extras.push_back(std::move(m));
        }
        if (!finished)
            extras.push_back(tooDeepMessage(src, std::string_view::npos));
        if (mode != QXEModeErrorsOnly)
            encodingMessages(s, src, extras);
        makeMessages(s, mode, src, collected, std::move(extras), r);
    }
}

bool tidyNow(const Source& src, const std::string& profile, std::vector<std::u16string>& out, std::u16string& error)
{
    initTidy();
    std::lock_guard<std::mutex> lock(tidyMutex());
    TidyStackGuard guard(src.utf8.size());
    TidyDoc doc = tidyCreateWithAllocator(guard.allocator());
    TidyBuffer errors, output;
    tidyBufInit(&errors);
    tidyBufInit(&output);
    tidySetErrorBuffer(doc, &errors);
    if (!profile.empty()) {
        // A profile is libtidy's own configuration file. Where libtidy reads and writes stays
        // the engine's: a profile names no files and writes nothing back.
        if (tidyLoadConfig(doc, profile.c_str()) < 0 || tidyConfigErrorCount(doc) > 0) {
            error = u"HTML Tidy did not change the document because its profile \"" + pathFromBytes(profile) +
                    u"\" cannot be read or has options HTML Tidy does not know.";
            tidyBufFree(&errors);
            tidyBufFree(&output);
            tidyRelease(doc);
            return false;
        }
        for (const TidyOptionId id : {TidyWriteBack, TidyOutFile, TidyErrFile, TidyShowErrors, TidyQuiet})
            tidyOptResetToDefault(doc, id);
    }
    tidySetInCharEncoding(doc, "utf8");
    tidySetOutCharEncoding(doc, "utf8");
    tidyOptSetBool(doc, TidyMark, no);
    struct Steps {
        TidyDoc doc;
        const std::string& utf8;
        TidyBuffer* output;
        bool ok;
    } steps{doc, src.utf8, &output, false};
    const bool finished = guard.run(
        +[](void* context) {
            Steps& st = *static_cast<Steps*>(context);
            int rc = parseDocument(st.doc, st.utf8);
            if (rc >= 0)
                rc = tidyCleanAndRepair(st.doc);
            st.ok = rc >= 0 && tidyErrorCount(st.doc) == 0;
            if (st.ok)
                st.ok = tidySaveBuffer(st.doc, st.output) >= 0;
        },
        &steps);
    const bool ok = finished && steps.ok;
    if (ok) {
        const std::string bytes = output.bp ? std::string(reinterpret_cast<const char*>(output.bp), output.size) : "";
        appendLines(fromUtf8(bytes), out);
    } else if (finished) {
        const uint32_t n = tidyErrorCount(doc);
        error = u"HTML Tidy did not change the document because it has " + number(n) +
                (n == 1 ? u" error" : u" errors") + u" that must be fixed first.";
    } else {
        error = tooDeepForTidy();
    }
    tidyBufFree(&errors);
    tidyBufFree(&output);
    if (finished)
        tidyRelease(doc);
    return ok;
}

}  // namespace

// libtidy recurses once per level of nesting: documents nested deeper than it can take are
// refused, the others are worked on with a stack sized for that depth.
void validateHtml(const Settings& s, const JobData& job, const Source& src, Result& r, bool withMessages)
{
    const size_t at = runTidyWork(src.utf8, [&] { checkHtml(s, job, src, r, withMessages); });
    if (at != std::string_view::npos) {
        Walk(nullptr, src, r).store();  // the named variables, empty
        if (withMessages)
            r.messages.push_back(tooDeepMessage(src, at));
    }
}

bool tidyDocument(const Source& src, const std::string& profile, std::vector<std::u16string>& out, std::u16string& error)
{
    bool ok = false;
    if (runTidyWork(src.utf8, [&] { ok = tidyNow(src, profile, out, error); }) != std::string_view::npos)
        error = tooDeepForTidy();
    return ok;
}

}  // namespace qxe
