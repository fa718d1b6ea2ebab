// The navigation commands: the Fold submenu. Fold levels are the lexer's; the folds' state is the
// view's own (the other pane keeps its folds).
#include "KyEditView.h"
#include "KyQsci.h"

#include "KyEditNavigation.h"

#include <QApplication>

#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

// The fold levels of every line: the lexer makes them only as it styles.
int64_t styledLineCount(KyEditView* view)
{
    view->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    return view->SendScintilla(Sci::SCI_GETLINECOUNT);
}

bool isFoldHeader(KyEditView* view, int64_t line)
{
    return (view->SendScintilla(Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line)) & Sci::SC_FOLDLEVELHEADERFLAG)
           != 0;
}

// The fold that encloses the caret's line: the line of its header, -1 for none.
int64_t enclosingFold(KyEditView* view)
{
    styledLineCount(view);
    const long caret = view->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long line = view->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    return view->SendScintilla(Sci::SCI_GETFOLDPARENT, static_cast<unsigned long>(line));
}

}  // namespace

void KyEditNavigation::foldRange(KyEditView* view, int64_t first, int64_t last, bool contract, bool topsOnly)
{
    const long action = contract ? Sci::SC_FOLDACTION_CONTRACT : Sci::SC_FOLDACTION_EXPAND;
    const unsigned int message = topsOnly ? Sci::SCI_FOLDLINE : Sci::SCI_FOLDCHILDREN;
    // Only the top folds are visited: each is handled with what it holds, and the walk goes on
    // after its last line.
    for (int64_t line = first; line <= last;) {
        if (!isFoldHeader(view, line)) {
            ++line;
            continue;
        }
        view->SendScintilla(message, static_cast<unsigned long>(line), action);
        const int64_t end = view->SendScintilla(Sci::SCI_GETLASTCHILD, static_cast<unsigned long>(line), -1L);
        line = std::max(end, line) + 1;
    }
}

void KyEditNavigation::EditFoldFoldAllTopFoldsClick()
{
    if (KyEditView* view = activeView()) foldRange(view, 0, styledLineCount(view) - 1, true, true);
}

void KyEditNavigation::EditFoldUnfoldAllTopFoldsClick()
{
    if (KyEditView* view = activeView()) foldRange(view, 0, styledLineCount(view) - 1, false, true);
}

void KyEditNavigation::EditFoldFoldAllClick()
{
    if (KyEditView* view = activeView()) foldRange(view, 0, styledLineCount(view) - 1, true, false);
}

void KyEditNavigation::EditFoldUnfoldAllClick()
{
    if (KyEditView* view = activeView()) foldRange(view, 0, styledLineCount(view) - 1, false, false);
}

void KyEditNavigation::EditFoldFoldCurrentTopClick()
{
    KyEditView* view = activeView();
    if (!view) return;
    const int64_t fold = enclosingFold(view);
    if (fold < 0) {
        QApplication::beep();
        return;
    }
    view->SendScintilla(Sci::SCI_FOLDLINE, static_cast<unsigned long>(fold),
                        static_cast<long>(Sci::SC_FOLDACTION_CONTRACT));
}

void KyEditNavigation::EditFoldFoldTopsHereClick(unsigned int how)
{
    KyEditView* view = activeView();
    if (!view) return;
    const int64_t fold = enclosingFold(view);
    if (fold < 0) return;
    const int64_t last = view->SendScintilla(Sci::SCI_GETLASTCHILD, static_cast<unsigned long>(fold), -1L);
    foldRange(view, fold + 1, last, !(how & FoldHereUnfold), (how & FoldHereTopsOnly) != 0);
}
