// KyFindTarget: the editor one search command acts on. A command resolves it once, before any
// dialog opens (while a modal dialog closes, the keyboard focus belongs to nobody until the
// window manager gives it back), and then finds and replaces only through it: the Find and Replace
// dialogs, F3 and Shift+F3, find and replace in all open documents and message navigation's
// search. It needs no window: tests make one over a bare view or document.
//
// A target over a view finds in its document and selects what it finds; one over a document alone
// (replace in all open documents) only replaces. An empty target finds nothing. Results are those
// of KyTextSearch: 1 (or a count) done, NotFound, BadPattern (the reason in error), ReadOnly (the
// document was left as it was). User-interface thread only; the view or document must outlive it.
#pragma once

#include "KySearchTypes.h"

#include <cstdint>
#include <string>

class KyEditDocument;
class KyEditView;

class KyFindTarget {
public:
    KyFindTarget() = default;
    explicit KyFindTarget(KyEditView* view);
    explicit KyFindTarget(KyEditDocument* document) : doc(document) {}

    KyEditView* view() const { return editView; }
    KyEditDocument* document() const { return doc; }
    bool isValid() const { return doc != nullptr; }
    bool isReadOnly() const;

    // The selection offered as the text to find: a selection within one line, else empty.
    std::u16string offeredText() const;
    // Finds from the caret (forwards from the selection's end, backwards from its start) or from
    // the text's start or end (fromEnds), selecting the match; wrap: a miss searches once more from
    // the other end (wrapped set when it did and found).
    int find(const KySearchArgs& args, bool fromEnds, bool wrap, bool& wrapped, std::u16string& error) const;
    // Replaces the selected match (else the next one from the caret, or from the ends) and selects
    // the one after it.
    int replaceNext(const KySearchArgs& args, bool fromEnds, std::u16string& error) const;
    // Replaces every match in the text, or in the view's selection (selectionOnly, with one): the
    // count. One undo step.
    int64_t replaceAll(const KySearchArgs& args, bool selectionOnly, std::u16string& error) const;

private:
    KyEditView* editView = nullptr;
    KyEditDocument* doc = nullptr;
};
