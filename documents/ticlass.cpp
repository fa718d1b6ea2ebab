// Inserter items: reading a configuration file, completing items, captions and hints.
#include "ticlass.h"

#include <string>

#include "ErrorStore2.h"
#include "KyErrorNumbers.h"
#include "KyNodeClass.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "qxeapi.h"

// Turns the elements of a configuration file into inserter items and completes their texts.
// Loading reads the file into a node tree, makes an item from the attributes of each matching
// element, and finishes it with finalize before the array takes it. Hints are left for later:
// finalize_Hint works on first demand, because its macros may need an engine that is not there
// yet. The bits in state carry what has been done from one step to the next. Captions and hints
// are put together from the finished item, so they rely on finalize having run.
std::function<const char16_t*(int32_t id, const char16_t* name)> ticlass::hintSource;

namespace {

constexpr const char16_t* RootName = u"qxetaginserterconfiguration";

// Text nodes and elements without a tag record answer false, as does a null node, so callers can
// pass list entries unchecked.
bool isElementNamed(const KyNodeClass* node, const char16_t* name)
{
    return node && node->isElement && node->payload.tag && node->payload.tag->tagName
           && KyWide::cmp(node->payload.tag->tagName->name.c_str(), name) == 0;
}

std::unique_ptr<StrStore> copyOf(const StrStore& value)
{
    return std::make_unique<StrStore>(value);
}

bool contains(const StrStore* text, char16_t c)
{
    if (!text) return false;
    for (size_t i = 0; i < text->getLength(); ++i)
        if (text->c_str()[i] == c) return true;
    return false;
}

// The engine's answer to a hint query; null without one.
const char16_t* askEngine(int32_t id, const char16_t* name)
{
    // A set hintSource replaces the engine entirely: when it answers null, the engine is not asked
    // as a second choice.
    if (ticlass::hintSource) return ticlass::hintSource(id, name);
    if (!QXEIsBound() || !QXEGetString5W) return nullptr;
    return QXEGetString5W(id, name);
}

bool engineAnswers()
{
    return static_cast<bool>(ticlass::hintSource) || QXEIsBound();
}

bool isEmptyText(const char16_t* text)
{
    return !text || !*text;
}

}  // namespace

// ---- loading ----

int ticlass::loadArray(PointerArrayManagerT<ticlass>*& array, const StrStore& file, ErrorStore2* errors)
{
    if (errors) errors->reset();
    KyNodeClass tree;
    if (tree.loadNodeTree(file.c_str(), KyNodeClass::ReadSkipDeclaration | KyNodeClass::ReadAllAsChildren) < 0) {
        if (errors) {
            // The reader's own error is preferred; the general text is added when the reader
            // recorded none, so a failed load does not leave the record empty.
            if (tree.errors) *errors << *tree.errors;
            if (!errors->hasError()) errors->add(KyErr::TextOnly, u"the file cannot be read");
        }
        return -2;
    }
    if (!array) array = new PointerArrayManagerT<ticlass>(true);
    // Clearing waits until the file has been read: after -2 the items of an earlier load are still
    // there, while after -3 the array is empty.
    array->clear();
    const KyNodeClass* root = nullptr;
    // The first matching top-level node wins; a second root of the same name is not looked at.
    for (size_t i = 0; tree.children && i < tree.children->size(); ++i) {
        const KyNodeClass* node = tree.children->at(i);
        if (isElementNamed(node, RootName)) {
            root = node;
            break;
        }
    }
    if (!root) {
        if (errors) errors->add(KyErr::InserterNoRoot, (StrStore(u"can't find \"") << RootName << u"\" tag").c_str());
        return -3;
    }
    for (size_t i = 0; root->children && i < root->children->size(); ++i) {
        const KyNodeClass* child = root->children->at(i);
        if (isElementNamed(child, u"tag")) loadArray_ProcessTag(*array, *child);
    }
    return 0;
}

// Made on first use, so an item without the rarer attributes carries no extra record and the
// accessors answer null or 0 for it.
ticlass::tiextraclass& ticlass::extraRecord()
{
    if (!extra) extra = std::make_unique<tiextraclass>();
    return *extra;
}

// An element without attributes still yields an item, with an empty caption and image 0. The array
// receives the item after finalize, so it does not hold half-read ones.
void ticlass::loadArray_ProcessTag(PointerArrayManagerT<ticlass>& array, const KyNodeClass& tag)
{
    auto item = std::make_unique<ticlass>();
    bool imageGiven = false;
    const auto* attributes = tag.payload.tag ? tag.payload.tag->attributes : nullptr;
    // Slot 0 holds the tag name; later attributes of a name overwrite earlier ones.
    for (size_t i = 1; attributes && i < attributes->size(); ++i) {
        const KyNodeAttributeStore2* attribute = attributes->at(i);
        if (!attribute) continue;
        const StrStore* value = attribute->getPlainValue();
        if (!value) continue;
        const char16_t* name = attribute->name.c_str();
        auto is = [name](const char16_t* wanted) { return KyWide::cmp(name, wanted) == 0; };
        // Reading is decimal and stops at the first non-digit: flags="0x10" gives 0, so that flag
        // has to be written as 16.
        const int32_t number = KyWide::toLong(value->c_str());
        const bool empty = value->getLength() == 0;
        if (is(u"menu")) {
            item->menu = copyOf(*value);
        } else if (is(u"submenu")) {
            item->submenu = copyOf(*value);
        } else if (is(u"caption")) {
            item->caption = copyOf(*value);
        } else if (is(u"hint")) {
            item->hint = copyOf(*value);
        } else if (is(u"inserttext")) {
            item->insertText = copyOf(*value);
        } else if (is(u"inserttext2")) {
            item->extraRecord().insertText2 = copyOf(*value);
        } else if (is(u"shiftprependtext")) {
            // Empty must become null here, since getFullCaption and getFullHint test the pointer
            // alone and would otherwise show the bullet and the Shift note for an empty text.
            item->shiftPrependText = empty ? nullptr : copyOf(*value);
        } else if (is(u"prependeachline")) {
            item->extraRecord().prependEachLine = empty ? StrStore() : *value;
        } else if (is(u"appendeachline")) {
            item->extraRecord().appendEachLine = empty ? StrStore() : *value;
        } else if (is(u"shellexecute")) {
            item->extraRecord().shellExecute = copyOf(*value);
        } else if (is(u"shellparams")) {
            item->extraRecord().shellParams = copyOf(*value);
        } else if (is(u"shellflags")) {
            item->extraRecord().shellFlags = static_cast<uint32_t>(number);
        } else if (is(u"command")) {
            item->command = number;
        } else if (is(u"flags")) {
            item->flags = static_cast<uint32_t>(number);
            // With flags="16" the item ends up with 18, so later code can test FlagAsIs alone.
            if (item->flags & FlagAsIsAlias) item->flags |= FlagAsIs;
        } else if (is(u"image")) {
            item->image = number;
            imageGiven = true;
        }
    }
    // Decided after the loop because "command" may stand after "image" or without it. An explicit
    // image="0" counts as given and is kept.
    if (!imageGiven) item->image = item->command == CommandReload ? ImageReload : 0;
    item->finalize();
    array.add(item.release());
}

// One pass from left to right, so a resolved character is not read again: backslash, backslash, r
// becomes a backslash and an r, not a carriage return.
void ticlass::finalize_Aux_Fast(StrStore& text)
{
    std::u16string out;
    const char16_t* p = text.c_str();
    const size_t n = text.getLength();
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != u'\\') {
            out += p[i];
            continue;
        }
        if (i + 1 >= n) {
            // A trailing backslash stays one backslash.
            out += u'\\';
            break;
        }
        // Advancing here consumes the escaped character; otherwise the second backslash of a pair
        // would start an escape of its own.
        const char16_t next = p[++i];
        switch (next) {
        case u'r': out += u'\r'; break;
        case u't': out += u'\t'; break;
        case u'b': out += u'\b'; break;
        case u'\\': out += u'\\'; break;
        // An unknown escape keeps its backslash, so \d stays \d.
        default:
            out += u'\\';
            out += next;
            break;
        }
    }
    text = StrStore(out);
}

// Meant to run once per item, after its attributes are read. A second run would unescape again:
// \\r becomes \r in the first run and would become a carriage return in the second.
void ticlass::finalize()
{
    if (!caption) caption = std::make_unique<StrStore>();
    auto unescape = [](StrStore* text) {
        if (text && contains(text, u'\\')) finalize_Aux_Fast(*text);
    };
    unescape(insertText.get());
    if (extra) {
        unescape(&extra->appendEachLine);
        unescape(&extra->prependEachLine);
        unescape(extra->insertText2.get());
        // The second text wins over "inserttext" wherever the two stand in the element, even when
        // it is empty. The state bit is the remaining trace of where the text came from.
        if (extra->insertText2) {
            insertText = std::move(extra->insertText2);
            state |= StateFromInsertText2;
        }
    }
    if (flags & FlagSeparator) {
        *caption = StrStore(u"-");
        return;
    }
    // Uses the unescaped text, so real tabs, carriage returns and backspaces are dropped. The
    // caret mark stays: <b>|</b> is captioned <b>|</b>, and finalize_Hint leaves the mark out of
    // the hint.
    if (caption->getLength() == 0) {
        const StrStore* from = insertText ? insertText.get() : shellExecute();
        if (!from) return;
        std::u16string text;
        for (size_t i = 0; i < from->getLength(); ++i) {
            const char16_t c = from->c_str()[i];
            if (c != u'\t' && c != u'\r' && c != u'\b') text += c;
        }
        *caption = StrStore(text);
    }
}

// The lengths matter because the extra record may exist merely for a shell attribute.
bool ticlass::hasEachLineTexts() const
{
    return extra && (extra->prependEachLine.getLength() != 0 || extra->appendEachLine.getLength() != 0);
}

// ---- captions and hints ----

StrStore& ticlass::getFullCaption(StrStore& out) const
{
    // Earlier content of out is dropped, so a caller can reuse one buffer for several items.
    out = StrStore();
    if (shiftPrependText) out << u"\u2022 ";
    if (caption) out << *caption;
    return out;
}

// Can be called repeatedly: once StateHintDone is set it returns at once. Separators get no hint.
void ticlass::finalize_Hint()
{
    if ((state & StateHintDone) || isSeparator()) return;
    if (!hint || hint->getLength() == 0) {
        std::u16string text;
        if (caption)
            for (size_t i = 0; i < caption->getLength(); ++i)
                if (caption->c_str()[i] != u'|') text += caption->c_str()[i];
        hint = std::make_unique<StrStore>(text);
        state |= StateHintDone;
        return;
    }
    if (!contains(hint.get(), u'%')) {
        state |= StateHintDone;
        return;
    }
    // The macros need the engine; until it is loaded the hint waits as it is.
    if (!engineAnswers()) return;
    const std::u16string source(hint->c_str(), hint->getLength());
    const std::u16string captionText = caption ? std::u16string(caption->c_str(), caption->getLength()) : u"";
    std::u16string out;
    size_t i = 0;
    while (i < source.size()) {
        if (source[i] != u'%') {
            out += source[i++];
            continue;
        }
        const size_t close = source.find(u'%', i + 1);
        if (close == std::u16string::npos) break;  // a lone "%" ends the expansion
        const std::u16string name = source.substr(i + 1, close - i - 1);
        // "%%" stands for one percent sign: "50%% wide" becomes "50% wide".
        if (name.empty()) {
            out += u'%';
        } else if (KyWide::icmp(name.c_str(), u"css_func_intro_text") == 0) {
            // The function name is the caption up to "(", without leading colons: "::before" gives
            // "before" and ":not(" gives "not". The double colon is tested first because the
            // single one matches it too.
            std::u16string function = captionText.substr(0, captionText.find(u'('));
            if (function.rfind(u"::", 0) == 0)
                function.erase(0, 2);
            else if (function.rfind(u":", 0) == 0)
                function.erase(0, 1);
            const char16_t* text = askEngine(QXECssFunctionIntro, function.c_str());
            // The description stands in for a missing introduction; with neither, the macro leaves
            // nothing behind.
            if (isEmptyText(text)) text = askEngine(QXECssFunctionDescription, function.c_str());
            if (text) out += text;
        } else if (KyWide::icmp(name.c_str(), u"css_prop_intro_text") == 0) {
            // A caption such as "color: red" asks for "color"; without a colon the whole caption
            // is the name.
            const std::u16string property = captionText.substr(0, captionText.find(u':'));
            const char16_t* text = askEngine(QXECssPropertyIntro, property.c_str());
            if (!isEmptyText(text)) {
                out += text;
            } else if (const char16_t* shortText = askEngine(QXECssPropertyDescription, property.c_str());
                       !isEmptyText(shortText)) {
                // The name is put before the short description but not before the introduction.
                out += property + u": " + shortText;
            }
        } else {
            // An unknown macro is copied with both percent signs.
            out += source.substr(i, close - i + 1);
        }
        i = close + 1;
    }
    *hint = StrStore(out);
    // Marks the result as final, so percent signs that came in with the engine's texts are not
    // expanded by a later call.
    state |= StateHintDone;
}

// Callers must use the returned reference: without a shift text it is the item's own hint and out
// is left untouched.
const StrStore& ticlass::getFullHint(StrStore& out)
{
    finalize_Hint();
    // finalize_Hint leaves a separator without a hint, and the returns below need one.
    if (!hint) hint = std::make_unique<StrStore>();
    if (!shiftPrependText) return *hint;
    out = *hint;
    if (out.getLength() != 0) out << u" ";
    out << u"(SHIFT prepends \"" << *shiftPrependText << u"\")";
    return out;
}
