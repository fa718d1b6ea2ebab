// How deep libtidy will nest a document, found before libtidy sees it.
#include "QxeDepthGuard.h"

#include "QxeText.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace qxe {

namespace {

// ---- elements ----

enum ElementFlag : uint16_t {
    ElemVoid = 1,          // never has content
    ElemIgnored = 2,       // html, head, body: libtidy keeps one of each whatever the markup says
    ElemRaw = 4,           // content is raw text up to its end tag
    ElemForeign = 8,       // svg, math: every element inside nests, void or not
    ElemNoRaw = 16,        // inside it script and style are ordinary elements
    ElemPhrase = 32,       // inline element libtidy closes when a block element starts inside it
    ElemReopened = 64,     // inline element libtidy reopens in the next block when it was left open
    ElemFont = 128,        // reopened once for every time it was left open (the others only once)
    ElemOptional = 256,    // libtidy lets its end tag out: an end tag of an element outside closes it
    ElemClosesP = 512,     // block element: starting one closes an open p
    ElemBlockEnd = 1024,   // its end tag closes the elements left open inside it
    ElemFlow = 2048,       // holds paragraphs
    ElemBreaks = 4096,     // pre and dt: libtidy makes <p> inside them a line break
};

struct Element {
    std::string_view name;
    uint16_t flags;
};

constexpr uint16_t ElemInline = ElemPhrase | ElemReopened;
constexpr uint16_t ElemBlock = ElemClosesP | ElemBlockEnd;

// libtidy's elements (sorted by name) with what decides how deep it nests them.
constexpr Element Elements[] = {
    {"a", ElemReopened},
    {"abbr", ElemInline},
    {"acronym", ElemInline},
    {"address", ElemBlock},
    {"align", ElemBlock},
    {"applet", 0},
    {"area", ElemVoid},
    {"article", ElemBlock | ElemFlow},
    {"aside", ElemBlock | ElemFlow},
    {"audio", ElemReopened},
    {"b", ElemInline},
    {"base", ElemVoid},
    {"basefont", ElemVoid},
    {"bdi", ElemInline},
    {"bdo", ElemInline},
    {"bgsound", ElemVoid},
    {"big", ElemInline},
    {"blink", ElemInline},
    {"blockquote", ElemBlock | ElemFlow},
    {"body", ElemIgnored},
    {"br", ElemVoid},
    {"button", ElemReopened},
    {"canvas", ElemBlock},
    {"caption", ElemBlockEnd},
    {"center", ElemBlock | ElemFlow},
    {"cite", ElemInline},
    {"code", ElemInline},
    {"col", ElemVoid},
    {"colgroup", ElemBlockEnd | ElemOptional},
    {"command", ElemVoid},
    {"comment", ElemInline},
    {"data", ElemInline},
    {"datalist", ElemReopened},
    {"dd", ElemBlockEnd | ElemOptional | ElemFlow},
    {"del", 0},
    {"details", ElemBlock | ElemFlow},
    {"dfn", ElemInline},
    {"dialog", ElemBlock | ElemFlow},
    {"dir", ElemBlock},
    {"div", ElemBlock | ElemFlow},
    {"dl", ElemBlock},
    {"dt", ElemBlockEnd | ElemOptional | ElemBreaks},
    {"em", ElemInline},
    {"embed", ElemVoid},
    {"fieldset", ElemBlock | ElemFlow},
    {"figcaption", ElemBlock | ElemFlow},
    {"figure", ElemBlock | ElemFlow},
    {"font", ElemInline | ElemFont},
    {"footer", ElemBlock | ElemFlow},
    {"form", ElemClosesP | ElemFlow},
    {"frame", ElemVoid},
    {"frameset", 0},
    {"h1", ElemBlock},
    {"h2", ElemBlock},
    {"h3", ElemBlock},
    {"h4", ElemBlock},
    {"h5", ElemBlock},
    {"h6", ElemBlock},
    {"head", ElemIgnored},
    {"header", ElemBlock | ElemFlow},
    {"hgroup", ElemBlock},
    {"hr", ElemVoid | ElemClosesP},
    {"html", ElemIgnored},
    {"i", ElemInline},
    {"iframe", ElemReopened},
    {"ilayer", ElemInline},
    {"img", ElemVoid},
    {"input", ElemVoid},
    {"ins", 0},
    {"isindex", ElemVoid | ElemClosesP},
    {"kbd", ElemInline},
    {"keygen", ElemVoid},
    {"label", ElemInline},
    {"layer", ElemBlock},
    {"legend", ElemReopened},
    {"li", ElemBlockEnd | ElemOptional | ElemFlow},
    {"link", ElemVoid},
    {"listing", ElemBlock | ElemBreaks},
    {"main", ElemBlock | ElemFlow},
    {"map", ElemReopened},
    {"mark", ElemInline},
    {"marquee", ElemReopened},
    {"math", ElemForeign | ElemNoRaw | ElemReopened},
    {"menu", ElemBlock},
    {"menuitem", ElemReopened},
    {"meta", ElemVoid},
    {"meter", ElemReopened},
    {"multicol", ElemBlock},
    {"nav", ElemBlock | ElemFlow},
    {"nextid", ElemVoid},
    {"nobr", ElemInline},
    {"noembed", ElemReopened},
    {"noframes", 0},
    {"nolayer", ElemReopened},
    {"noscript", ElemReopened | ElemFlow},
    {"nosave", ElemBlock},
    {"object", 0},
    {"ol", ElemBlock},
    {"optgroup", 0},
    {"option", ElemOptional},
    {"output", ElemReopened},
    {"p", ElemBlock | ElemOptional},
    {"param", ElemVoid},
    {"picture", ElemReopened},
    {"plaintext", ElemBlock | ElemBreaks},
    {"pre", ElemBlock | ElemBreaks},
    {"progress", ElemReopened},
    {"q", ElemInline},
    {"rb", ElemReopened},
    {"rbc", ElemReopened},
    {"rp", ElemReopened},
    {"rt", ElemReopened},
    {"rtc", ElemReopened},
    {"ruby", ElemReopened},
    {"s", ElemInline},
    {"samp", ElemInline},
    {"script", ElemRaw | ElemReopened},
    {"section", ElemBlock | ElemFlow},
    {"select", ElemReopened},
    {"server", ElemRaw | ElemReopened},
    {"servlet", 0},
    {"slot", ElemReopened},
    {"small", ElemInline},
    {"source", ElemVoid},
    {"spacer", ElemVoid},
    {"span", ElemInline},
    {"strike", ElemInline},
    {"strong", ElemInline},
    {"style", ElemRaw},
    {"sub", ElemInline},
    {"summary", ElemBlock},
    {"sup", ElemInline},
    {"svg", ElemForeign | ElemNoRaw | ElemReopened},
    {"table", ElemBlock},
    {"tbody", ElemBlockEnd | ElemOptional},
    {"td", ElemBlockEnd | ElemOptional | ElemFlow},
    {"template", ElemBlockEnd | ElemFlow},
    {"textarea", ElemNoRaw | ElemReopened},
    {"tfoot", ElemBlockEnd | ElemOptional},
    {"th", ElemBlockEnd | ElemOptional | ElemFlow},
    {"thead", ElemBlockEnd | ElemOptional},
    {"time", ElemInline},
    {"title", 0},
    {"tr", ElemBlockEnd | ElemOptional},
    {"track", ElemVoid},
    {"tt", ElemInline},
    {"u", ElemInline},
    {"ul", ElemBlock},
    {"var", ElemInline},
    {"video", ElemReopened},
    {"wbr", ElemVoid},
    {"xmp", ElemBlock | ElemBreaks},
};
constexpr size_t ElementCount = sizeof(Elements) / sizeof(Elements[0]);

// Element ids: 1 + index in Elements; 0 for a name libtidy does not know.
uint16_t elementId(std::string_view lowerName)
{
    const Element* end = Elements + ElementCount;
    const Element* e = std::lower_bound(Elements, end, lowerName,
                                        [](const Element& a, std::string_view n) { return a.name < n; });
    return e != end && e->name == lowerName ? uint16_t(e - Elements + 1) : 0;
}

uint16_t flagsOf(uint16_t id)
{
    return id ? Elements[id - 1].flags : 0;
}

struct Ids {
    uint16_t a = elementId("a"), p = elementId("p"), li = elementId("li"), dt = elementId("dt"),
             dd = elementId("dd"), td = elementId("td"), th = elementId("th"), tr = elementId("tr"),
             thead = elementId("thead"), tbody = elementId("tbody"), tfoot = elementId("tfoot"),
             option = elementId("option"), table = elementId("table"), ul = elementId("ul"), ol = elementId("ol"),
             dir = elementId("dir"), menu = elementId("menu"), dl = elementId("dl"), caption = elementId("caption"),
             font = elementId("font"), script = elementId("script");
};
const Ids& ids()
{
    static const Ids i;
    return i;
}

// ---- characters as libtidy's lexer classes them ----

bool isNameChar(char c) { return isAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' || c == '_'; }

// Attributes libtidy reads as addresses: their unquoted value may end in "/" without making the
// element empty (libtidy 5.6's list, checked one by one).
bool isUrlAttribute(std::string_view name)
{
    for (const char* a : {"background", "cite", "classid", "codebase", "data", "datasrc", "href", "itemtype",
                          "longdesc", "lowsrc", "profile", "src", "usemap"})
        if (name == a)
            return true;
    return false;
}

// ---- the elements libtidy has open ----

// A conservative copy of libtidy's tree builder: the elements it can have open at each point of
// the markup. Where libtidy's choice depends on more than the model knows, the model keeps the
// element open: an end tag or an implied end closes elements above its own only where libtidy
// surely closes them too.
class OpenElements {
public:
    // An entry's key: the element id, or for an unknown element a hash of its name.
    static uint32_t keyOf(uint16_t id, std::string_view name)
    {
        if (id)
            return id;
        uint32_t h = 2166136261u;
        for (char c : name)
            h = (h ^ uint8_t(c)) * 16777619u;
        return h | 0x80000000u;
    }

    // How deep libtidy can nest at this point: the open elements, the inline elements libtidy
    // reopened inside each of them, and those it may reopen in the innermost one.
    int64_t depth() const { return (entries_.empty() ? 0 : entries_.back().depth) + inlineStack(); }
    bool inForeign() const { return !entries_.empty() && entries_.back().foreignRoot >= 0; }
    bool rawAllowed() const { return entries_.empty() || entries_.back().noRawBelow < 0; }
    // Whether libtidy may close the innermost element or put one of its own around an element
    // starting here (a list item in a list, a description in a definition list ...), and reopen
    // inline elements in the new block before that element reads its content: unless the
    // innermost element holds flow content or phrases, while inline elements are open or left open.
    bool mayReopenFirst() const
    {
        if (entries_.empty() || inlineStack() == 0)
            return false;
        const uint16_t top = topId();
        return !top || (!(flagsOf(top) & (ElemPhrase | ElemFlow)) && top != ids().p);
    }

    // A start tag of an element that gets content. Returns false when it is not nested.
    bool start(uint16_t id, uint32_t key)
    {
        const uint16_t f = flagsOf(id);
        if (inForeign()) {
            push(id, key);
            return true;
        }
        if (f & ElemIgnored)
            return false;
        if (id == ids().p && !entries_.empty() && entries_.back().breakBelow >= 0)
            return false;  // libtidy turns <p> into <br> in pre and dt
        closeImplied(id, f);
        if (f & ElemVoid)
            return false;
        if (f & ElemPhrase)
            reopenLeftOpen();
        else if (f & ElemClosesP)
            closePhrases();
        addImpliedParents(id);
        push(id, key);
        return true;
    }

    void end(uint16_t id, uint32_t key)
    {
        if (entries_.empty()) {
            dropLeftOpen(id, key);
            return;
        }
        const int32_t top = int32_t(entries_.size()) - 1;
        if (inForeign()) {
            // Inside svg and math an end tag closes the elements up to its own.
            const int32_t k = topmost(key);
            if (k >= entries_.back().foreignRoot)
                popTo(k, false);
            return;
        }
        const uint16_t f = flagsOf(id);
        if (f & ElemIgnored)
            return;
        const int32_t k = topmost(key);
        if (k < 0) {
            dropLeftOpen(id, key);
            return;
        }
        if (k == top) {
            popTo(k, false);
            return;
        }
        if ((f & ElemPhrase) && entries_.back().blockBelow < k) {
            // The end tag of an inline element with only inline elements inside it closes them
            // all; those inside stay on libtidy's inline stack.
            popTo(k + 1, true);
            popTo(k, false);
            return;
        }
        if (!(f & ElemBlockEnd) || entries_.back().fixedBelow > k)
            return;
        popTo(k + 1, true);
        popTo(k, false);
    }

private:
    struct Entry {
        uint32_t key;
        uint16_t flags;
        int64_t depth;          // levels up to this element, with the inline elements reopened in them
        int32_t fixedBelow;     // topmost entry at or below that an outer end tag leaves open, -1 when none
        int32_t foreignRoot;    // outermost svg or math at or below, -1 when none
        int32_t noRawBelow;     // an element at or below that turns raw text off, -1 when none
        int32_t blockBelow;     // topmost entry at or below that is not a phrase element, -1 when none
        int32_t breakBelow;     // pre or dt at or below (<p> is <br> there), -1 when none
    };

    // An inline element starting where inline elements were left open starts inside copies of
    // them, whatever is open already.
    void reopenLeftOpen()
    {
        if (reopened_.none() && reopenedFonts_ == 0)
            return;
        for (uint16_t id = 1; id <= ElementCount; ++id) {
            if (!reopened_.test(id))
                continue;
            reopened_.reset(id);
            if (positions(id).empty())
                --inlineNames_;
            push(id, id);
        }
        for (; reopenedFonts_ > 0; --reopenedFonts_)
            push(ids().font, ids().font);
    }

    // A block element closes the inline elements open around it; they come back inside it.
    void closePhrases()
    {
        if (!entries_.empty() && !inForeign())
            popTo(entries_.back().blockBelow + 1, true);
    }

    // The end tag of an inline element left open takes it off libtidy's inline stack.
    void dropLeftOpen(uint16_t id, uint32_t key)
    {
        if (flagsOf(id) & ElemFont) {
            if (reopenedFonts_ > 0)
                --reopenedFonts_;
        } else if (key < byId_.size() && reopened_.test(key)) {
            reopened_.reset(key);
            if (positions(key).empty())
                --inlineNames_;
        }
    }

    // libtidy's inline stack: inline elements open or left open, each name once, fonts each time.
    int64_t inlineStack() const
    {
        return inlineNames_ + int64_t(byId_[ids().font].size()) + reopenedFonts_;
    }

    void push(uint16_t id, uint32_t key)
    {
        const uint16_t f = flagsOf(id);
        const int32_t i = int32_t(entries_.size());
        const Entry* below = entries_.empty() ? nullptr : &entries_.back();
        // A block element gets the inline elements on libtidy's inline stack reopened inside it.
        const int64_t depth = (below ? below->depth : 0) + 1 + ((f & ElemPhrase) ? 0 : inlineStack());
        Entry e{key, f, depth, below ? below->fixedBelow : -1, below ? below->foreignRoot : -1,
                below ? below->noRawBelow : -1, below ? below->blockBelow : -1, below ? below->breakBelow : -1};
        if (!(f & (ElemPhrase | ElemOptional)))
            e.fixedBelow = i;
        if ((f & ElemForeign) && e.foreignRoot < 0)
            e.foreignRoot = i;
        if (f & ElemNoRaw)
            e.noRawBelow = i;
        if (!(f & ElemPhrase))
            e.blockBelow = i;
        if (f & ElemBreaks)
            e.breakBelow = i;
        if (stacked(e) && !(f & ElemFont) && positions(key).empty() && !reopened_.test(key))
            ++inlineNames_;
        entries_.push_back(e);
        positions(key).push_back(i);
    }

    static bool stacked(const Entry& e) { return (e.flags & ElemReopened) && e.foreignRoot < 0; }

    // Pops the entries from index k up. With `reopen`, inline elements among them stay on
    // libtidy's inline stack and come back in the next block.
    void popTo(int32_t k, bool reopen)
    {
        while (int32_t(entries_.size()) > k) {
            const Entry e = entries_.back();
            entries_.pop_back();
            positions(e.key).pop_back();
            if (!stacked(e))
                continue;
            if (e.flags & ElemFont) {
                if (reopen)
                    ++reopenedFonts_;
            } else if (reopen) {
                reopened_.set(e.key);
            } else if (positions(e.key).empty() && !reopened_.test(e.key)) {
                --inlineNames_;
            }
        }
    }

    int32_t topmost(uint32_t key)
    {
        const std::vector<int32_t>& p = positions(key);
        return p.empty() ? -1 : p.back();
    }

    std::vector<int32_t>& positions(uint32_t key)
    {
        if (key < byId_.size())
            return byId_[key];
        return byName_[key];
    }

    int32_t blockBelow(int32_t i) const { return i >= 0 ? entries_[size_t(i)].blockBelow : -1; }
    uint16_t idAt(int32_t i) const
    {
        if (i < 0)
            return 0;
        const uint32_t key = entries_[size_t(i)].key;
        return key < byId_.size() ? uint16_t(key) : 0;
    }
    uint16_t topId() const { return idAt(int32_t(entries_.size()) - 1); }

    // Whether libtidy surely has the element at index i open where the model has it: an
    // optional element in its own container (a paragraph in a flow container).
    bool placed(int32_t i) const
    {
        const Ids& n = ids();
        const uint16_t id = idAt(i), parent = idAt(i - 1);
        if (id == n.p)
            return i == 0 || (flagsOf(parent) & ElemFlow);
        if (id == n.li)
            return parent == n.ul || parent == n.ol || parent == n.dir || parent == n.menu;
        if (id == n.dt || id == n.dd)
            return parent == n.dl;
        if (id == n.td || id == n.th)
            return parent == n.tr;
        if (id == n.tr)
            return parent == n.table || parent == n.thead || parent == n.tbody || parent == n.tfoot;
        if (id == n.thead || id == n.tbody || id == n.tfoot)
            return parent == n.table;
        return false;
    }

    // Closes the element an opening `id` ends implicitly: libtidy's optional end tags.
    void closeImplied(uint16_t id, uint16_t f)
    {
        const Ids& n = ids();
        if (f & ElemClosesP)
            closeThrough({n.p}, {});
        if (id == n.li)
            closeThrough({n.li}, {n.p});
        else if (id == n.dt || id == n.dd)
            closeThrough({n.dt, n.dd}, {n.p});
        else if (id == n.td || id == n.th)
            closeThrough({n.td, n.th}, {n.p});
        else if (id == n.tr)
            closeThrough({n.tr}, {n.p, n.td, n.th});
        else if (id == n.thead || id == n.tbody || id == n.tfoot)
            closeThrough({n.thead, n.tbody, n.tfoot}, {n.p, n.td, n.th, n.tr});
        else if ((id == n.option || id == n.a) && topId() == id)
            popTo(int32_t(entries_.size()) - 1, false);
    }

    // Closes the topmost element of `targets` when only phrase elements and elements of
    // `passable` are open above it, each in its own container. A target alone on top is closed
    // wherever it is.
    void closeThrough(std::initializer_list<uint16_t> targets, std::initializer_list<uint16_t> passable)
    {
        const int32_t top = int32_t(entries_.size()) - 1;
        if (top >= 0 && std::find(targets.begin(), targets.end(), topId()) != targets.end()) {
            popTo(top, false);
            return;
        }
        int32_t j = blockBelow(top);
        for (int hops = 0; j >= 0 && hops < 4; ++hops) {
            const uint16_t at = idAt(j);
            const bool target = std::find(targets.begin(), targets.end(), at) != targets.end();
            if (!target && std::find(passable.begin(), passable.end(), at) == passable.end())
                return;
            if (!placed(j))
                return;
            if (target) {
                popTo(j + 1, true);
                popTo(j, false);
                return;
            }
            j = blockBelow(j - 1);
        }
    }

    // libtidy puts a cell outside a row into a row (and a table), a row or caption into a table,
    // a list item outside a list into a list, a definition term or description into a definition
    // list and a list directly in a list into a list item (or description).
    void addImpliedParents(uint16_t id)
    {
        const Ids& n = ids();
        const uint16_t top = topId();
        const bool inTable = top == n.table || top == n.thead || top == n.tbody || top == n.tfoot;
        const bool inList = top == n.ul || top == n.ol || top == n.dir || top == n.menu;
        if (id == n.td || id == n.th) {
            if (top == n.tr)
                return;
            if (!inTable)
                push(n.table, n.table);
            push(n.tr, n.tr);
        } else if (id == n.tr) {
            if (!inTable)
                push(n.table, n.table);
        } else if (id == n.li) {
            if (!inList)
                push(n.ul, n.ul);
        } else if (id == n.dt || id == n.dd) {
            if (top != n.dl)
                push(n.dl, n.dl);
        } else if (inList && (id == n.ul || id == n.ol || id == n.dir || id == n.menu || id == n.dl)) {
            push(n.li, n.li);
        } else if (top == n.dl && (id == n.dl || id == n.ul || id == n.ol)) {
            push(n.dd, n.dd);
        } else if (id == n.caption && top != n.table) {
            push(n.table, n.table);
        }
    }

    std::vector<Entry> entries_;
    std::vector<std::vector<int32_t>> byId_ = std::vector<std::vector<int32_t>>(ElementCount + 1);
    std::unordered_map<uint32_t, std::vector<int32_t>> byName_;
    std::bitset<ElementCount + 1> reopened_;  // inline elements left open, by id
    int64_t inlineNames_ = 0;                  // names of inline elements open or left open (not fonts)
    int64_t reopenedFonts_ = 0;
};

// ---- the markup as libtidy's lexer splits it ----

class Scanner {
public:
    Scanner(std::string_view s, int32_t limit) : s_(s), n_(s.size()), limit_(limit) {}

    size_t run()
    {
        size_t i = 0;
        while (i < n_) {
            const void* lt = std::memchr(s_.data() + i, '<', n_ - i);
            if (!lt)
                break;
            i = size_t(static_cast<const char*>(lt) - s_.data());
            if (i + 1 >= n_)
                break;
            const char c = s_[i + 1];
            if (c == '/') {
                if (i + 2 >= n_)
                    break;
                i = isAsciiAlpha(s_[i + 2]) ? endTag(i) : i + 3;  // "</" and the next character are text
            } else if (c == '!') {
                i = markupDeclaration(i);
            } else if (c == '?') {
                i = processingInstruction(i);
            } else if (c == '%') {
                i = past(i + 2, "%>");
            } else if (c == '#') {
                i = past(i + 2, "#>");
            } else if (isAsciiAlpha(c)) {
                i = startTag(i);
                if (found_ != std::string_view::npos)
                    return found_;
            } else {
                i += (c == '&' || c == '<') ? 1 : 2;  // text; so is the character after '<' unless it may start markup
            }
        }
        return std::string_view::npos;
    }

private:
    // Position after the first `terminator` at or after `from`; the end when there is none.
    size_t past(size_t from, std::string_view terminator) const
    {
        const size_t at = s_.find(terminator, from);
        return at == std::string_view::npos ? n_ : at + terminator.size();
    }

    size_t name(size_t from, std::string& out) const
    {
        out.clear();
        size_t j = from;
        while (j < n_ && isNameChar(s_[j])) {
            if (out.size() < 64)
                out.push_back(lowerAscii(s_[j]));
            ++j;
        }
        return j;
    }

    size_t endTag(size_t lt)
    {
        const size_t j = name(lt + 2, name_);
        const size_t gt = s_.find('>', j);
        if (gt == std::string_view::npos)
            return n_;  // libtidy drops an end tag the document ends in
        if (!ignoreEndTagsBefore(lt)) {
            const uint16_t id = elementId(name_);
            open_.end(id, OpenElements::keyOf(id, name_));
        }
        return gt + 1;
    }

    bool ignoreEndTagsBefore(size_t at) const { return at < uncertainUntil_; }

    // "<!": comments, the document type, marked sections and CDATA, anything else up to '>'.
    size_t markupDeclaration(size_t lt)
    {
        if (lt + 2 >= n_)
            return n_;
        const char c = s_[lt + 2];
        if (c == '-') {
            if (lt + 3 < n_ && s_[lt + 3] == '-')
                return past(lt + 4, "-->");
            return past(lt + 4, ">");  // "<!-" and one more character, then up to '>'
        }
        if (c == 'd' || c == 'D')
            return documentType(lt + 3);
        if (c == '[')
            return markedSection(lt + 3);
        return past(lt + 3, ">");
    }

    size_t documentType(size_t j) const
    {
        // Up to white space or '>', then the white space, then the declaration itself.
        while (j < n_ && s_[j] != '>' && !isHtmlSpace(s_[j]))
            ++j;
        while (j < n_ && isHtmlSpace(s_[j]))
            ++j;
        enum { Name, Between, Keyword, Subset, Quoted } state = Name;
        char quote = 0;
        for (; j < n_; ++j) {
            const char c = s_[j];
            switch (state) {
            case Name:
                if (isHtmlSpace(c) || c == '>' || c == '[') {
                    state = Between;
                    if (c == '>' || c == '[')
                        --j;
                }
                break;
            case Between:
                if (c == 'P' || c == 'p' || c == 'S' || c == 's') {
                    state = Keyword;
                } else if (c == '[') {
                    state = Subset;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                    state = Quoted;
                } else if (c == '>') {
                    return j + 1;
                }
                break;
            case Keyword:
                if (isHtmlSpace(c) || c == '>') {
                    state = Between;
                    if (c == '>')
                        --j;
                }
                break;
            case Subset:
                if (c == ']')
                    state = Between;
                break;
            case Quoted:
                if (c == quote)
                    state = Between;
                break;
            }
        }
        return n_;
    }

    // After "<![": "CDATA[" ... "]]>", else a section up to "]>" or "]-->".
    size_t markedSection(size_t j) const
    {
        if (s_.substr(j, 6) == "CDATA[")
            return past(j + 6, "]]>");
        for (; j < n_; ++j) {
            if (s_[j] != ']')
                continue;
            if (j + 1 < n_ && s_[j + 1] == '>')
                return j + 2;
            if (s_.substr(j + 1, 3) == "-->")
                return j + 4;
        }
        return n_;
    }

    // XHTML documents (by document type or namespace) make libtidy read processing instructions
    // up to "?>" rather than '>'.
    bool maybeXhtml()
    {
        if (maybeXhtml_ < 0) {
            maybeXhtml_ = 0;
            for (size_t at = 0; at + 5 <= n_ && !maybeXhtml_; ++at) {
                size_t k = 0;
                while (k < 5 && lowerAscii(s_[at + k]) == "xhtml"[k])
                    ++k;
                maybeXhtml_ = k == 5;
            }
        }
        return maybeXhtml_ == 1;
    }

    // "<?": PHP up to "?>", an XML declaration, else an instruction up to '>' (up to "?>" in an
    // XHTML document: end tags in between count for nothing then).
    size_t processingInstruction(size_t lt)
    {
        const size_t from = lt + 2;
        if (s_.substr(from, 3) == "php")
            return past(from + 3, "?>");
        if (s_.substr(from, 3) == "xml" && from + 3 < n_ && isHtmlSpace(s_[from + 3])) {
            bool empty = false, src = false;
            return attributes(from + 4, empty, src);
        }
        const size_t gt = s_.find('>', from);
        if (gt == std::string_view::npos)
            return n_;
        if ((gt == from || s_[gt - 1] != '?') && maybeXhtml()) {
            const size_t close = s_.find("?>", gt);
            uncertainUntil_ = std::max(uncertainUntil_, close == std::string_view::npos ? n_ : close + 2);
        }
        return gt + 1;
    }

    // From just after the tag name: libtidy's attribute reader. Returns the position after the
    // tag; `empty` for "/>", `src` when a src attribute was read.
    size_t attributes(size_t j, bool& empty, bool& src) const
    {
        std::string attr;
        for (;;) {
            // White space, stray '=' and quotes before a name; the tag's end.
            char c = 0;
            for (;;) {
                if (j >= n_)
                    return n_;
                c = s_[j++];
                if (c == '/') {
                    if (j < n_ && s_[j] == '>') {
                        empty = true;
                        return j + 1;
                    }
                    break;
                }
                if (c == '>')
                    return j;
                if (c == '<') {
                    if (j < n_ && s_[j] == '%') {
                        j = past(j + 1, "%>");
                        continue;
                    }
                    if (j < n_ && s_[j] == '?') {
                        j = past(j + 1, "?>");
                        continue;
                    }
                    return j - 1;  // the tag ends; '<' starts the next token
                }
                if (c == '=' || c == '"' || c == '\'' || isHtmlSpace(c))
                    continue;
                break;
            }
            // The name: up to '=', '>', '<', white space, or a quote after '-'.
            attr.clear();
            char last = c;
            for (;;) {
                if (c == '=' || c == '>' || c == '<') {
                    --j;
                    break;
                }
                if (last == '-' && (c == '"' || c == '\'')) {
                    --j;
                    attr.pop_back();
                    break;
                }
                if (isHtmlSpace(c))
                    break;
                if (attr.size() < 16)
                    attr.push_back(lowerAscii(c));
                last = c;
                if (j >= n_)
                    break;
                c = s_[j++];
            }
            if (attr.empty())
                return j;  // no name: the tag ends here
            if (attr == "src")
                src = true;
            j = value(j, attr, empty);
            if (j >= n_)
                return n_;
            if (s_[j] == '<')
                return j;  // an unquoted value ran into '<': the tag ends before it
        }
    }

    // An attribute's value, if any, from just after its name. Returns the position after it.
    size_t value(size_t j, std::string_view attr, bool& empty) const
    {
        while (j < n_ && isHtmlSpace(s_[j]))
            ++j;
        if (j >= n_ || (s_[j] != '=' && s_[j] != '"' && s_[j] != '\''))
            return j;
        ++j;
        while (j < n_ && isHtmlSpace(s_[j]))
            ++j;
        if (j >= n_)
            return n_;
        char delim = 0;
        if (s_[j] == '"' || s_[j] == '\'') {
            delim = s_[j++];
        } else if (s_[j] == '<') {
            return serverValue(j + 1);
        }
        if (delim) {
            const size_t close = s_.find(delim, j);
            return close == std::string_view::npos ? n_ : close + 1;
        }
        while (j < n_) {
            const char c = s_[j];
            if (c == '>' || c == '<' || isHtmlSpace(c))
                return j;
            ++j;
            if ((c == '"' || c == '\'') && j < n_ && s_[j] == '>')
                return j;
            if (c == '/' && j < n_ && s_[j] == '>' && !isUrlAttribute(attr)) {
                empty = true;
                return j;
            }
        }
        return n_;
    }

    // A value starting with '<' (server code such as <%= ... %>), from after the '<'.
    size_t serverValue(size_t j) const
    {
        if (j >= n_)
            return n_;
        const char first = s_[j++];
        const bool rule = first == '%' || first == '?' || first == '@';
        while (j < n_) {
            const char c = s_[j++];
            if (c == '>')
                return rule ? j : j - 1;
            if (!rule && isHtmlSpace(c))
                return j;
            if (c == '"' || c == '\'') {
                while (j < n_ && s_[j] != c) {
                    if (s_[j] == '>')
                        return j;
                    ++j;
                }
                if (j >= n_)
                    return n_;
                ++j;
            }
        }
        return n_;
    }

    size_t startTag(size_t lt)
    {
        size_t j = name(lt + 1, name_);
        bool empty = false, src = false;
        if (j < n_ && s_[j] == '>') {
            ++j;
        } else if (j < n_) {
            if (s_[j] != '/')
                ++j;  // libtidy drops the character that ended the name
            j = attributes(j, empty, src);
        }
        const uint16_t id = elementId(name_);
        const bool rawAllowed = open_.rawAllowed() && !open_.inForeign();
        const bool mayLoseText = open_.mayReopenFirst();
        if (empty)
            return j;  // "<x/>": an empty element
        if (!open_.start(id, OpenElements::keyOf(id, name_)))
            return j;
        if (open_.depth() > limit_) {
            found_ = lt;
            return n_;
        }
        if ((flagsOf(id) & ElemRaw) && rawAllowed) {
            const size_t end = rawText(j, name_, src && id == ids().script);
            if (!mayLoseText)
                return end;
            // libtidy may hand the element the inline elements it reopens instead of its text, and
            // read the text as markup: read on as markup, with end tags up to where the text would
            // end counting for nothing.
            uncertainUntil_ = std::max(uncertainUntil_, end);
        }
        return j;
    }

    // Script and style content up to the end tag that closes it, as libtidy reads it.
    size_t rawText(size_t j, std::string_view container, bool hasSrc) const
    {
        bool blank = true;
        while (j < n_) {
            const char c = s_[j++];
            if (c != '<') {
                if (blank && !isHtmlSpace(c))
                    blank = false;
                continue;
            }
            if (j >= n_)
                break;
            const char d = s_[j];
            if (isAsciiAlpha(d)) {
                if (hasSrc && blank)
                    return j - 1;  // <script src=...> followed by markup ends at once
                while (j < n_ && isAsciiAlpha(s_[j]))
                    ++j;
                ++j;  // the character after the name is read with it
            } else if (d == '/') {
                if (j + 1 >= n_ || !isAsciiAlpha(s_[j + 1])) {
                    ++j;
                    continue;
                }
                const size_t start = j + 1;
                size_t k = start;
                while (k < n_ && isAsciiAlpha(s_[k]))
                    ++k;
                bool matches = k - start >= container.size();
                for (size_t m = 0; matches && m < container.size(); ++m)
                    matches = lowerAscii(s_[start + m]) == container[m];
                if (matches || blank)
                    return j - 1;  // the end tag is read as markup again
                j = k + 1;
            } else if (d == '\\') {
                ++j;
                if (j < n_ && s_[j] == '/')
                    ++j;
            }
        }
        return n_;
    }

    std::string_view s_;
    size_t n_;
    int32_t limit_;
    OpenElements open_;
    std::string name_;
    size_t found_ = std::string_view::npos;
    size_t uncertainUntil_ = 0;
    int maybeXhtml_ = -1;  // not looked for yet
};

}  // namespace

size_t nestingBeyond(std::string_view html, int32_t limit)
{
    return Scanner(html, limit).run();
}

}  // namespace qxe
