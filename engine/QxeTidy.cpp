// HTML and XHTML checks and the HTML Tidy tool, both through libtidy.
#include "QxeEngine.h"

#include "QxeText.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <mutex>

namespace qxe {

namespace {

// libtidy sets the process locale from the environment when it creates its first document unless
// a language was chosen: choose English once, before any document exists.
void initTidy()
{
    static std::once_flag once;
    std::call_once(once, [] {
        tidySetLanguage("en");
        TidyDoc d = tidyCreate();
        tidyRelease(d);
    });
}

struct Reported {
    TidyReportLevel level;
    int line;
    int column;
    uint32_t code;
    std::string text;
};

Bool TIDY_CALL collectMessage(TidyMessage message)
{
    auto* list = static_cast<std::vector<Reported>*>(tidyGetAppData(tidyGetMessageDoc(message)));
    const int line = tidyGetMessageLine(message);
    // Line-0 lines are libtidy's summaries and notes about the whole run.
    if (list && line > 0) {
        const char* text = tidyGetMessageDefault(message);
        list->push_back(Reported{tidyGetMessageLevel(message), line, tidyGetMessageColumn(message),
                                 tidyGetMessageCode(message), text ? text : ""});
    }
    return no;  // nothing goes to libtidy's own output
}

// libtidy counts columns from 1 with tabs expanded to 8; the engine reports characters (UTF-16
// units) from 1.
int32_t characterFromColumn(const std::u16string* line, int column)
{
    if (column <= 0)
        return 0;
    if (!line)
        return column;
    int col = 1;
    size_t i = 0;
    while (i < line->size() && col < column) {
        const char16_t c = (*line)[i];
        col = c == u'\t' ? ((col - 1) / 8 + 1) * 8 + 1 : col + 1;
        i += (c >= 0xD800 && c <= 0xDBFF && i + 1 < line->size()) ? 2 : 1;
    }
    return int32_t(i + 1);
}

int32_t spanAt(const std::u16string* line, int32_t character)
{
    if (!line || character < 1 || size_t(character) > line->size() || (*line)[size_t(character - 1)] != u'<')
        return 0;
    const size_t close = line->find(u'>', size_t(character - 1));
    return close == std::u16string::npos ? 0 : int32_t(close - size_t(character - 1) + 1);
}

int32_t messageType(TidyReportLevel level, uint32_t& flags, std::u16string& category)
{
    switch (level) {
    case TidyInfo: return 3;
    case TidyWarning: return 2;
    case TidyConfig: return 4;
    case TidyAccess:
        flags |= 2;
        category = u"Accessibility";
        return 2;
    case TidyError:
    case TidyBadDocument:
    case TidyFatal:
        return 1;
    default:
        return 0;
    }
}

std::u16string attr(TidyNode node, const char* name)
{
    for (TidyAttr a = tidyAttrFirst(node); a; a = tidyAttrNext(a)) {
        const char* n = tidyAttrName(a);
        if (n && lowerAsciiCopy(std::string_view(n)) == name) {
            const char* v = tidyAttrValue(a);
            return fromUtf8(v ? v : "");
        }
    }
    return std::u16string();
}

bool hasAttr(TidyNode node, const char* name)
{
    for (TidyAttr a = tidyAttrFirst(node); a; a = tidyAttrNext(a)) {
        const char* n = tidyAttrName(a);
        if (n && lowerAsciiCopy(std::string_view(n)) == name)
            return true;
    }
    return false;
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

// Engine link flags of a link's kind.
constexpr uint32_t kLinkJavaScript = 0x40, kLinkCss = 0x80, kLinkNoAbsolute = 0x100, kLinkImage = 0x200,
                   kLinkAudio = 0x800, kLinkVideo = 0x1000;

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
            f |= kLinkNoAbsolute;
        links.texts.push_back(std::move(value));
        types.texts.push_back(std::move(type));
        lines.ints.push_back(line);
        chars.ints.push_back(character);
        flags.ints.push_back(f);
        media.texts.push_back(std::move(mediaType));
    }
};

struct Walk {
    TidyDoc doc;
    const Source& src;
    Result& r;
    Links links;
    std::u16string baseHref, title, description;
    bool haveBase = false, haveTitle = false, haveDescription = false;

    const std::u16string* sourceLine(uint32_t line) const
    {
        return (line >= 1 && line <= src.lines.size()) ? &src.lines[line - 1] : nullptr;
    }

    void element(TidyNode node, const std::string& name, const std::string& parent, int depth)
    {
        const std::u16string wname = fromUtf8(name);
        ++r.tagUses[wname];

        std::u16string outline(size_t(depth) * 2, u' ');
        outline += u"<" + wname;
        const std::u16string id = attr(node, "id"), cls = attr(node, "class");
        if (!id.empty())
            outline += u" id=\"" + id + u"\"";
        if (!cls.empty())
            outline += u" class=\"" + cls + u"\"";
        outline += u">";
        r.structure.push_back(std::move(outline));

        const uint32_t line = tidyNodeLine(node);
        const int64_t character = characterFromColumn(sourceLine(line), int(tidyNodeColumn(node)));
        auto link = [&](const char* attribute, std::u16string type, uint32_t flags) {
            if (hasAttr(node, attribute))
                links.add(attr(node, attribute), std::move(type), line, character, flags, attr(node, "type"));
        };

        if (name == "a" || name == "area") {
            link("href", wname, 0);
        } else if (name == "link") {
            const std::u16string rel = lowerAsciiCopy(collapseSpaces(attr(node, "rel")));
            const bool css = (u" " + rel + u" ").find(u" stylesheet ") != std::u16string::npos;
            link("href", rel.empty() ? std::u16string(u"link") : rel, css ? kLinkCss : 0);
        } else if (name == "img") {
            link("src", wname, kLinkImage);
        } else if (name == "script") {
            link("src", wname, kLinkJavaScript);
        } else if (name == "audio") {
            link("src", wname, kLinkAudio);
        } else if (name == "video") {
            link("src", wname, kLinkVideo);
            link("poster", u"poster", kLinkImage);
        } else if (name == "source") {
            link("src", wname, parent == "audio" ? kLinkAudio : parent == "video" ? kLinkVideo : 0);
        } else if (name == "iframe" || name == "frame" || name == "embed" || name == "track") {
            link("src", wname, 0);
        } else if (name == "object") {
            link("data", wname, 0);
        } else if (name == "form") {
            link("action", wname, 0);
        } else if (name == "input") {
            if (iequals(attr(node, "type"), u"image"))
                link("src", wname, kLinkImage);
        } else if (name == "base") {
            if (!haveBase && hasAttr(node, "href")) {
                haveBase = true;
                baseHref = attr(node, "href");
            }
        } else if (name == "title") {
            if (!haveTitle) {
                haveTitle = true;
                title = textContent(doc, node);
            }
        } else if (name == "meta") {
            if (!haveDescription && iequals(trim(attr(node, "name")), u"description")) {
                haveDescription = true;
                description = collapseSpaces(attr(node, "content"));
            }
        }
    }

    // Iterative: deeply nested documents must not exhaust the stack.
    void run()
    {
        struct Item {
            TidyNode node;
            int depth;
            std::string parent;
        };
        std::vector<Item> stack;
        std::vector<TidyNode> children;
        auto pushChildren = [&](TidyNode node, int depth, const std::string& parent) {
            children.clear();
            for (TidyNode c = tidyGetChild(node); c; c = tidyGetNext(c))
                children.push_back(c);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(Item{*it, depth, parent});
        };
        pushChildren(tidyGetRoot(doc), 0, std::string());
        while (!stack.empty()) {
            Item item = std::move(stack.back());
            stack.pop_back();
            const TidyNodeType t = tidyNodeGetType(item.node);
            if (t != TidyNode_Start && t != TidyNode_StartEnd)
                continue;
            const char* n = tidyNodeGetName(item.node);
            const std::string name = lowerAsciiCopy(std::string_view(n ? n : ""));
            if (name.empty())
                continue;
            element(item.node, name, item.parent, item.depth);
            pushChildren(item.node, item.depth + 1, name);
        }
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

}  // namespace

void validateHtml(const Settings& s, const JobData& job, const Source& src, Result& r, bool withMessages)
{
    initTidy();
    const int32_t mode = int32_t(job.integer(5004, kModeFull));
    std::vector<Reported> reported;
    TidyDoc doc = tidyCreate();
    tidySetAppData(doc, &reported);
    tidySetMessageCallback(doc, collectMessage);
    tidySetInCharEncoding(doc, "utf8");
    tidySetOutCharEncoding(doc, "utf8");
    tidyOptSetInt(doc, TidyShowErrors, ulong(std::clamp<int64_t>(s.integer(4020, 1000), 0, 100000)));
    if (mode == kModeAccessibility)
        tidyOptSetInt(doc, TidyAccessibilityCheckLevel, 1);

    int rc = parseDocument(doc, src.utf8);
    if (rc >= 0)
        rc = tidyCleanAndRepair(doc);
    if (rc >= 0)
        rc = tidyRunDiagnostics(doc);

    if (withMessages) {
        for (const Reported& rep : reported) {
            Message m;
            m.type = messageType(rep.level, m.flags, m.category);
            if (m.type == 0)
                continue;
            if ((mode == kModeErrorsOnly && m.type != 1) || (mode == kModeErrorsWarnings && m.type > 2))
                continue;
            m.id = int32_t(rep.code);
            if (auto it = s.idEnabled.find(m.id); it != s.idEnabled.end() && it->second == 0)
                continue;
            if (auto it = s.typeOverride.find(m.id); it != s.typeOverride.end() && it->second >= 1 && it->second <= 4)
                m.type = it->second;
            m.text = fromUtf8(rep.text);
            if (!s.disabledTexts.empty() && s.disabledTexts.count(lowerAsciiCopy(m.text)))
                continue;
            m.line = rep.line;
            const std::u16string* line =
                (rep.line >= 1 && size_t(rep.line) <= src.lines.size()) ? &src.lines[size_t(rep.line - 1)] : nullptr;
            m.character = characterFromColumn(line, rep.column);
            m.span = spanAt(line, m.character);
            r.messages.push_back(std::move(m));
        }
        if (rc < 0) {
            Message m;
            m.type = 1;
            m.text = u"The document could not be read as HTML.";
            r.messages.push_back(std::move(m));
        }
        std::stable_sort(r.messages.begin(), r.messages.end(), [](const Message& a, const Message& b) {
            if (a.line != b.line)
                return a.line < b.line;
            return a.character < b.character;
        });
    }

    Walk walk{doc, src, r, {}, {}, {}, {}};
    if (rc >= 0)
        walk.run();
    walk.store();
    tidyRelease(doc);
}

bool tidyDocument(const Source& src, std::vector<std::u16string>& out, std::u16string& error)
{
    initTidy();
    TidyDoc doc = tidyCreate();
    TidyBuffer errors, output;
    tidyBufInit(&errors);
    tidyBufInit(&output);
    tidySetErrorBuffer(doc, &errors);
    tidySetInCharEncoding(doc, "utf8");
    tidySetOutCharEncoding(doc, "utf8");
    tidyOptSetBool(doc, TidyMark, no);
    int rc = parseDocument(doc, src.utf8);
    if (rc >= 0)
        rc = tidyCleanAndRepair(doc);
    bool ok = rc >= 0 && tidyErrorCount(doc) == 0;
    if (ok)
        ok = tidySaveBuffer(doc, &output) >= 0;
    if (ok) {
        const std::string bytes = output.bp ? std::string(reinterpret_cast<const char*>(output.bp), output.size) : "";
        appendLines(fromUtf8(bytes), out);
    } else {
        const uint32_t n = tidyErrorCount(doc);
        error = u"HTML Tidy did not change the document because it has " + number(n) +
                (n == 1 ? u" error" : u" errors") + u" that must be fixed first.";
    }
    tidyBufFree(&errors);
    tidyBufFree(&output);
    tidyRelease(doc);
    return ok;
}

}  // namespace qxe
