// The XML writer: turns a KyNodeClass tree into lines of a FileStore, which is then saved in a
// code page (through a temporary file renamed over the target) or appended to a string; the
// annotated outline form with source line numbers; and the XPath-like path of an element.
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "FileStore.h"
#include "KyCharRef.h"
#include "KyNodeClass.h"
#include "KyNodeRecords.h"
#include "KyWide.h"

namespace {

constexpr const char16_t* DeclarationPlain = u"<?xml version=\"1.0\"?>";
constexpr const char16_t* DeclarationUtf8 = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Line flags of FileStore::addLine_DeletesPointer.
constexpr unsigned int LineOpen = 0x1;
constexpr unsigned int LineSpaceBefore = 0x10;
constexpr unsigned int LineNew = 0x20;

void addLine(FileStore& out, const KyStuff::StringBase& text, unsigned int lineFlags)
{
    StrStore* line = new StrStore(text);
    out.addLine_DeletesPointer(line, lineFlags);
}

void addLine(FileStore& out, const char16_t* text, unsigned int lineFlags)
{
    StrStore* line = new StrStore(text);
    out.addLine_DeletesPointer(line, lineFlags);
}

// What XML 1.0 allows in a document: of the controls only tab, LF and CR, which are the only ones
// a character reference may stand for too; no U+FFFE, U+FFFF or lone surrogate.
bool isXmlControl(char16_t c)
{
    return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
}

// Appends text[0, n) with what XML does not allow left out, a lone surrogate (which has no UTF-8
// form) as U+FFFD, and, with references, tab, LF and CR as character references so that a read
// gives them back (it turns a raw line break in a value into a space).
void appendXmlChars(StrStore& out, const char16_t* text, size_t n, bool references)
{
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (KyWide::isHighSurrogate(c) && i + 1 < n && KyWide::isLowSurrogate(text[i + 1])) {
            out << c << text[++i];
        } else if (KyWide::isHighSurrogate(c) || KyWide::isLowSurrogate(c)) {
            out << u'\uFFFD';
        } else if (isXmlControl(c) || c == 0xFFFE || c == 0xFFFF) {
            continue;
        } else if (references && c == u'\r') {
            out << u"&#13;";
        } else if (references && c == u'\n') {
            out << u"&#10;";
        } else if (references && c == u'\t') {
            out << u"&#9;";
        } else {
            out << c;
        }
    }
}

// True when text needs appendXmlChars: it holds a control, a surrogate, U+FFFE or U+FFFF.
bool needsXmlChars(const KyStuff::StringBase& text, bool references)
{
    for (size_t i = 0; i < text.length; ++i) {
        const char16_t c = text.buffer[i];
        if (c < 0x20 ? (references || isXmlControl(c)) : (c >= 0xD800 && (c <= 0xDFFF || c >= 0xFFFE))) return true;
    }
    return false;
}

void keepXmlChars(StrStore& text, bool references)
{
    if (!needsXmlChars(text, references)) return;
    StrStore kept(0, text.length + 16);
    appendXmlChars(kept, text.buffer, text.length, references);
    text = std::move(kept);
}

// Text content: '&', '<' and '>' escaped.
void escapeText(StrStore& out, const KyStuff::StringBase& text)
{
    KyStuff::replaceHTMLSpecialCharsEx(out, text, nullptr, KyStuff::EscapeNoQuotes);
    keepXmlChars(out, false);
}

// An attribute value: '&', '<' and '"' escaped, and CR, LF and TAB as character references.
void escapeAttributeValue(StrStore& out, const KyStuff::StringBase& value)
{
    KyStuff::replaceHTMLSpecialCharsEx(out, value, nullptr, KyStuff::EscapeNoAngles | KyStuff::EscapeLessThan);
    keepXmlChars(out, true);
}

// The body of a comment or CDATA section as XML allows it: a comment holds no "--" and does not
// end with "-"; a CDATA section holds no "]]>" (it is split into two sections there).
void appendMarkedText(StrStore& out, const KyStuff::StringBase& text, bool comment, bool last)
{
    StrStore kept(text);
    keepXmlChars(kept, false);
    for (size_t i = 0; i < kept.length; ++i) {
        const char16_t c = kept.buffer[i];
        out << c;
        if (comment && c == u'-' && (i + 1 < kept.length ? kept.buffer[i + 1] == u'-' : last)) out << u' ';
        if (!comment && c == u']' && i + 2 < kept.length && kept.buffer[i + 1] == u']' && kept.buffer[i + 2] == u'>') {
            out << u"]]]><![CDATA[>";
            i += 2;
        }
    }
}

// The names of an element's attributes met so far: XML allows each once, so a name read twice (the
// reader takes what it finds) is written once, with the first value, the one lookups give.
class AttributeNames {
public:
    // True the first time a name is offered.
    bool first(const StrStore& name)
    {
        const std::u16string_view text(name.c_str(), name.length);
        if (many.empty()) {
            for (const std::u16string_view seen : few)
                if (seen == text) return false;
            if (few.size() < FewNames) {
                few.push_back(text);
                return true;
            }
            many.insert(few.begin(), few.end());
        }
        return many.insert(text).second;
    }

private:
    static constexpr size_t FewNames = 16;
    std::vector<std::u16string_view> few;
    std::unordered_set<std::u16string_view> many;
};

bool lastLineOpen(const FileStore& store)
{
    return store.lineState.count > FileStore::StateLastLineOpen && store.lineState[FileStore::StateLastLineOpen] == 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Whole trees

int KyNodeClass::printNodeTreeCodePage(const KyStuff::StringBase& path, int codePage, int bom, int level,
                                       unsigned int printFlags) const
{
    FileStore store;
    StrStore declaration;
    KyNodeprintNodeTreeArgs args;
    args.output = &store;
    args.level = level;
    args.flags = printFlags;
    if (printFlags & 3) {
        declaration.setString(getString(codePage == 65001 ? 2 : 1));
        args.declaration = &declaration;
        args.flags = (printFlags & ~3u) | 2;
    }
    printNodeTree(args);
    // FileStore writes a temporary file and renames it over the target only once it is complete.
    return store.writeFileEx(path, codePage, bom, nullptr, 0) == 0 ? 0 : -100;
}

void KyNodeClass::printNodeTree(FileStore* out, int level, unsigned int printFlags) const
{
    KyNodeprintNodeTreeArgs args;
    args.output = out;
    args.level = level;
    args.flags = printFlags;
    printNodeTree(args);
}

void KyNodeClass::printNodeTree(KyNodeprintNodeTreeArgs& args) const
{
    if (!args.output) return;
    FileStore& out = *args.output;

    if (args.flags & 1) {
        addLine(out, DeclarationUtf8, 0);
        args.flags &= ~1u;
    } else if ((args.flags & 2) && args.declaration) {
        addLine(out, *args.declaration, 0);
        args.flags &= ~2u;
    }

    printNode(args);

    const int32_t level = args.level;
    if (children) {
        for (size_t i = 0; i < children->inarray; ++i) {
            const KyNodeClass* child = children->at_Fast(i);
            if (!child) continue;
            if (flags & FlagKeepFormatting)
                args.level = -1;
            else if (isElement && level >= 0)
                args.level = level + 1;
            else
                args.level = level;
            child->printNodeTree(args);
        }
    }
    args.level = level;

    const KyNodeAttributeStore2* tag = tagRecord(this);
    if (!tag || tag->name.length == 0) return;
    const bool hasChildren = childCount(this) > 0;
    if (!hasChildren && !(flags & (FlagClosedWithoutEndTag | FlagEndTagPresent))) return;

    if (level >= 0 && !(flags & FlagKeepFormatting)) {
        bool onlyText = true;
        for (size_t i = 0; i < childCount(this) && onlyText; ++i) {
            const KyNodeClass* child = children->at_Fast(i);
            if (child && child->kind != KyNodeText) onlyText = false;
        }
        if (!onlyText) {
            if (args.flags & 0x10) {
                addLine(out, u" ", LineOpen);
            } else if (level > 0) {
                getIndent(args);
                addLine(out, args.indent, LineOpen);
            } else {
                addLine(out, u"", 0);
            }
        }
    }

    StrStore endTag(0, tag->name.length + 4);
    endTag << u"</" << tag->name << u">";
    unsigned int lineFlags = LineOpen;
    if (args.flags & 4) {
        lineFlags = LineOpen | LineSpaceBefore;
        if (flags & FlagEndTagPresent) {
            const SpecificLocation* where = payload.tag->endTagLocation;
            if (where && where->line != 0) {
                printNode_StoreLoc(args, 1);
                if (args.flags & 8)
                    endTag << u" (" << KyWide::format(u"%u", static_cast<unsigned int>(where->line)).c_str() << u")";
            }
        } else if (args.flags & 0x20) {
            endTag << u" (i)";
        }
    }
    addLine(out, endTag, lineFlags);
}

// ---------------------------------------------------------------------------------------------
// One node

void KyNodeClass::printNode(KyNodeprintNodeTreeArgs& args) const
{
    if (!args.output) return;
    FileStore& out = *args.output;
    const bool outline = (args.flags & 4) != 0;

    if (kind == KyNodeElement) {
        const KyNodeAttributeStore2* tag = tagRecord(this);
        StrStore text;
        text << u"<";
        if (tag) text << tag->name;
        if (!outline && payload.tag && payload.tag->attributes) {
            const auto* attributes = payload.tag->attributes;
            StrStore value;
            AttributeNames names;
            for (size_t i = 1; i < attributes->inarray; ++i) {
                const KyNodeAttributeStore2* record = attributes->at_Fast(i);
                if (!record || !names.first(record->name)) continue;
                text << u" " << record->name;
                if (record->flags & KyNodeAttributeStore2::FlagNameOnly) continue;
                getPrintString(value, 3, static_cast<long long>(i), PrintQuoted);
                text << u"=" << value;
            }
        }
        if (childCount(this) == 0 && !(flags & (FlagClosedWithoutEndTag | FlagEndTagPresent))) text << u" /";
        text << u">";

        unsigned int lineFlags = LineOpen;
        if (args.level >= 0 && out.getLineCount() > 0) {
            if (args.level > 0) {
                getIndent(args);
                addLine(out, args.indent, LineOpen);
            } else {
                // A new open line first, so that a location stored below lands on it.
                addLine(out, u"", LineNew | LineOpen);
            }
        }
        if (outline) {
            lineFlags |= LineSpaceBefore;
            if (flags & FlagImplied) {
                if (args.flags & 0x20) text << u" (i)";
            } else if (tag && tag->location.line > 0) {
                printNode_StoreLoc(args, 0);
                if (args.flags & 8)
                    text << u" (" << KyWide::format(u"%I64u", static_cast<unsigned long long>(tag->location.line)).c_str()
                         << u")";
            }
        }
        addLine(out, text, lineFlags);
        return;
    }

    if (outline) return;
    const bool comment = (flags & FlagComment) != 0;
    const bool cdata = !comment && (flags & FlagCData) != 0;
    const char16_t* open = nullptr;
    const char16_t* close = nullptr;
    if (comment) {
        const bool declaration = (flags & FlagDeclaration) != 0;
        open = declaration ? u"<" : u"<!--";
        close = declaration ? u">" : u"-->";
    } else if (cdata) {
        const bool bracketed = (flags & FlagBracketed) != 0;
        open = bracketed ? u"<" : u"<![CDATA[";
        close = bracketed ? u">" : u"]]>";
    }

    // The "<" text ">" forms are the HTML reader's, written as they are.
    const bool marked = (comment && !(flags & FlagDeclaration)) || (cdata && !(flags & FlagBracketed));
    if (kind == KyNodeText) {
        if (!payload.text) return;
        StrStore text;
        if (marked) {
            text << open;
            appendMarkedText(text, *payload.text, comment, true);
            text << close;
        } else if (open) {
            text << open << *payload.text << close;
        } else {
            escapeText(text, *payload.text);
        }
        addLine(out, text, LineOpen);
        return;
    }

    if (kind == KyNodeMultiLineText) {
        const FileStore* store = payload.fileStore;
        if (!store) return;
        const size_t count = store->lines.size();
        StrStore text;
        for (size_t i = 0; i < count; ++i) {
            const StrStore* line = store->lines.at(i);
            text.reset();
            if (open && i == 0) text << open;
            if (marked) {
                if (line) appendMarkedText(text, *line, comment, i + 1 == count);
            } else if (open) {
                if (line) text << *line;
            } else if (line) {
                StrStore escaped;
                escapeText(escaped, *line);
                text << escaped;
            }
            if (open && i + 1 == count) text << close;
            const bool last = i + 1 == count;
            addLine(out, text, last && lastLineOpen(*store) ? LineOpen : 0);
        }
    }
}

void KyNodeClass::printNode_StoreLoc(KyNodeprintNodeTreeArgs& args, unsigned int which) const
{
    if (!args.locations || !args.output) return;
    const unsigned long long lineIndex = args.output->getNextAddLineIndex();
    if (args.locations->at(lineIndex)) return;
    auto where = std::make_unique<SpecificLocation>();
    if (which == 1) {
        if (kind != KyNodeElement || !payload.tag || !payload.tag->endTagLocation) return;
        *where = *payload.tag->endTagLocation;
    } else {
        getLocation(*where);
    }
    if (where->line < 0) return;
    if (args.locations->setPointerNew(where.get(), static_cast<size_t>(lineIndex), true, 0)) where.release();
}

void KyNodeClass::getIndent(KyNodeprintNodeTreeArgs& args) const
{
    KyStuff::String& indent = args.indent;
    indent.setString(u"\n");
    if (args.level <= 0) return;
    if (args.flags & 4) {
        for (int32_t i = 0; i < args.level; ++i)
            indent.append(u"| ", 2);
    } else {
        indent.appendChars(u' ', args.level);
    }
}

// ---------------------------------------------------------------------------------------------
// Printable items, declarations and text forms

int KyNodeClass::getPrintString(StrStore& out, int what, long long slot, unsigned int printFlags) const
{
    out.reset();
    int result = 0;
    const PointerArrayManagerT<KyNodeAttributeStore2>* attributes =
        (isElement && kind == KyNodeElement && payload.tag) ? payload.tag->attributes : nullptr;
    if (what == 1) {
        if (const KyNodeAttributeStore2* tag = tagRecord(this)) out = tag->name;
    } else if ((what == 2 || what == 3) && attributes) {
        const KyNodeAttributeStore2* record =
            slot >= 0 && static_cast<unsigned long long>(slot) < attributes->allocated
                ? attributes->at_Fast(static_cast<size_t>(slot))
                : nullptr;
        if (!record) {
            result = -2;
        } else if (what == 2) {
            out = record->name;
        } else if (const StrStore* value = record->getPlainValue()) {
            escapeAttributeValue(out, *value);
        }
    }
    if (printFlags & 1) {
        StrStore quoted(0, out.length + 3);
        quoted << u"\"" << out << u"\"";
        out = std::move(quoted);
    }
    return result;
}

const char16_t* KyNodeClass::getString(int which)
{
    switch (which) {
    case 1: return DeclarationPlain;
    case 2: return DeclarationUtf8;
    default: return nullptr;
    }
}

StrStore& operator<<(StrStore& out, const KyNodeClass* node)
{
    if (!node) return out << u"(nullptr)";
    return out << *node;
}

StrStore& operator<<(StrStore& out, const KyNodeClass& node)
{
    FileStore store;
    node.printNodeTree(&store, 2, 0);
    return out << store;
}

// ---------------------------------------------------------------------------------------------
// Node paths

namespace {

// Counts the elements named name (exactly) among holder's children, looking through implied
// elements as if their children stood in their place, up to and including target. True once the
// target was reached.
bool countSameNamed(const KyNodeClass* holder, const KyNodeClass* target, const KyStuff::StringBase& name,
                    unsigned long long& count)
{
    for (size_t i = 0; i < childCount(holder); ++i) {
        const KyNodeClass* child = holder->children->at_Fast(i);
        const KyNodeAttributeStore2* tag = tagRecord(child);
        if (!tag) continue;
        if (child != target && (child->flags & KyNodeClass::FlagImplied)) {
            if (countSameNamed(child, target, name, count)) return true;
            continue;
        }
        if (tag->name.length == name.length && KyWide::cmp(tag->name.c_str(), name.c_str()) == 0) ++count;
        if (child == target) return true;
    }
    return false;
}

}  // namespace

void KyNodeClass::getPath(StrStore& out, unsigned int pathFlags) const
{
    out.reset();
    const KyNodeAttributeStore2* tag = tagRecord(this);
    if (!tag) return;

    const KyNodeClass* reference = parent;
    while (reference && (reference->flags & FlagImplied)) reference = reference->parent;
    if (!reference) {
        out.setString(u"/");
        return;
    }

    if (!(pathFlags & 1)) {
        const KyNodeAttributeStore2* id = getAttributeCase(u"id", LookupSkipTagName);
        const StrStore* value = id ? id->getPlainValue() : nullptr;
        if (value) {
            const bool single = value->containsChar(u'\'');
            const bool dual = value->containsChar(u'"');
            if (!(single && dual)) {
                const char16_t* quote = single ? u"\"" : u"'";
                out << u"//" << tag->name << u"[@id=" << quote << *value << quote << u"]";
                return;
            }
        }
    }

    StrStore above;
    reference->getPath(above, pathFlags);
    if (!(above.length == 1 && above.buffer[0] == u'/')) out << above;
    unsigned long long position = 0;
    countSameNamed(reference, this, tag->name, position);
    out << u"/" << tag->name << u"[" << position << u"]";
}
