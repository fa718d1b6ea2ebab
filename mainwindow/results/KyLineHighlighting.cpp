// The line colours of the editor and structure views: message lines, flash lines, and clicks in the
// Document Structure.
#include "FlashLineClass.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyOptionsSettings.h"
#include "KyServices.h"
#include "QXEBinding.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

#include "KyLineAttributes.h"
#include "KyResultsFeature.h"

#include <vector>

namespace {

constexpr int32_t StructureFlashColor = 0x008000;

uint32_t flags5()
{
    return prg && prg->interfaceRecord ? prg->interfaceRecord->flags5 : 0;
}

bool lineOnScreen(KyEditView* view, int64_t line)
{
    const long display =
        view->SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line));
    const long first = view->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const long count = view->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    return display >= first && display <= first + count;
}

// Shows the view's own flash (the first unfinished one of its document), or none. A flash on a line
// the view shows starts its time now.
void showOwnFlash(KyEditView* view, FlashLineClass::List* list)
{
    KyEditDocument* document = view->editDocument();
    // A flash whose time is over leaves now, wherever it stands in the list: an older one on another
    // line would otherwise keep its colour until its own timer.
    FlashLineClass::dropFinished(list);
    KyLineColors waiting;
    std::vector<int64_t> lines;
    for (size_t i = 0; list && document && i < list->size(); ++i) {
        const FlashLineClass* entry = list->at(i);
        if (!entry || entry->view != view || entry->doc != document || entry->isFinished()) continue;
        lines.push_back(document->lineFromOffset(entry->offset));
        if (waiting.background < 0) waiting = {entry->color, entry->textColor};
    }
    KyLineColors shown;
    for (int64_t line : lines) {
        if (!lineOnScreen(view, line)) continue;
        if (const FlashLineClass* entry = FlashLineClass::getEditWithScrollLine(list, view, line)) {
            shown = {entry->color, entry->textColor};
            break;
        }
    }
    if (shown.background < 0 && waiting.background < 0) {
        // Nothing of this view flashes. Another view's flash on the document must not show here;
        // without one, the flash stays defined in the focus line's colours: defining it anew has
        // the control measure its whole text again (seconds on a long line) at the start and end
        // of every jump.
        bool othersFlash = false;
        for (size_t i = 0; list && document && i < list->size(); ++i)
            if (const FlashLineClass* entry = list->at(i); entry && entry->doc == document && !entry->isFinished())
                othersFlash = true;
        if (!othersFlash) {
            const prgconfigclass* config = KyOptionsSettings::configRecord();
            const int32_t focus = config ? config->focusLineBgColor : 0x00008000;  // green, as a new configuration has it
            KyLineAttributes::showFlash(view, {focus, FlashLineClass::TextColor});
            return;
        }
    }
    KyLineAttributes::showFlash(view, shown.background >= 0 ? shown : waiting);
}

// The line of the offset flashes in the colour, with white text.
void flashLineWithOffset(FlashLineClass::List* list, KyEditView* view, int64_t offset, int32_t color)
{
    if (!list || !view || !view->editDocument()) return;
    FlashLineClass::add(list, new FlashLineClass(view, offset, color));
    view->update();
}

}  // namespace

void KyResultsFeature::FlashLinesDeleter::operator()(PointerArrayManagerT<FlashLineClass>* list) const
{
    delete list;
}

// ---- line colours ----

void KyResultsFeature::update_LineHighlighting()
{
    const bool option =
        prg && prg->configRecord && (prg->configRecord->flags40 & prgconfigclass::Flags40LineHighlighting);
    const bool resultsShown =
        prg && prg->interfaceRecord && (prg->interfaceRecord->flags40 & interfaceclass::Flags40ResultsWindow);
    const bool active = option && !context.frame.shuttingDown()
                        && (!(flags5() & interfaceclass::Flags5LineColorsWithResults) || resultsShown);
    if (active == lineHighlightActive) return;
    lineHighlightActive = active;
    // The styles stay in the documents; only whether the panes show them changes.
    for (KyEditView* view : {context.parts.LMDEdit1, context.parts.LMDEdit2})
        EditGetLineAttributes(view);
}

void KyResultsFeature::EditGetLineAttributes(KyEditView* view)
{
    if (!view || context.frame.shuttingDown() || !flashLines) return;
    KyLineAttributes::showLineStyles(view, lineHighlightActive, prg && prg->isDarkStyle());
    showOwnFlash(view, flashLines.get());
}

void KyResultsFeature::StructureEditGetLineAttributes(KyEditView* view)
{
    if (!view || context.frame.shuttingDown() || !flashLines) return;
    KyLineAttributes::showLineStyles(view, false, prg && prg->isDarkStyle());
    showOwnFlash(view, flashLines.get());
}

void KyResultsFeature::StructureEdit2MouseUp(KyEditView* view)
{
    if (!view || !context.parts.activeEdit || context.frame.shuttingDown()) return;
    const int64_t line = KyEdit::getCursorLineNumber(view);
    const int64_t offset = view->cursorOffset();
    fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr();
    if (!document || document->results < 0 || !QXEIsBound()) return;
    const int64_t sourceLine = QXEGetInteger2EZ(document->results, QXEStructureSourceLine, line);
    if (sourceLine <= 0) return;
    const int64_t sourceColumn = QXEGetInteger2EZ(document->results, QXEStructureSourceColumn, line);
    // The option says whether the editor takes the focus; Ctrl says the opposite.
    const bool focus =
        ((flags5() & interfaceclass::Flags5StructureClickFocus) != 0) != KyKeyState::current().isControlDown();
    KyEdit::setCursor(context.parts.activeEdit, sourceLine - 1, sourceColumn - 1, focus ? 0x1 : 0x5);
    flashLineWithOffset(flashLines.get(), view, offset, StructureFlashColor);
}
