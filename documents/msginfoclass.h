// msginfoclass: one validation message of a document's result, and KyMessageCategory, one entry of
// the document's sorted category list; KyMessageText and KyMessageTextPool, the messages' texts.
//
// The document record (fileinfoclass::update_msginfoarray) makes the messages from its engine
// result and owns them in one block per result; a message knows its document (not owned). The
// numbered mark markNumber ("mark<markNumber>") in the document's message marks holds the message's
// place; a message being deleted removes its mark. Texts are copies of the engine's, kept in the
// document's text pool (a result's messages share their type names and categories); a text set on
// a message afterwards is the message's own. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "StrStore.h"

class fileinfoclass;

// A text of a message: a text of a pool (not owned), or, once set, a copy of its own. A text never
// set reads as empty.
class KyMessageText {
public:
    KyMessageText() = default;
    ~KyMessageText() { release(); }
    KyMessageText(const KyMessageText&) = delete;
    KyMessageText& operator=(const KyMessageText&) = delete;

    const char16_t* c_str() const { return text ? text : u""; }
    size_t getLength() const { return length; }
    bool isSet() const { return text != nullptr; }
    // A copy of text (null: empty) of its own.
    void setString(const char16_t* source);
    // Points at length units of text that outlive this one (a pool's).
    void refer(const char16_t* pooled, size_t count)
    {
        release();
        text = pooled;
        length = static_cast<uint32_t>(count);
    }

private:
    void release();
    const char16_t* text = nullptr;
    uint32_t length = 0;
    bool owned = false;
};

// Texts kept together until cleared: a result's thousands of message texts in a few large blocks.
class KyMessageTextPool {
public:
    // A copy of count units of text with a terminating NUL, valid until clear.
    const char16_t* add(const char16_t* source, size_t count);
    void clear();

private:
    static constexpr size_t BlockSize = 8192;
    std::vector<std::unique_ptr<char16_t[]>> blocks;
    char16_t* spare = nullptr;  // the rest of the last block
    size_t left = 0;
};

class msginfoclass {
public:
    // Message types (engine QXEMessageType).
    static constexpr int32_t TypeError = 1;
    static constexpr int32_t TypeWarning = 2;
    static constexpr int32_t TypeComment = 3;
    static constexpr int32_t TypeMessage = 4;
    // Image indexes of the lists, trees and sheet tabs.
    static constexpr int ImageError = 0;
    static constexpr int ImageWarning = 1;
    static constexpr int ImageMessage = 2;
    static constexpr int ImageComment = 3;
    static constexpr int ImageNone = 4;
    // flags (engine QXEMessageFlags).
    static constexpr uint32_t FlagStyle = 0x1;
    static constexpr uint32_t FlagAccessibility = 0x2;
    // Category flags (getFileInfoCatFlags): which tree shows the category.
    static constexpr int CatGrouped = 1;
    static constexpr int CatAccessibility = 2;
    static constexpr int CatStyle = 4;

    msginfoclass() = default;
    ~msginfoclass();
    msginfoclass(const msginfoclass&) = delete;
    msginfoclass& operator=(const msginfoclass&) = delete;

    // "(Grouped->Links) text", "(Styles->Fonts) text", "(Accessibility) text" or the text alone;
    // without append, out is emptied first.
    void getMessageExportText(StrStore& out, bool append) const;
    // 4 style, else 2 accessibility, else 1.
    int getFileInfoCatFlags() const;
    // The list image of a message type: 1 -> 0, 2 -> 1, 4 -> 2, 3 -> 3, else -1.
    static int imageIndexOfType(int32_t type);

    // The line as the lists show it: empty for none (0 or less).
    std::u16string lineText() const;

    int64_t line = -1;
    fileinfoclass* document = nullptr;  // not owned
    KyMessageText text;
    KyMessageText typeName;
    KyMessageText category;
    int32_t character = -1;
    // Read from the result when first wanted (spanOf, idOf): most messages are never jumped to or
    // looked up. A value set here comes first; NotRead until then.
    static constexpr int32_t NotRead = INT32_MIN;
    mutable int32_t spanLength = NotRead;
    int32_t messageNumber = -1;    // 1-based index in the engine result
    int32_t markNumber = -1;
    int32_t type = -1;
    int32_t imageIndex = -1;
    int32_t inMainList = 0;
    uint32_t flags = 0;
    mutable int32_t messageId = NotRead;
    // The tag-name program flags that produce the message (0 or less: none) and whether the user
    // may disable it; the engine reports them with the message where it has them.
    int32_t flagNumbers[2] = {0, 0};
    bool mayDisable = true;
    // The length of what the message points at (0 or less: none), and its engine id (-1: none).
    int32_t spanOf() const;
    int32_t idOf() const;
    // The text the engine matched: the result's exact text (it stays the result's), else the text.
    std::u16string exactText() const;
};

// A message category: its name, the bold name the trees show, and its options: [0] the most
// severe image index under it in the grouped tree, [1] in the accessibility tree, [2] in the styles
// tree (written by the trees), [3] the OR of its messages' category flags.
class KyMessageCategory {
public:
    StrStore name;
    StrStore boldName;   // "<b>" + name with HTML special characters replaced + "</b>"
    const char16_t* pooled = nullptr;  // the name as the messages hold it (the pool's; not owned)
    int options[4] = {0, 0, 0, 0};
};
