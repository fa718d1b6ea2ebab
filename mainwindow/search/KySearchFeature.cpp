// The Search commands: binding, the option items, the histories, the dialog and help.
#include "KySearchFeature.h"

#include "KyEditView.h"
#include "KyFindReplaceDialog.h"
#include "KyFormCommands.h"
#include "KyFormMessages.h"
#include "KyMainWindowStatus.h"
#include "KyRegistryExW.h"
#include "KySearchSettings.h"
#include "KyStatusBar.h"
#include "KyTaskDialogMBW.h"
#include "QXEBinding.h"
#include "StringArrayStore.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"
#include "qxeapi.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Settings = KySearchSettings::Word;

// The dialog record's values in the stored list: Direction, Start, ReplaceAllBounds, Options.
constexpr size_t StoredDialogValues = 4;
// addStringEx2: at the end, no cut.
constexpr unsigned int StringArrayStoreAppend = 0x20 | 0x40;

// Reads the comma-separated list that writeDialogSettings stores. An empty piece adds no number,
// so the comma at the end of "0,1,0,5," does not make a fifth value. Characters other than digits
// and the minus sign are ignored, and a piece holding none of the digits counts as 0.
std::vector<int> parseNumbers(const std::u16string& text)
{
    std::vector<int> out;
    std::u16string digits;
    auto take = [&] {
        if (digits.empty()) return;
        long long v = 0;
        bool negative = false;
        for (char16_t c : digits) {
            if (c == u'-') negative = true;
            else if (c >= u'0' && c <= u'9') v = v * 10 + (c - u'0');
            // Clamping after each digit keeps v far from overflow however long the piece is, and
            // makes the cast to int below fit.
            if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
        }
        out.push_back(static_cast<int>(negative ? -v : v));
        digits.clear();
    };
    for (char16_t c : text) {
        if (c == u',')
            take();
        else
            digits += c;
    }
    take();
    return out;
}

void setChecked(KyFormCommands* commands, const char16_t* name, bool on)
{
    // Does nothing when the commands are not registered yet or have no action of that name.
    if (QAction* action = commands ? commands->find(name) : nullptr) action->setChecked(on);
}

}  // namespace

KySearchFeature::~KySearchFeature()
{
    // Histories changed by the dialog reach the registry here; showDialog stores only the options.
    saveSearchReplaceStrings(SaveFindHistory | SaveReplaceHistory);
}

void KySearchFeature::registerCommands(KyFormCommands& commands)
{
    // Kept so that the popup handlers can find their actions. The handlers capture this, so the
    // feature must live as long as the commands may call them.
    formCommands = &commands;
    commands.handle(u"SearchFindClick", [this](QAction* sender) { SearchFindClick(sender); });
    commands.handle(u"SearchFindNextClick", [this](QAction* sender) { SearchFindNextClick(sender); });
    commands.handle(u"SearchFindInFilesClick", [this](QAction*) { SearchFindInFilesClick(); });
    commands.handle(u"SearchReplaceClick", [this](QAction* sender) { SearchReplaceClick(sender); });
    commands.handle(u"SearchReplaceAllOpenClick", [this](QAction* sender) { SearchReplaceAllOpenClick(sender); });
    commands.handle(u"ViewLastReplaceAllOpenResultsClick", [this](QAction*) { ViewLastReplaceAllOpenResultsClick(); });
    commands.handle(u"SearchSearchContinuesClick", [this](QAction*) { SearchSearchContinuesClick(); });
    commands.handle(u"SearchDisplayContinueMessageClick", [this](QAction*) { SearchDisplayContinueMessageClick(); });
    commands.handle(u"SearchExcludeWBSourceClick", [this](QAction*) { SearchExcludeWBSourceClick(); });
    commands.handle(u"ClearFindReplaceHistoryClick", [this](QAction*) { ClearFindReplaceHistoryClick(); });
    commands.handlePopup(u"SearchReplaceIInAllOptionsPopup", [this](QMenu*) { SearchReplaceIInAllOptionsPopup(); });
    commands.handlePopup(u"Search1Popup", [this](QMenu*) { Search1Popup(); });
}

// ---- option items ----

bool KySearchFeature::searchContinues() const
{
    return KySearchSettings::isSet(Settings::EditorFlags40, prgconfigclass::Flags40SearchNextDocument);
}

void KySearchFeature::SearchSearchContinuesClick()
{
    if (context.frame.shuttingDown()) return;
    // The handler changes only the stored flag; Search1Popup sets the check mark from it when the
    // menu opens.
    KySearchSettings::toggle(Settings::EditorFlags40, prgconfigclass::Flags40SearchNextDocument);
}

void KySearchFeature::SearchDisplayContinueMessageClick()
{
    if (context.frame.shuttingDown()) return;
    KySearchSettings::toggle(Settings::InterfaceFlags3, interfaceclass::Flags3ContinueMessages);
}

void KySearchFeature::SearchExcludeWBSourceClick()
{
    if (context.frame.shuttingDown()) return;
    KySearchSettings::toggle(Settings::InterfaceFlags4, interfaceclass::Flags4ExcludeBrowserSource);
}

void KySearchFeature::Search1Popup()
{
    // The check mark is read from the stored setting each time, so a change made elsewhere shows
    // as well.
    setChecked(formCommands, u"SearchSearchContinues", searchContinues());
}

void KySearchFeature::SearchReplaceIInAllOptionsPopup()
{
    // These two items get their marks only here; the continue item is in both menus and is left to
    // Search1Popup.
    setChecked(formCommands, u"SearchDisplayContinueMessage",
               KySearchSettings::isSet(Settings::InterfaceFlags3, interfaceclass::Flags3ContinueMessages));
    setChecked(formCommands, u"SearchExcludeWBSource",
               KySearchSettings::isSet(Settings::InterfaceFlags4, interfaceclass::Flags4ExcludeBrowserSource));
    // The Options submenu shows the continue item too.
    Search1Popup();
}

// ---- histories ----

void KySearchFeature::loadSearchReplaceStrings()
{
    KyRegistryExW registry;
    searchDlgOptions.Searches.readFromRegistry(&registry, HKEY_CURRENT_USER, SearchStringsKey, -2, 0);
    searchDlgOptions.Replaces.readFromRegistry(&registry, HKEY_CURRENT_USER, ReplaceStringsKey, -2, 0);
    readDialogSettings();
    // From here on saveSearchReplaceStrings may write. Set it only after both histories have been
    // read.
    formFlags |= HistoriesLoaded;
}

void KySearchFeature::saveSearchReplaceStrings(unsigned int flags)
{
    // Without this test, a feature destroyed before it loaded anything would save its empty
    // histories over the stored ones.
    if (!(formFlags & HistoriesLoaded)) return;
    auto save = [](const StringArrayStore& history, const char16_t* key) {
        // Saves from a copy, so the history in memory keeps its full length. As the newest entries
        // come first, the cut drops the oldest.
        StringArrayStore first;
        const size_t n = std::min<size_t>(history.getCount(), SavedHistoryEntries);
        for (size_t i = 0; i < n; ++i) {
            // Entries are added at the end, in order, so the stored list is newest first as well.
            // A null entry is skipped.
            const StrStore* entry = history.getStrStorePtr(static_cast<long long>(i));
            long long at = -1;
            if (entry) first.addStringEx2(entry->c_str(), 1, &at, StringArrayStoreAppend);
        }
        KyRegistryExW registry;
        first.writeToRegistry(&registry, HKEY_CURRENT_USER, key, -2, 0);
    };
    if (flags & SaveFindHistory) save(searchDlgOptions.Searches, SearchStringsKey);
    if (flags & SaveReplaceHistory) save(searchDlgOptions.Replaces, ReplaceStringsKey);
}

void KySearchFeature::ClearFindReplaceHistoryClick()
{
    if (context.frame.shuttingDown()) return;
    QMainWindow* owner = &context.frame.mainWindow();
    bool cleared = false;
    struct Step {
        const char16_t* question;
        const char16_t* caption;
        // A reference, so that clearing through the step empties the dialog record's own history
        // and not a copy.
        StringArrayStore& history;
        unsigned int saveFlag;
        const char16_t* done;
    };
    const Step steps[] = {
        {u"Clear the find history strings?", u"Quillmark: Clear Find History?", searchDlgOptions.Searches,
         SaveFindHistory, u"Cleared find history."},
        {u"Clear the replace history strings?", u"Quillmark: Clear Replace History?", searchDlgOptions.Replaces,
         SaveReplaceHistory, u"Cleared replace history."},
    };
    // Each history has its own question, and a No to the first still leads to the second. If both
    // are cleared, the second status text replaces the first.
    for (const Step& step : steps) {
        if (KyTaskDialogMBW(owner, step.question, step.caption, MB_ICONQUESTION | MB_YESNO, step.question) != IDYES)
            continue;
        step.history.clear();
        // Saved at once with only this step's flag, so the other history is not written.
        saveSearchReplaceStrings(step.saveFlag);
        context.frame.setStatusBarText(step.done, KyStatusBar::Green);
        cleared = true;
    }
    // Shown only when both questions were declined; one Yes is enough to keep the green text.
    if (!cleared) context.frame.setStatusBarText(u"Nothing cleared.", KyStatusBar::Blue);
}

// ---- the dialog record's stored values ----

void KySearchFeature::readDialogSettings()
{
    const std::vector<int> values = parseNumbers(KySearchSettings::dialogOptions());
    // A missing or short list changes nothing: the record keeps the values it has, rather than
    // taking some from the list and some not.
    if (values.size() < StoredDialogValues) return;
    // The first three values have two choices each, and any unknown number falls back to the
    // forward direction, the cursor or the whole text. A stored direction of 99 is thus read as
    // sdForward.
    searchDlgOptions.Direction = values[0] == sdBackward ? sdBackward : sdForward;
    searchDlgOptions.Start = values[1] == ssTextStartEnd ? ssTextStartEnd : ssCursor;
    searchDlgOptions.ReplaceAllBounds = values[2] == rbSelection ? rbSelection : rbAllText;
    // Taken as it is, with no check of the bits.
    searchDlgOptions.Options = values[3];
}

void KySearchFeature::writeDialogSettings() const
{
    std::u16string text;
    // The order must stay the one readDialogSettings reads by index, and the count must stay
    // StoredDialogValues. A new value belongs at the end, or lists already stored would be read
    // wrongly.
    for (int v : {searchDlgOptions.Direction, searchDlgOptions.Start, searchDlgOptions.ReplaceAllBounds,
                  searchDlgOptions.Options}) {
        const std::string digits = std::to_string(v);
        text.append(digits.begin(), digits.end());
        text += u',';
    }
    KySearchSettings::setDialogOptions(text);
}

// ---- the dialog, help and the last report ----

KyFindTarget KySearchFeature::findTarget() const
{
    // Without a command editor the target is empty and its searches answer NotFound. Call this
    // before a dialog opens, as the target must not depend on the focus afterwards.
    return KyFindTarget(context.frame.commandEditor());
}

int KySearchFeature::showDialog(const KyFindTarget& target, const QString& title, bool replacing, KySearchArgs& args)
{
    // A selection within one line is offered as the text to find.
    KyFindReplaceDialog dialog(&context.frame.mainWindow(), title, replacing, searchDlgOptions, target.offeredText());
    dialog.onHelp = [this] { FindReplaceHelpClick(); };
    // A runDialog that is set takes the place of exec(), so it must leave the dialog with its
    // answer before it returns.
    if (runDialog)
        runDialog(dialog);
    else
        dialog.exec();
    // Called for a cancelled dialog too, where it changes nothing. args is filled in either case,
    // so a caller must look at the answer before using it.
    dialog.storeInto(searchDlgOptions);
    args = dialog.args();
    if (dialog.answer() != KyFindReplaceDialog::Cancelled) writeDialogSettings();
    // Cancelled is 0, so the result can be tested as a truth value.
    return dialog.answer();
}

void KySearchFeature::FindReplaceHelpClick()
{
    if (context.frame.shuttingDown()) return;
    // With the binding or this function absent, the Help button does nothing.
    if (QXEIsBound() && QXEDisplayHelpW)
    {
        const KyMainWindowStatus* status = KyGetMainWindowStatus();
        QXEDisplayHelpW(status ? status->applicationWindow() : 0, QXEHelpTopic, u"findreplace_dialog.htm", 0);
    }
}

void KySearchFeature::ViewLastReplaceAllOpenResultsClick()
{
    if (context.frame.shuttingDown()) return;
    using namespace KyMessageFlags;
    // An empty text means there is no report to show, so the user gets a message instead of an
    // empty box.
    if (replaceAllOpenResults.getLength() == 0) {
        context.frame.displayMessage(u"No results available.", u"Quillmark: Not Available", Information, nullptr,
                                     nullptr);
        return;
    }
    context.frame.displayMessage(replaceAllOpenResults.c_str(), u"Quillmark: Replace Results", Information | NoStatus,
                                 u"Replace results.", nullptr);
}

// ---- the views' searches ----

KyEditView* KySearchFeature::otherView(const KyEditView* view) const
{
    // Compares places only: a null view equals an LMDEdit1 that is null and would return LMDEdit2.
    // Callers have to test view themselves, as syncSearchArgs does.
    if (view == context.parts.LMDEdit1) return context.parts.LMDEdit2;
    if (view == context.parts.LMDEdit2) return context.parts.LMDEdit1;
    return nullptr;
}

void KySearchFeature::syncSearchArgs(KyEditView* view)
{
    KyEditView* other = otherView(view);
    if (!view || !other) return;
    // Both references are held at once, so viewSearch must keep the first valid while it looks up
    // the second.
    const KyViewSearch& from = viewSearch(view);
    KyViewSearch& to = viewSearch(other);
    // When the arguments already agree, the other view keeps its own search state. Otherwise
    // arguments and state are copied together, so that the state belongs to the arguments beside
    // it.
    if (to.args == from.args) return;
    to.args = from.args;
    to.state = from.state;
}

void KySearchFeature::LMDDisplayMessage(KyEditView* view, int kind)
{
    // Other kinds of message are dropped here without a word.
    if (kind != MessageNotFound || !view) return;
    const std::u16string text = u"Search string '" + viewSearch(view).args.text + u"' not found";
    context.frame.displayMessage(text.c_str(), u"Quillmark: Not Found",
                                 KyMessageFlags::Information | KyMessageFlags::EscapedNewLines,
                                 u"Search string not found.", nullptr);
}

void KySearchFeature::reportBadPattern(const std::u16string& error)
{
    // The reason is added as it was given, so an empty one leaves the sentence ending at the
    // colon.
    const std::u16string text = u"The regular expression is not valid: " + error;
    context.frame.displayMessage(text.c_str(), u"Quillmark: Not Found", KyMessageFlags::Error,
                                 u"Search string not valid.", nullptr);
}
