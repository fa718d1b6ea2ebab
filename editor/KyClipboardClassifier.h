// The clipboard watch's decision: whether a text copied in another program is a document to open,
// with which status-bar text, document text and base address. A pure function of the text, the
// editor's option word and the watched start tags; the watch itself is the main window's
// (KyWindowMessages). Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class StrStore;

struct KyClipboardClassification {
    enum class Action {
        Ignore,  // nothing opens; `status` may still say why (or be empty: silent)
        Open,    // open `documentText` as a new document
    };
    Action action = Action::Ignore;
    // The status-bar text the watch shows last; empty: none.
    std::u16string status;
    std::u16string documentText;
    // The "url" attribute of a wrapper tag when it is an http: or https: address; else empty.
    std::u16string baseAddress;
    // The text was a "<qxeclip" or "<qmvclip" wrapper.
    bool wrapper = false;
};

// Texts shorter than this that contain "<!DOCTYPE html" are too short to be a page.
constexpr size_t KyClipboardShortestPage = 18;

// `isWatchedTag` answers whether a start tag's name is one of the clipboard-watch tags (null: none
// is).
KyClipboardClassification KyClassifyClipboardText(const std::u16string& text, uint32_t editorOptions,
                                                  const std::function<bool(const StrStore& tag)>& isWatchedTag);
