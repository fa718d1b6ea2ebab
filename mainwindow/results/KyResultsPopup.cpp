// The results popup menu: its opening, the engine's per-message options (type, disabling, the
// tag-name program flags), the display options' check marks, and copying and saving the messages.
#include "KyMessageBox.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"
#include "KyHelpSettings.h"
#include "interfaceclass.h"

#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyResultsViews.h"
#include "KyServices.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "msginfoclass.h"
#include "tabinfoclass.h"

#include "AddNewFileTabArgsClass.h"
#include "KyDialogLaunchers.h"
#include "KyFileFeature.h"
#include "KyFormCommands.h"
#include "KyFormMessages.h"
#include "KyResultsFeature.h"
#include "KyValidateFeature.h"
#include "KyWindowTips.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

#include <string>

namespace {

// The run-time items' object names begin with this, so that the next opening finds them.
const QString FlagItemPrefix = QStringLiteral("ResultsPopupFlagItem");
// The item data of the disabling items: the message's id and match text, not the message, which
// a new validation may free while the menu is open.
constexpr const char* MatchTextProperty = "matchText";

// Shown by showTip_MessageChange after a type or disabling change. Those handlers only write to
// the engine's configuration and do not validate again, so the messages already listed stay as
// they are.
const char16_t* const MessageChangeTip =
    u"\nPlease note that you'll need to revalidate the document (like with F6) before any changes to the validator "
    u"messages take effect.\n\nChanges include disabling a message or changing its type (like from error to warning).";

// A negative number means that there is no usable configuration; engineReady tests for that, and
// zero counts as valid.
int64_t configuration()
{
    return KyHelpSettings::editorConfiguration();
}

// Handlers that read or write the configuration check this first. Both parts are needed: the
// engine's functions must be bound, and there must be a configuration to pass to them.
bool engineReady()
{
    return QXEIsBound() && configuration() >= 0;
}

// The caption with its first "&" removed.
QString plainCaption(const QAction* item)
{
    QString text = item->text();
    // Only the first "&" goes, so "&Open Link" becomes "Open Link" and can be compared by its
    // visible words wherever the mnemonic sits. A caption without one is returned unchanged.
    const qsizetype amp = text.indexOf(u'&');
    if (amp >= 0) text.remove(amp, 1);
    return text;
}

// The type item's engine value: Error 1, Warning 2, Message 4, Comment 3, Default 5.
int32_t typeOfItem(const QAction* item)
{
    // A null item gives an empty name, which matches none of the comparisons and so ends as Error,
    // like any other unknown name. The names must stay the same as those in TypeItems.
    const QString name = item ? item->objectName() : QString();
    if (name == u"ResultsPopupChangeToWarning") return QXETypeWarning;
    if (name == u"ResultsPopupChangeToMessage") return QXETypeMessage;
    if (name == u"ResultsPopupChangeToComment") return QXETypeComment;
    if (name == u"ResultsPopupChangeToDefault") return QXETypeDefault;
    return QXETypeError;
}

// The items that ResultsPopupMessageOptionsClick fills with the message id and checks by type. A
// new type needs an entry here and a case in typeOfItem, or it would be treated as Error.
const char16_t* const TypeItems[] = {u"ResultsPopupChangeToError", u"ResultsPopupChangeToWarning",
                                     u"ResultsPopupChangeToMessage", u"ResultsPopupChangeToComment",
                                     u"ResultsPopupChangeToDefault"};

std::u16string decimal(int64_t value)
{
    return KyWide::decimal(value);
}

}  // namespace

// Ties command names to handlers. The copy and save commands share one function each and differ
// only in the flags they pass, while the two submenus are refreshed on aboutToShow so that their
// marks reflect the settings at that moment.
void KyResultsFeature::registerPopupCommands(KyFormCommands& commands)
{
    commands.handlePopup(u"ResultsPopupMenuPopup", [this](QMenu* menu) { ResultsPopupMenuPopup(menu); });
    commands.handle(u"ResultsPopupChangeToErrorClick", [this](QAction* sender) { ResultsPopupChangeToErrorClick(sender); });
    commands.handle(u"ResultsPopupDisableMessageUsingIDClick",
                    [this](QAction* sender) { ResultsPopupDisableMessageUsingIDClick(sender); });
    commands.handle(u"ResultsPopupDisableMessageUsingExactMatchClick",
                    [this](QAction* sender) { ResultsPopupDisableMessageUsingExactMatchClick(sender); });
    commands.handle(u"ResultsPopupFlagOptionsClick", [this](QAction*) { ResultsPopupFlagOptionsClick(); });
    commands.handle(u"ResultsPopupMessageIDOptionsClick", [this](QAction*) {
        if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
        KyDialogLaunchers::ShowValidatorOptions(&context.frame.mainWindow(), QXEOptionsMessageIdPage);
    });
    commands.handle(u"ResultsPopupQuickHelpClick", [this](QAction*) {
        if (context.frame.shuttingDown() || !QXEIsBound()) return;
        // The engine explains the selected message's group (its id), or messages in general.
        const msginfoclass* message = getActiveMsgInfoPtr();
        // A missing message and one without a positive id both become 0, which asks for the
        // general explanation.
        const int32_t id = message && message->idOf() > 0 ? message->idOf() : 0;
        QXEDisplayMessage(static_cast<QXEOwner>(context.frame.mainWindow().winId()), QXEDialogQuickHelp, id);
    });
    commands.handle(u"ResultsListClearClick", [this](QAction*) { ResultsListClearClick(); });
    commands.handle(u"ResultsListRefreshClick", [this](QAction*) { ResultsListRefreshClick(); });
    commands.handle(u"ResultsPopupCopyToClipboardClick", [this](QAction*) { copyMessagesToClipboard(0); });
    commands.handle(u"ResultsPopupCopyToClipboardInXMLClick",
                    [this](QAction*) { copyMessagesToClipboard(fileinfoclass::ExportXml); });
    commands.handle(u"ResultsPopupCopyToClipboardInCSVClick",
                    [this](QAction*) { copyMessagesToClipboard(fileinfoclass::ExportCsv); });
    // The selected-message command uses the same export as the others; ExportCurrentOnly limits it
    // to one message and also makes copyMessagesToClipboard leave the keyboard focus where it is.
    commands.handle(u"ResultsPopupCopySelectedToClipboardInTextClick",
                    [this](QAction*) { copyMessagesToClipboard(fileinfoclass::ExportCurrentOnly); });
    commands.handle(u"ResultsPopupSaveToFileAsTextClick",
                    [this](QAction* sender) { exportToTextFunction(sender, ExportFileMessages); });
    commands.handle(u"ResultsPopupSaveToFileAsXMLClick",
                    [this](QAction* sender) { exportToTextFunction(sender, ExportFileMessages | ExportFileXml); });
    commands.handle(u"ResultsPopupSaveToFileAsCSVClick",
                    [this](QAction* sender) { exportToTextFunction(sender, ExportFileMessages | ExportFileCsv); });
    // The submenus' openings.
    if (QMenu* options = commands.menu(u"ResultsPopupMessageOptions"))
        QObject::connect(options, &QMenu::aboutToShow, options, [this] { ResultsPopupMessageOptionsClick(); });
    if (QMenu* options = commands.menu(u"ResultsPopupOptions"))
        QObject::connect(options, &QMenu::aboutToShow, options, [this] { ResultsPopupOptionsClick(); });
}

// ---- opening ----

void KyResultsFeature::ResultsPopupMenuPopup(QMenu* menu)
{
    if (context.frame.shuttingDown() || !menu) return;
    KyActionRegistry& actions = context.parts.actions;
    // Validate is enabled only when the active document has an editor document and the pane holds
    // more than white space. With no active pane the item keeps its earlier state.
    if (KyEditView* pane = context.parts.activeEdit) {
        const fileinfoclass* shown = context.tabs.getActiveFileInfoClassPtr();
        bool hasText = false;
        if (shown && shown->editDoc) {
            hasText = !pane->text().trimmed().isEmpty();
        }
        if (QAction* validate = actions.find(u"ResultsPopupValidateHTML")) validate->setEnabled(hasText);
    }
    // The link items of an earlier opening go, and separators left at the top.
    for (QAction* item : menu->actions()) {
        // "Open Link" is nine characters, so comparing the first nine also catches longer captions
        // such as "Open Link in Browser", whatever their case. Items marked with the linkItem
        // property go regardless of caption. actions() returns a copy of the list, so removing
        // entries does not disturb the loop.
        if (plainCaption(item).left(9).compare(QStringLiteral("Open Link"), Qt::CaseInsensitive) == 0
            || item->property("linkItem").toBool()) {
            menu->removeAction(item);
            // Only items that the menu itself owns are deleted; one owned elsewhere is just
            // detached, so its owner can use it again. Deletion is deferred to the event loop,
            // since this runs while the menu is opening.
            if (item->parent() == menu) item->deleteLater();
        }
    }
    // The list is fetched anew on each pass because every removal brings another item to the
    // front. This ends at the first real item or when the menu is empty.
    while (!menu->actions().isEmpty() && menu->actions().front()->isSeparator()) {
        QAction* separator = menu->actions().front();
        menu->removeAction(separator);
    }
    if (fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr()) {
        // A negative results number means that the document has no validation results, so there is
        // nothing to clear or copy. Without an active document both items keep their previous
        // state.
        const bool hasResults = document->results >= 0;
        for (const char16_t* name : {u"ResultsListClear", u"ResultsPopupCopyToClipboard"})
            if (QAction* item = actions.find(name)) item->setEnabled(hasResults);
    }
    QAction* messageOptions = actions.find(u"ResultsPopupMessageOptions");
    QAction* otherOptions = actions.find(u"ResultsPopupOptions");
    const bool linksTab = context.parts.resultsWindow->views.activeSheet() == KyResultsViews::LinksSheet;
    bool linkItems = false;
    if (linksTab) {
        if (messageOptions) messageOptions->setVisible(false);
        // With Message Options hidden on the Links tab, the other submenu borrows its icon; the
        // branch for the other tabs takes it away again.
        if (otherOptions && messageOptions) otherOptions->setIcon(messageOptions->icon());
        if (insertLinkItems) linkItems = insertLinkItems(menu);
    } else {
        if (messageOptions) messageOptions->setVisible(true);
        if (otherOptions) otherOptions->setIcon(QIcon());
    }
    // Link items take the place of the message options, so their hint is not needed. On the Links
    // tab without such items the code goes on and still sets the enabled state and the hint.
    if (linkItems || !messageOptions) return;
    const msginfoclass* message = getActiveMsgInfoPtr();
    messageOptions->setEnabled(message != nullptr);
    // No message is treated like a message without an id: -1 and 0 both lead to the last hint
    // below, though only a real message leaves the submenu enabled.
    const int32_t id = message ? message->idOf() : -1;
    QString hint;
    if (id > 0) {
        // The readiness test comes first so that the engine is not called when it is unbound or
        // has no configuration. In that case, as with any answer other than 1, the hint reports a
        // configuration problem.
        const bool sound = engineReady() && QXEGetIntegerEZ(configuration(), QXEConfigIntMessageIdsSound) == 1;
        hint = sound ? QStringLiteral("This message's ID is %1.").arg(id)
                     : QStringLiteral("There is a problem with the message ID configuration so some options are not "
                                      "available.");
    } else {
        hint = QStringLiteral("This message does not have a message ID so some options are not available.");
    }
    messageOptions->setStatusTip(hint);
    messageOptions->setToolTip(hint);
}

void KyResultsFeature::ResultsPopupMessageOptionsClick()
{
    if (context.frame.shuttingDown()) return;
    KyActionRegistry& actions = context.parts.actions;
    QAction* item = actions.find(u"ResultsPopupMessageOptions");
    // The submenu hangs on its action, so both must exist. The menu is filled when it is about to
    // show, which lets it follow the message selected at that moment.
    QMenu* menu = item ? item->menu() : nullptr;
    if (!menu) return;
    const msginfoclass* message = getActiveMsgInfoPtr();
    if (!message) {
        // Nothing below can be filled in without a message, so the submenu is disabled; the next
        // opening of the results popup sets its enabled state again from the selection.
        item->setEnabled(false);
        return;
    }
    // The flag items of an earlier opening.
    for (QAction* old : menu->actions())
        if (old->objectName().startsWith(FlagItemPrefix)) {
            // Run-time items are found by their object name prefix, so each one created below must
            // carry it or it would pile up with every opening.
            menu->removeAction(old);
            old->deleteLater();
        }
    item->setEnabled(true);
    item->setVisible(true);
    if (QAction* other = actions.find(u"ResultsPopupOptions")) other->setIcon(QIcon());

    const int64_t config = configuration();
    const bool engine = engineReady();
    // A message carries up to two flag numbers, and a value of zero or less means none. The
    // separator is added only when at least one is present.
    if (message->flagNumbers[0] > 0 || message->flagNumbers[1] > 0) {
        auto* separator = new QAction(menu);
        separator->setSeparator(true);
        separator->setObjectName(FlagItemPrefix + QStringLiteral("Separator"));
        // The separator goes in before the flag items because each of those is inserted above
        // whatever is then on top, which leaves it between them and the fixed items. For an empty
        // menu value(0) is null, and insertAction then appends.
        menu->insertAction(menu->actions().value(0), separator);
    }
    // The second flag's items first, so that the first flag's end on top.
    for (int which = 1; which >= 0; --which) {
        // With flag numbers 12 and 30, the pass for 30 puts its two items on top, then the pass
        // for 12 puts its pair above them. The result is toggle 12, help 12, toggle 30, help 30,
        // separator.
        const int32_t n = message->flagNumbers[which];
        if (n <= 0) continue;
        // Without a ready engine the flag counts as off, so the item reads "Enable"; clicking it
        // then does nothing, because ResultsPopupMenuFlagClick checks the engine itself.
        const bool on = engine && getFlag(config, QXEConfigWordTagNameFlags, n) == 1;
        auto* toggle = new QAction(menu);
        toggle->setObjectName(FlagItemPrefix + (on ? QStringLiteral("Disable%1") : QStringLiteral("Enable%1")).arg(n));
        toggle->setText(on ? QStringLiteral("Disable Flag %1 (currently enabled)").arg(n)
                           : QStringLiteral("Enable Flag %1 (currently disabled)").arg(n));
        toggle->setStatusTip(on ? QStringLiteral("Disable this flag which normally (but not always) affects whether "
                                                 "this message and similar messages are displayed.")
                                : QStringLiteral("Enable this flag which normally (but not always) affects whether "
                                                 "this message and similar messages are displayed."));
        toggle->setData(n);
        // The wish to enable or disable is fixed now, in keeping with the caption the user sees.
        // Using the item as the connection's context ends the connection when the item is deleted
        // at a later opening.
        QObject::connect(toggle, &QAction::triggered, toggle,
                         [this, toggle, on] { ResultsPopupMenuFlagClick(toggle, !on); });
        auto* help = new QAction(menu);
        help->setObjectName(FlagItemPrefix + QStringLiteral("Help%1").arg(n));
        help->setText(QStringLiteral("What Does Flag %1 do?").arg(n));
        help->setStatusTip(QStringLiteral("Open the help file and go to the description of this flag."));
        help->setData(n);
        QObject::connect(help, &QAction::triggered, help, [this, help] { ResultsPopupHelpFlagClick(help); });
        // Both items are inserted before the same old top item, which keeps the toggle above its
        // help item.
        QAction* top = menu->actions().value(0);
        menu->insertAction(top, toggle);
        menu->insertAction(top, help);
    }

    const int32_t id = message->idOf();
    const QString match = QString::fromStdU16String(message->exactText());
    QAction* byText = actions.find(u"ResultsPopupDisableMessageUsingExactMatch");
    QAction* byId = actions.find(u"ResultsPopupDisableMessageUsingID");
    QAction* typeMenu = actions.find(u"ResultsPopupChangeMessageTypeToSubmenu");
    if (byText) {
        // The text is stored on the action because the click handler reads it from there and never
        // goes back to the message.
        byText->setProperty(MatchTextProperty, match);
        // The check mark means disabled, so it is set when the engine returns 0 for enabled.
        // Without an engine the item is left unchecked.
        byText->setChecked(engine && QXEGetInteger4EZW(config, QXENameTextEnabled, match.toStdU16String().c_str()) == 0);
        byText->setEnabled(message->mayDisable);
    }
    // Type changes and disabling by id need a positive id, but matching by text does not, which is
    // why the text item was set up first. Clearing the item's data makes toInt() give 0, and the
    // id handler stops on that.
    if (id <= 0) {
        if (typeMenu) typeMenu->setEnabled(false);
        if (byId) {
            byId->setEnabled(false);
            byId->setData(QVariant());
        }
        return;
    }
    if (typeMenu) typeMenu->setEnabled(true);
    if (byId) {
        byId->setEnabled(message->mayDisable);
        byId->setChecked(engine && QXEGetInteger2EZ(config, QXEConfigMessageEnabled, id) == 0);
        byId->setData(id);
    }
    // When the engine is not ready, -1 equals none of the values typeOfItem returns, so no type is
    // checked. Otherwise a message whose type is Warning (2) checks just the Warning item.
    const int64_t type = engine ? QXEGetInteger2EZ(config, QXEConfigMessageType, id) : -1;
    for (const char16_t* name : TypeItems)
        if (QAction* typeItem = actions.find(name)) {
            // The id travels with each item, so ResultsPopupChangeToErrorClick knows which message
            // to change without looking at the selection again.
            typeItem->setData(id);
            typeItem->setChecked(typeOfItem(typeItem) == type);
        }
}

void KyResultsFeature::ResultsPopupOptionsClick()
{
    const interfaceclass* record = KyHelpSettings::interfaceRecord();
    if (context.frame.shuttingDown() || !record) return;
    const interfaceclass& settings = *record;
    // Pairs each menu item with the state of its settings bit. The marks are recomputed at every
    // opening, so changes made to these options elsewhere show up too.
    const struct {
        const char16_t* item;
        bool on;
    } marks[] = {
        {u"ResultsPopupOptionsJumpToFirst", (settings.flags2 & interfaceclass::Flags2JumpToFirst) != 0},
        {u"ResultsPopupOptionsSelectText", (settings.flags2 & interfaceclass::Flags2SelectText) != 0},
        {u"ResultsPopupOptionsSingleClickFocus", (settings.flags2 & interfaceclass::Flags2SingleClickFocus) != 0},
        {u"ResultsPopupOptionsUseLargerFont", (settings.flags4 & interfaceclass::Flags4LargerResultsFont) != 0},
        {u"ResultsPopupOptionsMsgWindowShowsAll", (settings.flags5 & interfaceclass::Flags5MsgWindowShowsAll) != 0},
        {u"ResultsPopupOptionsShowMessageWindow", (settings.flags3 & interfaceclass::Flags3MessageWindow) != 0},
        {u"ResultsPopupOptionsAlwaysShowMsgWindow", (settings.flags3 & interfaceclass::Flags3MessageWindowAlways) != 0},
    };
    for (const auto& mark : marks)
        if (QAction* item = context.parts.actions.find(mark.item)) item->setChecked(mark.on);
    if (QAction* item = context.parts.actions.find(u"ResultsPopupOptionsShowMessageWindow")) item->setEnabled(true);
}

// ---- message options ----

void KyResultsFeature::showTip_MessageChange()
{
    // The run flag is set before the user's tip setting is read, so the first change uses up the
    // only chance. If tips are off then, turning them on later in the same run does not bring this
    // one back.
    if (context.parts.formFlags & FormFlagMessageChangeTip) return;
    context.parts.formFlags |= FormFlagMessageChangeTip;
    const interfaceclass* settings = KyHelpSettings::interfaceRecord();
    if (!settings || !(settings->tipFlags2 & interfaceclass::TipFlags2MessageChange)) return;
    if (KyWindowTips* tips = KyGetWindowTips()) tips->showTipOnForm(MessageChangeTip, 0);
}

void KyResultsFeature::ResultsPopupChangeToErrorClick(QAction* sender)
{
    if (context.frame.shuttingDown() || !sender) return;
    // Missing data converts to 0, so an item that never received an id from the submenu's opening
    // changes nothing.
    const int id = sender->data().toInt();
    if (id <= 0 || !engineReady()) return;
    // The sender's object name selects the type, so one handler can serve several items: Change To
    // Warning carrying id 120 stores type 2 for message 120.
    QXESetInteger2(configuration(), QXEConfigMessageType, id, typeOfItem(sender));
    showTip_MessageChange();
}

void KyResultsFeature::ResultsPopupDisableMessageUsingIDClick(QAction* sender)
{
    if (context.frame.shuttingDown() || !sender) return;
    const int id = sender->data().toInt();
    if (id <= 0 || !engineReady()) return;
    // Shown checked (disabled) at the opening: the click enables the messages again, else disables them.
    const int32_t enable = QXEGetInteger2EZ(configuration(), QXEConfigMessageEnabled, id) == 0 ? 1 : 0;
    // The new value is derived from the engine's current state rather than the item's check mark,
    // which Qt may already have flipped by the time this runs.
    QXESetInteger2(configuration(), QXEConfigMessageEnabled, id, enable);
    showTip_MessageChange();
}

void KyResultsFeature::ResultsPopupDisableMessageUsingExactMatchClick(QAction* sender)
{
    if (context.frame.shuttingDown() || !sender) return;
    // The text is the one stored when the submenu opened. An empty text identifies no message, so
    // the handler stops before asking the engine.
    const std::u16string match = sender->property(MatchTextProperty).toString().toStdU16String();
    if (match.empty() || !engineReady()) return;
    // Reads the present state and writes its opposite: 0 (disabled) becomes 1, and anything else
    // becomes 0.
    const int32_t enable = QXEGetInteger4EZW(configuration(), QXENameTextEnabled, match.c_str()) == 0 ? 1 : 0;
    QXESetInteger4W(configuration(), QXENameTextEnabled, match.c_str(), enable);
    showTip_MessageChange();
}

void KyResultsFeature::ResultsPopupFlagOptionsClick()
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    // The Styles sheet leads to the CSS flags page; every other sheet leads to the HTML one.
    const bool css = context.parts.resultsWindow->views.activeSheet() == KyResultsViews::StylesSheet;
    KyDialogLaunchers::ShowValidatorOptions(&context.frame.mainWindow(),
                                            css ? QXEOptionsCssFlagsPage : QXEOptionsHtmlFlagsPage);
}

void KyResultsFeature::ResultsPopupHelpFlagClick(QAction* sender)
{
    if (context.frame.shuttingDown() || !sender || !QXEIsBound()) return;
    // The flag number comes from the data set when the help item was created. Only a bound engine
    // is required here, since no configuration is read.
    const int64_t n = sender->data().toInt();
    QXEDisplayHelp(static_cast<int64_t>(context.frame.mainWindow().winId()), QXEHelpMessage, n, 0);
}

void KyResultsFeature::ResultsPopupMenuFlagClick(QAction* sender, bool enable)
{
    if (context.frame.shuttingDown() || !sender || !engineReady()) return;
    const int32_t n = sender->data().toInt();
    if (n <= 0) return;
    const int64_t config = configuration();
    const std::u16string number = decimal(n);
    // The state is read again because it may have changed since the menu item was captioned. If
    // the flag is already as wanted, the user is told so and nothing is written.
    const bool on = getFlag(config, QXEConfigWordTagNameFlags, n) == 1;
    if (on == enable) {
        const std::u16string text = u"Tag name program flag " + number
                                    + (enable ? u" is already enabled." : u" has already been disabled.");
        context.frame.displayMessage(text.c_str(),
                                     enable ? u"Quillmark: Flag Already Enabled" : u"Quillmark: Flag Already Disabled",
                                     KyMessageFlags::Information,
                                     enable ? u"This flag is already enabled." : u"This flag has already been disabled.",
                                     nullptr);
    } else {
        const char16_t* described = QXEGetString2W(config, QXEConfigTagFlagText, n);
        // A null or empty description is replaced by a fixed text, which also keeps a null pointer
        // out of the string's constructor. The copy no longer depends on the engine's buffer.
        const std::u16string description = described && *described ? described : u"(not available)";
        const std::u16string question =
            (enable ? u"Are you sure that you want to enable tag name program flag "
                    : u"Are you sure that you want to disable tag name program flag ")
            + number + u"? This will affect all messages and functionality tied to this flag.\n\nFlag description: "
            + description + u"\n\n" + (enable ? u"Enable this flag?" : u"Disable this flag?");
        const std::u16string instruction = (enable ? u"Enable flag " : u"Disable flag ") + number + u"?";
        KyTDInfo info;
        info.setFooterInfo(u"For specific information about each flag and what it does, please see the documentation. "
                           u"If you disable this flag, then you can reenable it later in the Validator Engine Options.",
                           0);
        const int answer = context.frame.displayMessage(
            question.c_str(), enable ? u"Quillmark: Enable Flag?" : u"Quillmark: Disable Flag?",
            KyMessageFlags::Question | KyMessageFlags::NoStatus, instruction.c_str(), &info);
        // Any answer but Yes leaves the flag alone. Changing it affects every message tied to it,
        // hence the question first.
        if (answer == IDYES) {
            setFlag(config, QXEConfigWordTagNameFlags, n, enable ? 1 : 0);
            const std::u16string done = enable ? u" has been enabled." : u" has been disabled.";
            const std::u16string text = u"Flag " + number + done
                                        + u" The change will take effect at the next validation.\n\nDo you want to "
                                          u"revalidate this document now?";
            const std::u16string doneInstruction = u"Flag " + number + done;
            const int again = context.frame.displayMessage(
                text.c_str(), enable ? u"Quillmark: Flag Enabled" : u"Quillmark: Flag Disabled",
                KyMessageFlags::Question | KyMessageFlags::NoStatus, doneInstruction.c_str(), nullptr);
            // The flag is already stored at this point, so declining only postpones its effect to
            // the next validation. Validation also needs startup to be complete and the validate
            // feature to be present; otherwise a Yes is passed over.
            if (again == IDYES && context.frame.isStartupComplete() && context.features.validate)
                context.features.validate->ValidateIt(sender, nullptr, -1, KyValidateFeature::ValidateActive);
        }
    }
    // Reached whether the flag was changed, refused or already as wanted, so the caret returns to
    // the editor after the dialogs.
    if (context.parts.activeEdit) context.parts.activeEdit->setFocus(Qt::OtherFocusReason);
}

// ---- other popup commands ----

void KyResultsFeature::ResultsListClearClick()
{
    if (context.frame.shuttingDown()) return;
    if (!context.tabs.getCurrentTabControl()) {
        QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
        return;
    }
    // Clearing concerns the document's hold on its results: they are detached and the views
    // refreshed in one call. With no active document only the focus moves.
    if (fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr())
        document->reset_Handles(fileinfoclass::HandlesDetach | fileinfoclass::HandlesRefresh);
    if (context.parts.activeEdit) context.parts.activeEdit->setFocus(Qt::OtherFocusReason);
}

void KyResultsFeature::ResultsListRefreshClick()
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    // The null document stands for the active one. ResultsForce is passed along with the flags of
    // a normal refresh after validation; no new validation is started here.
    updateResults(nullptr, fileinfoclass::ResultsMoveToMarks | fileinfoclass::ResultsForce | ResultsAfterValidation
                               | fileinfoclass::ResultsRecountLinks,
                  0);
    if (context.parts.activeEdit) context.parts.activeEdit->setFocus(Qt::OtherFocusReason);
}

void KyResultsFeature::copyMessagesToClipboard(uint32_t exportFlags)
{
    if (context.frame.shuttingDown()) return;
    if (!context.tabs.getCurrentTabControl()) {
        QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
        return;
    }
    // The null target sends the export to the clipboard, whereas exportToTextFunction passes a
    // document. The flags choose the form, and 0 means plain text for all messages.
    if (fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr()) document->exportMessages(nullptr, exportFlags);
    // After copying a single message the focus stays put, so the user can go on through the
    // results list with the keyboard.
    if (context.parts.activeEdit && !(exportFlags & fileinfoclass::ExportCurrentOnly))
        context.parts.activeEdit->setFocus(Qt::OtherFocusReason);
}

int KyResultsFeature::exportToTextFunction(QObject* sender, unsigned int flags)
{
    (void)sender;
    if (context.frame.shuttingDown() || !context.features.file) return -1;
    if (!context.tabs.getCurrentTabControl()) return QXEError(-1, u"getCurrentTabControl", u"retval is nullptr");
    // The source is taken before the new tab is added, so the messages come from the document that
    // was active at the call, whichever tab is active afterwards.
    fileinfoclass* source = context.tabs.getActiveFileInfoClassPtr();
    if (!source) return -1;
    // The links' export is the Links tab's (its commands pass ExportFileLinks through their own path).
    if (flags & ExportFileLinks) return -1;
    const bool xml = flags & ExportFileXml;
    // XML wins if both forms are requested. Flags 0x44 give XML, 0x60 give CSV, 0x40 alone gives
    // text, and 0x64 still gives XML.
    const bool csv = !xml && (flags & ExportFileCsv);
    AddNewFileTabArgsClass request;
    request.codepage = -1;
    request.filetype = xml ? fileinfoclass::KindXML : csv ? fileinfoclass::KindCSV : fileinfoclass::KindText;
    // Both the return code and the resulting document are checked, since the steps below write to
    // that document. A failure here leaves the source untouched.
    if (context.features.file->addNewFileTab(request) < 0 || !request.addedfic()) return -1;
    fileinfoclass* target = request.addedfic();
    // A name to propose when it is saved; the document stays untitled until then.
    target->path.setString(xml ? u"messageexport.xml" : csv ? u"messageexport.csv" : u"messageexport.txt");
    if (QTabBar* tabs = context.tabs.getCurrentTabControl()) {
        const int index = tabinfoclass::getFileInfoClassIndex(tabs, target);
        // The caption is recomputed after the path is set, because the tab was created before the
        // proposed name existed. An index below zero means the tab is not in the current control,
        // and the caption is then left alone.
        if (index >= 0) tabs->setTabText(index, tabinfoclass::captionOf(target));
    }
    // ExportToDocument directs the text into the new document; the kind flag follows the same
    // choice as the file type and the name above.
    source->exportMessages(target, (xml ? fileinfoclass::ExportXml : csv ? fileinfoclass::ExportCsv : 0u)
                                       | fileinfoclass::ExportToDocument);
    if (KyEditView* pane = context.parts.activeEdit) pane->setCursorPosition(0, 0);
    if (context.parts.activeEdit) context.parts.activeEdit->setFocus(Qt::OtherFocusReason);
    // Saving comes last so that the document already holds the messages when the user is asked for
    // a place. The outcome is not examined: a cancelled save still returns 0, and the new tab is
    // not closed here.
    if (context.frame.isStartupComplete())
        context.features.file->saveFileTab(nullptr, target, nullptr, KyFileFeature::SaveAsk);
    return 0;
}
