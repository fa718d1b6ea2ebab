// The editor a search command acts on.
#include "KyFindTarget.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyTextSearch.h"

// Without a view the target stays empty and each call answers for that case.
KyFindTarget::KyFindTarget(KyEditView* view) : editView(view), doc(view ? view->editDocument() : nullptr)
{
    // A view without a document counts as no view. The methods that test only editView rely on
    // this when they use *doc.
    if (!doc) editView = nullptr;
}

bool KyFindTarget::isReadOnly() const
{
    // An empty target also says read-only, as there is nothing to write to.
    return !doc || doc->isReadOnly();
}

std::u16string KyFindTarget::offeredText() const
{
    std::u16string offered = editView ? editView->selectedText16() : std::u16string();
    if (offered.find_first_of(u"\r\n") != std::u16string::npos) offered.clear();
    return offered;
}

int KyFindTarget::find(const KySearchArgs& args, bool fromEnds, bool wrap, bool& wrapped,
                       std::u16string& error) const
{
    wrapped = false;
    if (!editView) return KyTextSearch::NotFound;
    return KyTextSearch::findInView(*editView, args, fromEnds, wrap, wrapped, &error);
}

int KyFindTarget::replaceNext(const KySearchArgs& args, bool fromEnds, std::u16string& error) const
{
    if (!editView) return KyTextSearch::NotFound;
    if (doc->isReadOnly()) return KyTextSearch::ReadOnly;
    KyTextSearch search(*doc, args);
    // A search that cannot start but gives no reason is reported as a miss; BadPattern always
    // comes with a text in error.
    if (!search.ok()) {
        error = search.error();
        return error.empty() ? KyTextSearch::NotFound : KyTextSearch::BadPattern;
    }
    const bool backward = args.direction == sdBackward;
    int64_t a = 0, b = 0;
    editView->selectionOffsets(a, b);
    KyTextSearch::Range match;
    // The selection is replaced when it is a match (the one the last search selected).
    const bool selected = !fromEnds && a < b && search.find(a, false, match, false, a, b) == 1 && match.start == a
                          && match.end == b;
    if (!selected) {
        // With 10 to 14 selected, the search goes forwards from 14 and backwards from 10, so it
        // starts outside the selection.
        const int64_t from = fromEnds ? (backward ? doc->length() : 0) : (backward ? a : b);
        const int r = search.find(from, backward, match, !fromEnds && a == b);
        if (r == KyTextSearch::BadPattern) error = search.error();
        if (r != 1) return r;
    }
    int64_t end = match.end;
    search.replace(match, end);
    KyTextSearch::Range next;
    // The replacement is done by now, so the result stays 1 even when no further match follows;
    // then the caret goes to end with nothing selected. Backwards, the offsets are passed in
    // reverse order.
    if (search.find(backward ? match.start : end, backward, next) == 1)
        editView->setSelectionOffsets(backward ? next.end : next.start, backward ? next.start : next.end);
    else
        editView->setSelectionOffsets(end, end);
    return 1;
}

int64_t KyFindTarget::replaceAll(const KySearchArgs& args, bool selectionOnly, std::u16string& error) const
{
    if (!doc) return KyTextSearch::NotFound;
    KyTextSearch search(*doc, args);
    // 0 and -1 are passed on for the whole text. They also stand when selectionOnly is set but
    // nothing is selected or the target has no view.
    int64_t low = 0, high = -1;
    if (selectionOnly && editView && editView->hasSelection()) editView->selectionOffsets(low, high);
    const int64_t n = search.replaceAll(low, high);
    if (n == KyTextSearch::BadPattern) error = search.error();
    return n;
}
