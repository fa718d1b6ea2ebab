// msginfoclass: one validation message of a document's result, and KyMessageCategory, one entry of
// the document's sorted category list.
//
// The document record (fileinfoclass::update_msginfoarray) makes the messages from its engine
// result and owns them in its message array; a message knows its document (not owned). The mark
// named "mark<markNumber>" in the document's message marks holds the message's place; a message
// being deleted removes its mark. Texts are copies of the engine's. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "StrStore.h"

class fileinfoclass;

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

    // Texts start without a buffer and take only what they hold: a result has thousands of messages.
    int32_t character = -1;
    int32_t spanLength = -1;
    int32_t messageNumber = -1;    // 1-based index in the engine result
    int32_t markNumber = -1;
    StrStore text{0, 0, 0};
    int32_t type = -1;
    int32_t imageIndex = -1;
    int32_t inMainList = 0;
    int64_t line = -1;
    StrStore typeName{0, 0, 0};
    fileinfoclass* document = nullptr;   // not owned
    uint32_t flags = 0;
    int32_t messageId = -1;
    StrStore category{0, 0, 0};
    std::unique_ptr<StrStore> matchText;  // null when the engine gives none or the text itself
    // The text the engine matched: matchText, else the text.
    const StrStore& exactText() const { return matchText ? *matchText : text; }
};

// A message category: its name, the bold name the trees show, and its options: [0] the most
// severe image index under it in the grouped tree, [1] in the accessibility tree, [2] in the styles
// tree (written by the trees), [3] the OR of its messages' category flags.
class KyMessageCategory {
public:
    StrStore name;
    StrStore boldName;   // "<b>" + name with HTML special characters replaced + "</b>"
    int options[4] = {0, 0, 0, 0};
};
