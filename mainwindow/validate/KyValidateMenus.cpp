// The Validate menu, which is also the Validate button's drop-down, with its mode items and
// default-mode submenu, and the Options menu's validator engine options.
#include "KyException.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyValidationRuns.h"
#include "fileinfoclass.h"

#include "KyDocks.h"
#include "KyFormCommands.h"
#include "KyValidateFeature.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

#include <string>
#include <vector>

namespace {

// Rebuilds the Validate menu and the default-mode submenus from the engine's configuration, and
// ties the engine option items to the engine's flags. buildMenus has to run first, since it
// creates the two submenus that the popup handlers later insert and fill. A click on a mode item
// starts a validation through ValidateIt, while a click in a submenu just stores the default mode
// in interfaceRecord. Without an engine the configuration is -1: the submenus then list just Full,
// and no engine flag is written.
const char* const ModeProperty = "ValidationMode";
// The mode is recognised by its text, not its number, so this must match the engine's mode name
// exactly.
const char16_t* const JavaScriptLintMode = u"JavaScript Lint messages only";

// The engine's message groups that Options > Validator Engine Options toggles.
struct EngineToggle {
    // Names the action, and with "Click" appended the command that bindEngineToggles handles.
    const char16_t* name;
    int32_t word;
    int32_t bit;
};
// One row serves three loops: binding the command, ticking the item and writing the flag. Each
// name needs a registered action, because the popup uses the found action directly.
const EngineToggle engineToggles[] = {
    {u"OptionsEnableAccessibilityChecking", QXEConfigWordAccessibility,
     QXEConfigAccessibilityOn},
    {u"OptionsEnableCSSChecking", QXEConfigWordCSS, QXEConfigGroupOn},
    {u"OptionsEnableHTMLTidy", QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn},
    {u"OptionsEnableNsgmls", QXEConfigWordNsgmls, QXEConfigGroupOn},
    {u"OptionsEnablePHP", QXEConfigWordPHP, QXEConfigGroupOn},
    {u"OptionsEnableJavaScript", QXEConfigWordJavaScriptLint,
     QXEConfigJavaScriptLintOn},
    {u"OptionsEnableSEO", QXEConfigWordSEO, QXEConfigSEOOn},
    {u"OptionsEnableJSLint", QXEConfigWordJSLint, QXEConfigGroupOn},
    {u"OptionsEnableMobile", QXEConfigWordMobile, QXEConfigMobileOn},
    {u"OptionsEnableJSHint", QXEConfigWordJSHint, QXEConfigGroupOn},
    {u"OptionsEnableSecurity", QXEConfigWordSecurity, QXEConfigSecurityOn},
    {u"OptionsEnableExtendedMessages", QXEConfigWordExtended, QXEConfigExtendedOn},
};

QString qs(const char16_t* text)
{
    return QString::fromUtf16(text ? text : u"");
}

// The editor's engine configuration, -1 without an engine.
int64_t configuration()
{
    if (!prg || !QXEIsBound()) return -1;
    return prg->runtime.getEditorConfiguration();
}

std::u16string modeName(int64_t config, int mode)
{
    // A null name becomes an empty string, which modeOffered then refuses.
    const char16_t* name = QXEGetString2W(config, QXEConfigModeName, mode);
    return name ? std::u16string(name) : std::u16string();
}

// A mode may be offered: it has a name, and the JavaScript Lint mode only with its messages on.
bool modeOffered(int64_t config, const std::u16string& name)
{
    if (name.empty()) return false;
    return name != JavaScriptLintMode || QXEGetFlag(config, QXEConfigWordJavaScriptLint, QXEConfigJavaScriptLintOn) > 0;
}

}  // namespace

// ---- set-up ----

void KyValidateFeature::bindEngineToggles(KyFormCommands& commands)
{
    // The lambda keeps the bare name pointer, which is sound because it points to a literal in the
    // static table.
    for (const EngineToggle& toggle : engineToggles)
        commands.handle(std::u16string(toggle.name) + u"Click", [this, name = toggle.name](QAction*) { engineToggleClick(name); });
}

void KyValidateFeature::buildMenus()
{
    QMainWindow& window = context.frame.mainWindow();
    auto item = [this](const char16_t* name) { return context.parts.actions.find(name); };
    // Two separate submenus with the same caption are needed: one goes into the Validate menu, the
    // other into the engine options menu. Both stay empty until aboutToShow has
    // OnValidationModePopup fill them.
    validateDefaultModeSubmenu = new QMenu(QStringLiteral("Set Default &Validation Mode"), &window);
    validateDefaultModeSubmenu->setObjectName(QStringLiteral("ValidateDefaultModeSubmenu"));
    defaultValidationModeSubmenu = new QMenu(QStringLiteral("Set Default &Validation Mode"), &window);
    defaultValidationModeSubmenu->setObjectName(QStringLiteral("defaultValidationModeSubmenu"));
    for (QMenu* submenu : {validateDefaultModeSubmenu, defaultValidationModeSubmenu}) {
        submenu->menuAction()->setStatusTip(QStringLiteral("Set the default validation mode."));
        QObject::connect(submenu, &QMenu::aboutToShow, &window, [this, submenu] { OnValidationModePopup(submenu); });
    }
    // Their keys work while no menu is open.
    for (const char16_t* name :
         {u"validateCurrentItem", u"ToolsValidateAll", u"validateWithBatchItem", u"validateAllWithBatchItem"})
        window.addAction(item(name));
    // addValidateItems sets the same tips, but not before the Validate menu is first filled; here
    // they are in place from the start.
    item(u"validateCurrentItem")->setStatusTip(QStringLiteral("Validate (check syntax) current document. (F6)"));
    item(u"ToolsValidateAll")->setStatusTip(QStringLiteral("Validate (check syntax) all open documents."));
    item(u"validateWithBatchItem")
        ->setStatusTip(
            QStringLiteral("Validate (check syntax) the current document using the Batch Wizard. (Shift+F2)"));
    item(u"validateAllWithBatchItem")
        ->setStatusTip(QStringLiteral("Validate (check syntax) all open documents using the Batch Wizard."));
}

// ---- the Validate menu ----

void KyValidateFeature::ValidateBigBtnPopup()
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    updateView_ValidationModePopup();
}

void KyValidateFeature::updateView_ValidationModePopup()
{
    if (context.frame.shuttingDown() || !prg->runtime.isEngineLoaded() || !QXEIsBound()) return;
    // The mode items are those before the first separator, so removal stops there and the fixed
    // items survive. This relies on addValidateItems beginning with a separator.
    while (!validateMenu->actions().isEmpty() && !validateMenu->actions().first()->isSeparator()) {
        QAction* old = validateMenu->actions().first();
        validateMenu->removeAction(old);
        delete old;
    }
    delete validationModeGroup;
    validationModeGroup = new QActionGroup(validateMenu);
    validationModeGroup->setExclusive(true);
    // New items go in front of the separator in the order they are added. On the first filling the
    // menu is empty, and a null position makes insertAction append.
    QAction* before = validateMenu->actions().isEmpty() ? nullptr : validateMenu->actions().first();
    const fileinfoclass* active = context.tabs.getActiveFileInfoClassPtr();
    // Without an active document the reference is -1, which ticks the default-mode item.
    const int reference = active ? active->get_jobsubtype() : -1;
    auto add = [this, before, reference](const QString& caption, int mode, const QString& key, const char* hint) {
        auto* action = new QAction(caption, validateMenu);
        action->setCheckable(true);
        action->setChecked(mode == reference);
        action->setProperty(ModeProperty, mode);
        if (!key.isEmpty()) action->setShortcut(QKeySequence(key));
        if (hint) action->setStatusTip(QString::fromLatin1(hint));
        validationModeGroup->addAction(action);
        validateMenu->insertAction(before, action);
        QObject::connect(action, &QAction::triggered, &context.frame.mainWindow(),
                         [this, action, mode] { ValidateModePopupClick(action, mode); });
    };
    add(QStringLiteral("Use &Default Validation Mode"), -1, QStringLiteral("Alt+0"),
        "Validate this document using the default validation mode.");
    add(QStringLiteral("Full"), 0, QStringLiteral("Alt+1"),
        "Validate showing all validation messages (normal validation).");
    const int64_t config = configuration();
    const int64_t count = config >= 0 ? QXEGetIntegerEZ(config, QXEConfigIntModeCount) : 0;
    // Mode 0 was added by hand as Full, so the engine's own names are read from 1.
    for (int i = 1; i < count; ++i) {
        const std::u16string name = modeName(config, i);
        if (!modeOffered(config, name)) continue;
        // The key follows the mode number, not the place in the menu: mode 1 gets Alt+2, mode 8
        // gets Alt+9, and mode 9 onwards gets none. A mode that is not offered leaves its key
        // unused.
        add(qs(name.c_str()), i, i <= 8 ? QStringLiteral("Alt+%1").arg(i + 1) : QString(), nullptr);
    }
    if (config >= 0 && (QXEGetIntegerEZ(config, QXEConfigIntLinksOnlyOffered) & 1))
        add(QStringLiteral("&Link check only"), KyValidate::ModeLinksOnly, QStringLiteral("Alt+L"), nullptr);
    // Comes last so that the separator and fixed items land below the modes. The flag check is
    // required, because addValidateItems throws when called a second time.
    if (!(context.parts.formFlags & KyFormParts::FormFlagValidateItemsBuilt)) updateView2_32_Aux();
}

void KyValidateFeature::updateView2_32_Aux()
{
    // No style-sheet program is looked for yet: the menu goes without its item.
    KyDocks::addValidateItems(validateMenu, context.parts.actions, context.parts.formFlags, validateDefaultModeSubmenu,
                              {});
}

void KyValidateFeature::ValidateModePopupClick(QObject* sender, int mode)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    // A links-only run starts its link check with the Links tab, which comes later.
    ValidateIt(sender, nullptr, mode, ValidateActive | ValidateStoreMode);
}

void KyValidateFeature::OnValidationModePopup(QMenu* submenu)
{
    if (context.frame.shuttingDown() || !submenu) return;
    // actions() returns a list of its own, so removing items from the submenu does not disturb
    // this loop.
    for (QAction* old : submenu->actions()) {
        submenu->removeAction(old);
        delete old;
    }
    // The submenu owns the group made at the last opening; without this, one more empty group
    // would be left behind at each opening.
    for (QActionGroup* old : submenu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly))
        delete old;
    auto* group = new QActionGroup(submenu);
    group->setExclusive(true);
    const int stored = prg->interfaceRecord ? prg->interfaceRecord->getDefaultJobSubtype_AsInt() : -1;
    auto add = [this, submenu, group](const QString& caption, int mode, bool checked) {
        auto* action = new QAction(caption, submenu);
        action->setCheckable(true);
        action->setChecked(checked);
        action->setProperty(ModeProperty, mode);
        group->addAction(action);
        submenu->addAction(action);
        QObject::connect(action, &QAction::triggered, &context.frame.mainWindow(),
                         [this, mode] { ValidateModeDefaultPopupClick(mode); });
    };
    // Full stands for both stored values, -1 and 0, but choosing it stores -1.
    add(QStringLiteral("Full"), -1, stored == -1 || stored == 0);
    const int64_t config = configuration();
    const int64_t count = config >= 0 ? QXEGetIntegerEZ(config, QXEConfigIntModeCount) : 0;
    for (int i = 1; i < count; ++i) {
        const std::u16string name = modeName(config, i);
        // A stored mode that is no longer offered leaves the whole submenu without a tick.
        if (modeOffered(config, name)) add(qs(name.c_str()), i, i == stored);
    }
}

void KyValidateFeature::ValidateModeDefaultPopupClick(int mode)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete() || !prg->interfaceRecord) return;
    prg->interfaceRecord->setDefaultJobSubtype(mode);
}

void KyValidateFeature::ToolsValidateShowValidateAllMessageClick()
{
    if (context.frame.shuttingDown() || !prg->interfaceRecord) return;
    // Flips the bit without looking at the item's tick; the options popup sets the tick from the
    // bit when it next runs.
    prg->interfaceRecord->flags4 ^= interfaceclass::Flags4ValidateAllSummary;
}

// ---- the validator engine options ----

void KyValidateFeature::OptionsValidatorEngineOptionsPopup()
{
    if (context.frame.shuttingDown()) return;
    const int64_t config = configuration();
    // The ticks are read afresh from the engine at each popup, so they also show flags changed
    // elsewhere. Without an engine they are all cleared.
    for (const EngineToggle& toggle : engineToggles)
        context.parts.actions.find(toggle.name)
            ->setChecked(config >= 0 && QXEGetFlag(config, toggle.word, toggle.bit) > 0);
    context.parts.actions.find(u"ValidateDisplayResultsMessage")
        ->setChecked(prg->interfaceRecord && (prg->interfaceRecord->flags4 & interfaceclass::Flags4ValidateAllSummary));
    // The submenu is added at the first popup and the flag keeps later ones from adding another
    // separator and entry.
    if (!(context.parts.formFlags & KyFormParts::FormFlagEngineOptionsBuilt)) {
        context.parts.formFlags |= KyFormParts::FormFlagEngineOptionsBuilt;
        validatorEngineOptionsMenu->addSeparator();
        validatorEngineOptionsMenu->addMenu(defaultValidationModeSubmenu);
    }
}

void KyValidateFeature::engineToggleClick(const char16_t* itemName)
{
    const int64_t config = configuration();
    if (context.frame.shuttingDown() || config < 0) return;
    // Names are compared as text, not as pointers, so a caller may pass its own copy. The item's
    // tick is the new value: 1 when checked, 0 when not.
    for (const EngineToggle& toggle : engineToggles)
        if (std::u16string(toggle.name) == itemName)
            QXESetFlag(config, toggle.word, toggle.bit, context.parts.actions.find(itemName)->isChecked() ? 1 : 0);
}
