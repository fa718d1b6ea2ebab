// One validation message: its texts, export text, category flag and image index.
#include "msginfoclass.h"

#include <algorithm>
#include <cstring>

#include "KyWide.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"
#include "fileinfoclass.h"

// ---- texts ----

void KyMessageText::release()
{
    if (owned) delete[] text;
    owned = false;
    text = nullptr;
    length = 0;
}

void KyMessageText::setString(const char16_t* source)
{
    // Null gives an owned empty text, so isSet is true afterwards, unlike for a text that was
    // never set.
    const size_t count = source ? KyWide::len(source) : 0;
    auto* copy = new char16_t[count + 1];
    if (count) std::memcpy(copy, source, count * sizeof(char16_t));
    copy[count] = 0;
    // Released after the copy is made, so source may point into this text itself.
    release();
    text = copy;
    length = static_cast<uint32_t>(count);
    owned = true;
}

const char16_t* KyMessageTextPool::add(const char16_t* source, size_t count)
{
    // The terminator counts too: a text of 8191 units just fills a new block, one of 8192 gets its
    // own.
    if (count + 1 > left) {
        // A text longer than a block gets a block of its own; the rest of the last one stays in use.
        const size_t size = std::max(BlockSize, count + 1);
        blocks.push_back(std::unique_ptr<char16_t[]>(new char16_t[size]));
        // spare and left stay as they are, so the next short text continues in the earlier block.
        if (size > BlockSize) {
            char16_t* own = blocks.back().get();
            std::memcpy(own, source, count * sizeof(char16_t));
            own[count] = 0;
            return own;
        }
        spare = blocks.back().get();
        left = size;
    }
    char16_t* at = spare;
    // With count 0 source is not read and may be null.
    if (count) std::memcpy(at, source, count * sizeof(char16_t));
    at[count] = 0;
    spare += count + 1;
    left -= count + 1;
    return at;
}

// Every text handed out dangles after this, including those that messages took through refer.
void KyMessageTextPool::clear()
{
    blocks.clear();
    spare = nullptr;
    left = 0;
}

// ---- messages ----

msginfoclass::~msginfoclass()
{
    // Needs the document and its editor to be still valid if the pointers are set, so messages
    // must go before them.
    if (markNumber >= 0 && document && document->editDoc) document->deleteMarkLineNumber(document->editDoc, markNumber);
}

void msginfoclass::getMessageExportText(StrStore& out, bool append) const
{
    if (!append) out.setString(u"");
    StrStore prefix;
    if (flags & FlagAccessibility)
        prefix.setString(u"Accessibility");
    else if (flags & FlagStyle)
        prefix.setString(u"Styles");
    if (category.getLength()) {
        if (prefix.getLength()) {
            prefix.append(u"->");
            prefix.append(category.c_str());
        } else {
            prefix.setString(u"Grouped->");
            prefix.append(category.c_str());
        }
    }
    // A message with neither flag nor category gets no parentheses. A flag without a category
    // gives "(Styles) ", a category without a flag "(Grouped->Links) ".
    if (prefix.getLength()) {
        out.append(u"(");
        out.append(prefix.c_str());
        out.append(u") ");
    }
    out.append(text.c_str());
}

namespace {

// Whether the message's result can still be asked.
bool resultAlive(const msginfoclass& m)
{
    // Message numbers start at 1, so 0 and the initial -1 both mean that there is nothing to ask
    // for.
    return m.document && m.document->results >= 0 && m.messageNumber > 0 && QXEIsBound();
}

int32_t fieldOf(const msginfoclass& m, int32_t& stored, int32_t field)
{
    // Asks the engine at most once per field. If the result cannot be asked at that moment, -1 is
    // stored and stays, even if the engine is bound later.
    if (stored == msginfoclass::NotRead) {
        int64_t value = -1;
        if (resultAlive(m)) value = QXEGetInteger2EZ(m.document->results, field, m.messageNumber);
        stored = static_cast<int32_t>(value);
    }
    return stored;
}

}  // namespace

int32_t msginfoclass::spanOf() const
{
    return fieldOf(*this, spanLength, QXEMessageSpan);
}

int32_t msginfoclass::idOf() const
{
    return fieldOf(*this, messageId, QXEMessageId);
}

std::u16string msginfoclass::exactText() const
{
    // Asked anew on each call, and copied into the returned string. A null from the engine falls
    // back to the message's own text.
    if (resultAlive(*this))
        if (const char16_t* exact = QXEGetString2W(document->results, QXEMessageExactText, messageNumber)) return exact;
    return text.c_str();
}

std::u16string msginfoclass::lineText() const
{
    return line > 0 ? KyWide::decimal(line) : std::u16string();
}

int msginfoclass::getFileInfoCatFlags() const
{
    if (flags & FlagStyle) return CatStyle;
    if (flags & FlagAccessibility) return CatAccessibility;
    return CatGrouped;
}

int msginfoclass::imageIndexOfType(int32_t t)
{
    switch (t) {
    case TypeError: return ImageError;
    case TypeWarning: return ImageWarning;
    case TypeMessage: return ImageMessage;
    case TypeComment: return ImageComment;
    default: return -1;
    }
}
