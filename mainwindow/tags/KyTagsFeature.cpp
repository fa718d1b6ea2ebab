// The Tags menu's commands, Repeat Last and the feature's set-up.
#include "KyTagsFeature.h"

#include <QAction>

#include <optional>
#include <string>

#include "InserterClass.h"
#include "KyFormCommands.h"
#include "KyFormParts.h"
#include "KyInsertHTMLText.h"
#include "KyServices.h"
#include "KyStatusBar.h"
#include "KyTagSettings.h"
#include "KyWindowTips.h"
#include "interfaceclass.h"

namespace {

// A Tags command: its texts and flags, and those of an XHTML document (a null XHTML start: the same
// texts, with InsertAsIs added when xhtmlAsIs).
struct TagCommand {
    // The name the command is registered under in registerTagCommands.
    const char16_t* handler;
    const char16_t* start;
    const char16_t* end;
    unsigned int flags;
    // When null, start, end and flags serve XHTML documents too and the two fields below are not
    // read, as for TagsCommentClick.
    const char16_t* xhtmlStart;
    const char16_t* xhtmlEnd;
    unsigned int xhtmlFlags;
};

constexpr unsigned int AsIs = InsertAsIs;
constexpr unsigned int NewLine = InsertNewLine;

// An empty end text means there is nothing to put after the caret or selection, as with a line
// break. The texts are literals that live as long as the program, so a handler can keep a plain
// copy of its row.
const TagCommand TagCommands[] = {
    {u"TagsAClick", u"<a href=\"", u"\"></a>", 0, u"<a href=\"", u"\"></a>", AsIs},
    {u"TagsBreakClick", u"<br>", u"", 0, u"<br />", u"", AsIs},
    {u"TagsBreakAndNewlineClick", u"<br>", u"", NewLine, u"<br />", u"", NewLine | AsIs},
    {u"TagsHorizontalRuleClick", u"<hr>", u"", 0, u"<hr />", u"", AsIs},
    {u"TagsCommentClick", u"<!-- ", u" -->", 0, nullptr, nullptr, 0},
    {u"TagsStartTagClick", u"<", u">", 0, nullptr, nullptr, 0},
    {u"TagsEndTagClick", u"</", u">", 0, nullptr, nullptr, 0},
    {u"TagsFormsFORMClick", u"<form action=\"", u"\"></form>", 0, u"<form action=\"", u"\"></form>", AsIs},
    {u"TagsFormsINPUTClick", u"<input type=\"", u"\"></input>", 0, u"<input type=\"", u"\"></input>", AsIs},
    {u"TagsFramesFRAMEClick", u"<frame src=\"", u"\">", 0, u"<frame src=\"", u"\" />", AsIs},
    {u"TagsMediaIMGClick", u"<img src=\"", u"\" alt=\"\">", 0, u"<img src=\"", u"\" alt=\"\" />", AsIs},
    {u"TagsTables_colClick", u"<col>", u"", 0, u"<col />", u"", AsIs},
    {u"TagsMetaAuthorClick", u"<meta name=\"author\" content=\"", u"\">", 0, u"<meta name=\"author\" content=\"",
     u"\" />", AsIs},
    {u"TagsMetaCopyrightClick", u"<meta name=\"copyright\" content=\"", u"\">", 0,
     u"<meta name=\"copyright\" content=\"", u"\" />", AsIs},
    {u"TagsMetaDescriptionClick", u"<meta name=\"description\" content=\"", u"\">", 0,
     u"<meta name=\"description\" content=\"", u"\" />", AsIs},
    {u"TagsMetaKeywordsClick", u"<meta name=\"keywords\" content=\"", u"\">", 0, u"<meta name=\"keywords\" content=\"",
     u"\" />", AsIs},
    {u"TagsMetaCSS1Click", u"<meta http-equiv=\"Content-Style-Type\" content=\"text/css\">", u"", NewLine,
     u"<meta http-equiv=\"Content-Style-Type\" content=\"text/css\" />", u"", NewLine | AsIs},
    {u"TagsHTML5Click", u"<!DOCTYPE html>", u"", NewLine | AsIs, nullptr, nullptr, 0},
    {u"TagsEntitiesSpaceClick", u"&nbsp;", u"", AsIs, nullptr, nullptr, 0},
    {u"TagsEntitiesDoubleQuoteClick", u"&quot;", u"", AsIs, nullptr, nullptr, 0},
    {u"TagsEntitiesLessThanClick", u"&lt;", u"", AsIs, nullptr, nullptr, 0},
    {u"TagsEntitiesGreaterThanClick", u"&gt;", u"", AsIs, nullptr, nullptr, 0},
    {u"TagsEntitiesAmpersandClick", u"&amp;", u"", AsIs, nullptr, nullptr, 0},
    {u"TagsEntitiesCopyrightClick", u"&copy;", u"", AsIs, nullptr, nullptr, 0},
    {u"TagsEntitiesTrademarkClick", u"&#8482;", u"", AsIs, nullptr, nullptr, 0},
};

// Element pairs: handler suffix and element name; flags AsIs in an XHTML document.
const std::pair<const char16_t*, const char16_t*> ElementCommands[] = {
    {u"Blockquote", u"blockquote"},
    {u"Bold", u"b"},
    {u"Italic", u"i"},
    {u"Paragraph", u"p"},
    {u"HeadingsH1", u"h1"},
    {u"HeadingsH2", u"h2"},
    {u"HeadingsH3", u"h3"},
    {u"HeadingsH4", u"h4"},
    {u"HeadingsH5", u"h5"},
    {u"HeadingsH6", u"h6"},
    {u"FormsOPTION", u"option"},
    {u"FormsSELECT", u"select"},
    {u"FormsTEXTAREA", u"textarea"},
    {u"FramesIFRAME", u"iframe"},
    {u"FramesFRAMESET", u"frameset"},
    {u"FramesNOFRAMES", u"noframes"},
    {u"ListsOL", u"ol"},
    {u"ListsUL", u"ul"},
    {u"ListsLI", u"li"},
    {u"ListsDD", u"dd"},
    {u"ListsDT", u"dt"},
    {u"ListsMENU", u"menu"},
    {u"Media_audio", u"audio"},
    {u"MediaEMBED", u"embed"},
    {u"MediaOBJECT", u"object"},
    {u"Media_video", u"video"},
    {u"Structural_address", u"address"},
    {u"Structural_article", u"article"},
    {u"Structural_aside", u"aside"},
    {u"Structural_body", u"body"},
    {u"Structural_div", u"div"},
    {u"Structural_footer", u"footer"},
    {u"Structural_head", u"head"},
    {u"Structural_header", u"header"},
    {u"Structural_html", u"html"},
    {u"Structural_main", u"main"},
    {u"Structural_nav", u"nav"},
    {u"Structural_section", u"section"},
    {u"TablesCAPTION", u"caption"},
    {u"Tables_colgroup", u"colgroup"},
    {u"TablesTABLE", u"table"},
    {u"TablesTBODY", u"tbody"},
    {u"TablesTD", u"td"},
    {u"TablesTFOOT", u"tfoot"},
    {u"TablesTH", u"th"},
    {u"TablesTHEAD", u"thead"},
    {u"TablesTR", u"tr"},
    {u"TextCITE", u"cite"},
    {u"TextCODE", u"code"},
    {u"TextDEL", u"del"},
    {u"TextDFN", u"dfn"},
    {u"TextEM", u"em"},
    {u"TextINS", u"ins"},
    {u"TextKBD", u"kbd"},
    {u"TextQ", u"q"},
    {u"TextS", u"s"},
    {u"TextSAMP", u"samp"},
    {u"TextSMALL", u"small"},
    {u"TextSTRONG", u"strong"},
    {u"TextSUB", u"sub"},
    {u"TextSUP", u"sup"},
    {u"Underline", u"u"},
    {u"TextVAR", u"var"},
};

// The key state while Shift+F4 repeats a command: Shift held, whatever the keyboard reports by
// the time the command reads it (the custom element and inserter items act on Shift).
class ShiftHeld : public KyKeyState {
public:
    // outer has to be read before install puts this object in place. Otherwise current() could
    // return this same object and modifiers() would call itself without end. The members are
    // declared in that order, which is what fixes the order of these initialisers.
    ShiftHeld() : outer(KyKeyState::current()), previous(KyKeyState::install(this)) {}
    // Puts back the state that was installed before, so nested objects must end in the reverse
    // order of their making. Copying is forbidden because a copy's end would put the old state
    // back too early.
    ~ShiftHeld() override { KyKeyState::install(previous); }
    ShiftHeld(const ShiftHeld&) = delete;
    ShiftHeld& operator=(const ShiftHeld&) = delete;
    // Shift is added to what the outer state reports, so a Ctrl or Alt that is really held still
    // counts.
    Qt::KeyboardModifiers modifiers() const override { return outer.modifiers() | Qt::ShiftModifier; }

private:
    KyKeyState& outer;
    KyKeyState* previous;
};

}  // namespace

// The hooks set here capture this, so the destructor has to take them off again before the views
// can call into a feature that is gone.
KyTagsFeature::KyTagsFeature(KyFormContext context) : context(context)
{
    etcclass::reset(endTags);
    for (KyEditView* view : {context.parts.LMDEdit1, context.parts.LMDEdit2}) {
        if (!view) continue;
        // The hook before a command gets the command, its character and allow by reference and can
        // change or stop it. The one after gets plain copies, since the command has already run.
        view->beforeCommand = [this](KyEditView& view, EditorCommand& command, char16_t& arg, bool& allow) {
            LMDEdit1BeforeCommand(view, command, arg, allow);
        };
        view->afterCommand = [this](KyEditView& view, EditorCommand command, char16_t arg) {
            LMDEdit1AfterCommand(view, command, arg);
        };
    }
}

KyTagsFeature::~KyTagsFeature()
{
    // The toolbars go with the window; the inserters outlive it.
    InserterClass::setToolbarHost({});
    // The inserters would otherwise keep pointers to toolbars that are destroyed with the window.
    // The list itself and its entries may be null.
    if (auto* list = KyTagSettings::inserters())
        for (size_t i = 0; i < list->size(); ++i)
            if (InserterClass* inserter = list->at(i)) inserter->toolbar = nullptr;
    // A view that outlives this feature must not call its hooks, which hold a pointer to it.
    for (KyEditView* view : {context.parts.LMDEdit1, context.parts.LMDEdit2}) {
        if (!view) continue;
        view->beforeCommand = nullptr;
        view->afterCommand = nullptr;
    }
}

bool KyTagsFeature::ready() const
{
    // False both before start-up is complete and once shutdown has begun, so a handler that asks
    // it does nothing at either end of the run.
    return !context.frame.shuttingDown() && context.frame.isStartupComplete();
}

void KyTagsFeature::focusEditor()
{
    if (context.parts.activeEdit) context.parts.activeEdit->setFocus();
}

// ---- tag insertion and Repeat Last ----

void KyTagsFeature::KyInsertHTMLText(QObject* sender, const char16_t* start, const char16_t* end, unsigned int flags)
{
    // Unlike the registered handlers, this does not ask ready() itself. A null sender inserts the
    // text but leaves Repeat Last as it was.
    KyInsertHTMLTextEx(context, start, end, nullptr, flags);
    recordRepeatLast(sender);
}

void KyTagsFeature::recordRepeatLast(QObject* sender)
{
    // An insertion started by an editor view itself must not replace the command the user last
    // chose.
    if (!sender || sender == context.parts.LMDEdit1 || sender == context.parts.LMDEdit2) return;
    // The same item twice in a row means the user could have pressed F4. The comparison has to
    // come before repeat.item is overwritten below.
    if (sender == repeat.item) offerRepeatTip();
    repeat.kind = RepeatLastClass::KindCommand;
    repeat.item = sender;
}

void KyTagsFeature::offerRepeatTip()
{
    // The flag is set before the tips object is looked up, so the offer is used up even when there
    // is none to show it.
    if (repeatTipShown || !KyTagSettings::repeatTipAllowed()) return;
    repeatTipShown = true;
    if (KyWindowTips* tips = KyGetWindowTips()) tips->showTipOnForm(RepeatTip, interfaceclass::TipFlagsRepeatLast);
}

void KyTagsFeature::TagsRepeatLastClick(QAction* sender)
{
    if (context.frame.shuttingDown()) return;
    // KindNone is -1 and the two real kinds are 0 and 1, so a negative kind means nothing has been
    // recorded yet.
    if (repeat.kind < 0 || !repeat.item) {
        context.frame.setStatusBarText(NothingToRepeat, KyStatusBar::Blue | KyStatusBar::Beep);
        return;
    }
    // This comes before the command runs, because the repeated command's handler can record the
    // same item again and so reach offerRepeatTip.
    KyTagSettings::clearRepeatTip();
    auto* action = qobject_cast<QAction*>(repeat.item);
    if (!action) return;
    // The object lives to the end of this method, so the command below runs with Shift held and
    // the old key state returns on leaving. emplace builds it in place, which matters because its
    // own address is what gets installed.
    std::optional<ShiftHeld> shift;
    // A call without a sender is a plain repeat.
    if (sender && sender->objectName() == QString::fromUtf16(ShiftRepeatItem)) shift.emplace();
    // A Tags command is run through its action, so its handler asks ready() and the document type
    // afresh, and a disabled action does nothing. An inserter item goes straight to its click
    // method.
    if (repeat.kind == RepeatLastClass::KindCommand)
        action->trigger();
    else if (repeat.kind == RepeatLastClass::KindInserterItem)
        InserterMenuItemClick(action);
}

void KyTagsFeature::registerTagCommands(KyFormCommands& commands)
{
    for (const TagCommand& command : TagCommands) {
        // The row is captured by value, since the loop variable's reference must not be relied on
        // when the command is clicked later.
        commands.handle(command.handler, [this, command](QAction* sender) {
            if (!ready()) return;
            // Asked at each click, as the active document can change between clicks. A row without
            // XHTML texts skips the question.
            const bool xhtml = command.xhtmlStart && KyIsActiveDocXHTML(context);
            if (xhtml)
                KyInsertHTMLTextEx(context, command.xhtmlStart, command.xhtmlEnd, nullptr, command.xhtmlFlags);
            else
                KyInsertHTMLTextEx(context, command.start, command.end, nullptr, command.flags);
            recordRepeatLast(sender);
        });
    }
    for (const auto& [suffix, name] : ElementCommands) {
        // The row Bold with "b" gives the handler TagsBoldClick and the texts "<b>" and "</b>".
        // The lambda keeps its own copies of both strings, so the pointers passed on at a click
        // stay valid during the call.
        const std::u16string start = std::u16string(u"<") + name + u">";
        const std::u16string end = std::u16string(u"</") + name + u">";
        commands.handle(std::u16string(u"Tags") + suffix + u"Click", [this, start, end](QAction* sender) {
            if (!ready()) return;
            // Element pairs have the same texts in both document types; just the flag differs.
            KyInsertHTMLTextEx(context, start.c_str(), end.c_str(), nullptr,
                               KyIsActiveDocXHTML(context) ? InsertAsIs : 0);
            recordRepeatLast(sender);
        });
    }
    commands.handle(u"TagsRepeatLastClick", [this](QAction* sender) { TagsRepeatLastClick(sender); });
    commands.handle(u"TagsInsertAutoEndTagClick", [this](QAction* sender) {
        // Flags of 0 ask for the whole end tag. EndTagAfterSlash is for the case where "</" has
        // already been typed.
        if (ready()) TagsInsertAutoEndTagClickWork(sender, 0);
    });
}

void KyTagsFeature::registerCommands(KyFormCommands& commands)
{
    // The handlers registered here capture this, so the commands must not be run once this feature
    // is destroyed.
    registerTagCommands(commands);
    registerInserterCommands(commands);
}
