// The inserters: View and Options commands, the toolbars' host, item clicks and hints, and the
// programs that items run.
#include "KyTagsFeature.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>
#include <QVariant>

#include "AddNewFileTabArgsClass.h"
#include "InserterClass.h"
#include "KyDateTime.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditTargets.h"
#include "KyEnvironment.h"
#include "KyFileFeature.h"
#include "KyFormCommands.h"
#include "KyInsertHTMLText.h"
#include "KyPath.h"
#include "KyProcess.h"
#include "KyServices.h"
#include "KyStatusBar.h"
#include "KyTagSettings.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "fileinfoclass.h"
#include "qxeapi.h"
#include "ticlass.h"

namespace {

// The type values double as bits of the stored flags that say which inserters are shown, so this
// mask can set or clear them together.
constexpr uint32_t AllInserters = InserterClass::TypeHTML | InserterClass::TypeCSS | InserterClass::TypePHP
                                  | InserterClass::TypeUser | InserterClass::TypeJavaScript;

// Name of the dynamic property that marks an action whose hint has already been built.
constexpr const char* HintBuilt = "qmInserterHintBuilt";

struct InserterCommand {
    const char16_t* name;  // of the View and Options items: View<name>Click, Options<name>EditClick ...
    int32_t type;
};
// Drives both the registration of the commands and the check marks of the View popup; a new row
// gets both.
const InserterCommand InserterCommands[] = {
    {u"TagInserter", InserterClass::TypeHTML},  {u"CSSInserter", InserterClass::TypeCSS},
    {u"UserInserter", InserterClass::TypeUser}, {u"JavaScriptInserter", InserterClass::TypeJavaScript},
    {u"PHPInserter", InserterClass::TypePHP},
};

std::u16string inserterTextOf(const StrStore* store)
{
    return store ? std::u16string(store->c_str(), store->getLength()) : std::u16string();
}

// Gives no value when the engine is not bound, lacks the function or answers null, which keeps "no
// answer" apart from an empty answer. The answer is copied at once, so nothing here holds on to
// the engine's buffer.
std::optional<std::u16string> engineText(int32_t id, const std::u16string& text)
{
    if (!QXEIsBound() || !QXEGetString5W) return std::nullopt;
    const char16_t* answer = QXEGetString5W(id, text.c_str());
    if (!answer) return std::nullopt;
    return std::u16string(answer);
}

// Every occurrence of find in text replaced; whether there was one.
bool replaceAll(std::u16string& text, const std::u16string& find, const std::u16string& by)
{
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again without end. The searched text must not be empty.
    bool any = false;
    for (size_t at = text.find(find); at != std::u16string::npos; at = text.find(find, at + by.size())) {
        text.replace(at, find.size(), by);
        any = true;
    }
    return any;
}

// The last ">" of text written " />"; false when it has none.
bool closeLastTag(std::u16string& text)
{
    // "<br>" becomes "<br />". The result tells insertItem whether to try the other half of a
    // split text.
    const size_t at = text.rfind(u'>');
    if (at == std::u16string::npos) return false;
    text.replace(at, 1, u" />");
    return true;
}

}  // namespace

// Each table row yields three commands; for TagInserter they are ViewTagInserterClick,
// OptionsTagInserterEditClick and OptionsTagInserterReloadClick. The handlers capture this, so the
// feature must live as long as they can be called.
void KyTagsFeature::registerInserterCommands(KyFormCommands& commands)
{
    for (const InserterCommand& row : InserterCommands) {
        const int32_t type = row.type;
        const std::u16string name(row.name);
        commands.handle(u"View" + name + u"Click",
                        [this, type](QAction*) { toggleInserters(0, 0, static_cast<uint32_t>(type)); });
        commands.handle(u"Options" + name + u"EditClick",
                        [this, type](QAction*) { TagInserterFunction(type, InserterEditFile); });
        commands.handle(u"Options" + name + u"ReloadClick",
                        [this, type](QAction*) { TagInserterFunction(type, InserterReload); });
    }
    commands.handle(u"ViewInsertersAllClick", [this](QAction*) { toggleInserters(AllInserters, 0, 0); });
    commands.handle(u"ViewInsertersNoneClick", [this](QAction*) { toggleInserters(0, AllInserters, 0); });
    // The check marks are read from the stored flags each time the popup opens, so they also
    // follow inserters closed from their toolbar or by an item. Actions that are not found are
    // skipped.
    commands.handlePopup(u"ViewInsertersPopup", [this](QMenu*) {
        const uint32_t shown = KyTagSettings::textInserterFlags();
        for (const InserterCommand& row : InserterCommands)
            if (QAction* item = context.parts.actions.find((u"View" + std::u16string(row.name)).c_str()))
                item->setChecked((shown & static_cast<uint32_t>(row.type)) != 0);
    });
    installToolbarHost(commands);
}

void KyTagsFeature::toggleInserters(uint32_t set, uint32_t clear, uint32_t toggle)
{
    if (context.frame.shuttingDown()) return;
    // Set comes first, then clear, then toggle. With flags 5, toggling 1 gives 4 and toggling 1
    // again gives 5.
    KyTagSettings::setTextInserterFlags(((KyTagSettings::textInserterFlags() | set) & ~clear) ^ toggle);
    InserterClass::update(KyTagSettings::inserters(), InserterClass::UpdateShow);
    focusEditor();
}

// The flags are tested in the order edit, reload, close. Edit goes on to the later tests, while
// reload returns and so wins over close.
void KyTagsFeature::TagInserterFunction(int32_t type, unsigned int flags)
{
    if (!ready()) return;
    InserterClass* inserter = InserterClass::at(KyTagSettings::inserters(), type, 1);
    if (!inserter) return;
    if (flags & InserterEditFile) {
        AddNewFileTabArgsClass request;
        request.set_filename(inserter->fileName);
        if (context.features.file) context.features.file->addNewFileTab(request);
    }
    if (flags & InserterReload) {
        // The old toolbar must be gone before the inserter is shown again. Pointers to its actions
        // and items are not valid after this, which is why a click on a menu item defers the
        // reload.
        inserter->update2(InserterClass::Destroy);
        inserter->update2(InserterClass::ShowByBit);
        return;
    }
    if (flags & InserterClose) {
        // The stored bit is cleared along with hiding the toolbar; otherwise the View popup would
        // still show the inserter as checked.
        KyTagSettings::setTextInserterFlags(KyTagSettings::textInserterFlags() & ~static_cast<uint32_t>(type));
        inserter->update2(InserterClass::Hide);
        focusEditor();
    }
}

// Finds the inserter that owns the toolbar and closes it the same way an item or command does, so
// the stored flags stay in step. An unknown toolbar changes nothing.
void KyTagsFeature::InserterOnClose(QToolBar* toolbar)
{
    if (!toolbar || !ready()) return;
    auto* list = KyTagSettings::inserters();
    for (size_t i = 0; list && i < list->size(); ++i) {
        InserterClass* inserter = list->at(i);
        if (inserter && inserter->toolbar == toolbar) {
            TagInserterFunction(inserter->type, InserterClose);
            return;
        }
    }
}

// Shows the highlighted item's hint as the title of its toolbar, and builds the item's tool tip
// the first time it is needed.
void KyTagsFeature::InserterSelectItem(QAction* item, bool selecting)
{
    if (!ready() || !item) return;
    auto* list = KyTagSettings::inserters();
    InserterClass* inserter = InserterClass::ofAction(list, item);
    ticlass* record = ticlass::itemOf(item);
    if (!inserter) {
        // The menu closed: every toolbar shows its inserter's name again.
        for (size_t i = 0; list && i < list->size(); ++i)
            if (InserterClass* each = list->at(i); each && each->toolbar)
                each->toolbar->setWindowTitle(QString::fromStdU16String(each->caption.c_str()));
        return;
    }
    // The hint is built on the first highlight and kept with the item.
    if (record && !item->property(HintBuilt).toBool()) {
        item->setProperty(HintBuilt, true);
        StrStore full;
        // The full hint is asked for only when the item has a caption; if that leaves nothing, the
        // item's own hint is used.
        std::u16string hint =
            inserterTextOf(record->caption && record->caption->getLength() ? &record->getFullHint(full) : nullptr);
        if (hint.empty() && record->hint) hint = inserterTextOf(record->hint.get());
        // A hint with a bar somewhere after its start gets one in front as well: "a|b" becomes
        // "|a|b". The first test also guarantees that front() has a character to read.
        if (hint.find(u'|') != std::u16string::npos && hint.front() != u'|') hint = u"|" + hint;
        item->setToolTip(hint.empty() ? QStringLiteral("(hint not available)") : QString::fromStdU16String(hint));
        item->setStatusTip(item->toolTip());
    }
    // The hint is shown only while the item is highlighted and has one; in the other cases the
    // inserter's caption returns.
    const QString title = selecting && record && record->hint ? QString::fromStdU16String(inserterTextOf(record->hint.get()))
                                                              : QString::fromStdU16String(inserter->caption.c_str());
    inserter->toolbar->setWindowTitle(title);
}

// Carries out an item in a fixed order: remember it for repeating, run its program, then close,
// reload, edit or insert. The first of the later steps that applies ends the work.
void KyTagsFeature::InserterMenuItemClick(QAction* action)
{
    if (!ready() || !action) return;
    auto* list = KyTagSettings::inserters();
    ticlass* item = ticlass::itemOf(action);
    if (!list || !item) return;
    InserterClass* inserter = InserterClass::ofAction(list, action);
    if (!inserter) return;
    inserter->toolbar->setWindowTitle(QString::fromStdU16String(inserter->caption.c_str()));
    // Must come before the new item is stored, as it compares with the previous click: the tip is
    // offered when the same item is used twice running.
    if (repeat.item == action) offerRepeatTip();
    repeat.kind = RepeatLastClass::KindInserterItem;
    repeat.item = action;
    // Running a program does not end the click; the same item may also insert text, and even a
    // separator's program is started before the next test returns.
    if (item->shellExecute() && item->shellExecute()->getLength() != 0) InserterMenuItemClick_ShellExecute(item);
    if (item->flags & ticlass::FlagSeparator) return;
    if (item->flags & ticlass::FlagCloseInserter) {
        TagInserterFunction(inserter->type, InserterClose);
        return;
    }
    if (item->command == ticlass::CommandReload) {
        // Reloading destroys this very item with its menu and toolbar, and the menu still works on
        // itself once its item's signal returns: the reload waits for the menu to finish.
        if (repeat.kind == RepeatLastClass::KindInserterItem) repeat = RepeatLastClass{};
        // The type is copied out because the delayed call must not hold the item or the action,
        // which the reload destroys.
        const int32_t type = inserter->type;
        // A zero timer fires once control is back in the event loop. With the main window as its
        // context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, &context.frame.mainWindow(), [this, type] { TagInserterFunction(type, InserterReload); });
        return;
    }
    if (item->command == ticlass::CommandEditFile) {
        TagInserterFunction(inserter->type, InserterEditFile);
        return;
    }
    // Reload and edit have returned by now; an item with another positive command inserts nothing.
    if (item->command > 0) return;
    insertItem(action, item, inserter);
}

// Prepares the item's text in steps that build on each other: expand placeholders, apply Shift,
// add the temporary character, split at the bar, then close the tag for XHTML.
void KyTagsFeature::insertItem(QAction*, ticlass* item, InserterClass*)
{
    std::u16string text = inserterTextOf(item->insertText.get());
    if (text.empty()) {
        focusEditor();
        return;
    }
    fileinfoclass* document = context.tabs.getCurrentTabControl() ? context.tabs.getActiveFileInfoClassPtr() : nullptr;
    const bool xhtml = document && document->editDoc && fileinfoclass::isXHTML(document->editDoc);
    // These item flags are handed on unchanged as insertion flags, so their bits must equal
    // InsertNewLine, InsertAsIs and InsertSpaceBefore.
    unsigned int flags = item->flags & (ticlass::FlagNewLine | ticlass::FlagAsIs | ticlass::FlagSpaceBefore);
    // In an XHTML document such an item keeps its case even when the upper-case option is on.
    if (xhtml && (item->flags & ticlass::FlagXhtmlAsIs)) flags |= InsertAsIs;
    if (item->state & ticlass::StateFromInsertText2) {
        std::u16string expanded, errors;
        KyExpandPlaceholders(placeholderSource(item), text, expanded, errors);
        // Any expansion error stops the insertion before the document is touched, so no
        // half-expanded text gets in.
        if (!errors.empty()) {
            context.frame.setStatusBarText((u"Failed (check inserttext2 syntax); more: " + errors).c_str(),
                                           KyStatusBar::Red | KyStatusBar::Beep);
            return;
        }
        text = expanded;
    }
    // With Shift held, the item's extra text goes in front. Only an item without one has a lone
    // character reference decoded, so "&amp;" is inserted as "&".
    if (KyKeyState::current().modifiers() & Qt::ShiftModifier) {
        if (item->shiftPrependText && item->shiftPrependText->getLength()) {
            text = inserterTextOf(item->shiftPrependText.get()) + text;
        } else if (text.size() > 1 && text.front() == u'&' && text.back() == u';') {
            StrStore decoded(text);
            decoded.replaceCharacterReferences(0);
            text = inserterTextOf(&decoded);
        }
    }
    KyEditView* view = context.frame.focusedEditView();
    if (!view) return;
    // 65001 is the code page number of UTF-8; it is set before the text goes in, and only when
    // there is a document record.
    if ((item->flags & ticlass::FlagUtf8) && document) document->setCodePage(65001, false);
    bool placeholder = false;
    // With no selection, an "x" fills the line that would be empty between the two halves. CR,
    // bar, CR splits into a start of CR plus "x" and an end of CR; the caret then stands behind
    // the "x" and InsertBackspaceAfter removes it. A selection fills that line itself.
    if (!view->hasSelection()) {
        placeholder = replaceAll(text, u"\t|\r\b", u"\tx|\r\b");
        if (!placeholder) placeholder = replaceAll(text, u"\r|\r", u"\rx|\r");
    }
    // The first bar marks where the caret or the selection goes; later bars remain as text in the
    // end part.
    const size_t bar = text.find(u'|');
    if (bar != std::u16string::npos) {
        std::u16string start = text.substr(0, bar), end = text.substr(bar + 1);
        // The last ">" is normally in the end part, so that is tried first: an end of "> becomes "
        // />. The start part is changed only when the end has none.
        if (xhtml && (item->flags & ticlass::FlagXhtmlSelfClose) && !closeLastTag(end)) closeLastTag(start);
        KyInsertHTMLTextEx(context, start.c_str(), end.c_str(), item, flags | (placeholder ? InsertBackspaceAfter : 0));
    } else {
        // Without a bar there is nothing to wrap: the text replaces the selection, and the item is
        // not passed, so its per-line texts play no part.
        if (xhtml && (item->flags & ticlass::FlagXhtmlSelfClose)) closeLastTag(text);
        KyInsertHTMLTextEx(context, text.c_str(), u"", nullptr, flags);
    }
    focusEditor();
}

// Collects what placeholders can refer to. Document and selection texts are copied now, while
// paths, environment, time and file checks are functions that run only if the expansion calls
// them. The item may be null.
KyPlaceholderSource KyTagsFeature::placeholderSource(const ticlass* item)
{
    KyPlaceholderSource source;
    fileinfoclass* document = context.tabs.getCurrentTabControl() ? context.tabs.getActiveFileInfoClassPtr() : nullptr;
    // Lets the expansion tell a missing document from one whose target or name is empty.
    source.hasDocument = document != nullptr;
    if (document) {
        const StrStore target = document->getFullTarget();
        source.fullTarget = inserterTextOf(&target);
        StrStore name;
        source.fileName = inserterTextOf(&document->getFilename(name, fileinfoclass::NameFilePart | fileinfoclass::NameAddress
                                                                  | fileinfoclass::NameNoUntitled));
    }
    KyEditView* view = context.frame.focusedEditView();
    source.selectionAvailable = view != nullptr;
    if (view) source.selection = view->selectedText16();
    const StrStore appData = KyTagSettings::appDataFolder();
    source.appData = inserterTextOf(&appData);
    source.checkExists = item && (item->shellFlags() & ticlass::ShellCheckExists);
    source.mapToUrl = [](const std::u16string& target) { return engineText(QXEPathToUrl, target); };
    source.rootFolder = [](const std::u16string& target) { return engineText(QXERootRelativeFolder, target); };
    source.environment = [](const std::u16string& name) { return KyEnvironment::get(name.c_str()); };
    // The placeholder's own format comes first, then the one in the engine's configuration. If
    // neither gives one, null is passed on to the date or time routine.
    source.now = [](const std::u16string& picture, bool time) {
        std::u16string format = picture;
        if (format.empty()) {
            const int64_t configuration = KyTagSettings::engineConfiguration();
            const char16_t* configured =
                configuration >= 0 && QXEIsBound() && QXEGetStringW
                    ? QXEGetStringW(configuration, time ? QXEConfigTextTimeFormat : QXEConfigTextDateFormat)
                    : nullptr;
            if (configured) format = configured;
        }
        StrStore out;
        if (time)
            TimeDateClass::getTime(out, format.empty() ? nullptr : format.c_str(), nullptr);
        else
            TimeDateClass::getDate(out, format.empty() ? nullptr : format.c_str(), nullptr);
        return inserterTextOf(&out);
    };
    source.fileExists = [](const std::u16string& path) { return KyPath::fileExists(path.c_str()); };
    return source;
}

// Nothing is started unless both the arguments and the program name expand without error. The
// arguments stay a list of separate strings up to the launcher.
void KyTagsFeature::InserterMenuItemClick_ShellExecute(const ticlass* item)
{
    std::u16string errors, program;
    const KyPlaceholderSource source = placeholderSource(item);
    const std::vector<std::u16string> arguments = KyExpandArguments(source, inserterTextOf(item->shellParams()), errors);
    // Skipped when the arguments already failed, so the message reports that first failure.
    if (errors.empty()) KyExpandPlaceholders(source, inserterTextOf(item->shellExecute()), program, errors);
    if (!errors.empty()) {
        context.frame.setStatusBarText((u"shellexecute failed; reason: " + errors).c_str(),
                                       KyStatusBar::Red | KyStatusBar::Beep);
        return;
    }
    // A program starts with its arguments; any other file goes to the desktop's opener.
    bool started = false;
    // An empty result means that the name is no program that can be found; an existing file is
    // then opened by the desktop, without the arguments. If it does not exist either, started
    // stays false.
    const std::u16string found = KyProcess::findProgram(program);
    if (!found.empty())
        started = KyLauncher::current().start(found, arguments);
    else if (KyPath::fileExists(program.c_str()))
        started = KyLauncher::current().openWithDesktop(program);
    if (!started) {
        // A name holding "/" is "found" as it is given: whether its file exists tells the two apart.
        const std::u16string tried = found.empty() ? program : found;
        // A file that exists but did not start is reported as access denied, a missing one as not
        // found.
        const int code = KyPath::fileExists(tried.c_str()) ? KyProcess::ShellAccessDenied : KyProcess::ShellNotFound;
        context.frame.setStatusBarText((u"ShellExecute() failed with return value of " + KyWide::decimal(code)
                                        + u". Does \"" + program + u"\" exist?")
                                           .c_str(),
                                       KyStatusBar::Red | KyStatusBar::Beep);
    }
}
