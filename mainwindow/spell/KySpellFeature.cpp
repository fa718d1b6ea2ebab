// The spelling commands: live spelling on, off and paused, and the spelling options.
#include "KySpellFeature.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyFormCommands.h"
#include "KyLiveSpelling.h"
#include "KySpellChecker.h"
#include "KySpellOptionsDialog.h"
#include "KySpellSettings.h"
#include "QXEBinding.h"
#include "qxeapi.h"

// Ties the spelling commands to the stored Live Spelling setting, the checker's option bit and the
// live marker. The setting decides whether the panes are watched, the bit whether live checking
// runs; setLiveSpelling changes only the bit, setLiveSpellingOption both. The constructor loads
// and installs the checker before the engine gets callbacks over it, and makes the live marker
// last because it works on that checker. The check commands only choose flags and pass them to
// KySpellCheckInForm.
KySpellFeature::KySpellFeature(KyFormContext context)
    : context(context),
      spellChecker(std::make_unique<KySpellChecker>(KySpellSettings::dictionaryFolders(), KySpellSettings::userWordListPath()))
{
    spellChecker->loadConfiguration();
    KySpellChecker::install(spellChecker.get());
    spellChecker->setSetupHandler([this] { showOptionsDialog(); });
    // The engine, loaded after the features are made, is given the callbacks over this checker.
    KySpellSettings::registerEngineCallbacks();
    live = std::make_unique<KyLiveSpelling>(*spellChecker);
}

KySpellFeature::~KySpellFeature()
{
    // The installed pointer is withdrawn while the checker still exists, and the live marker,
    // which holds a reference to the checker, goes before it.
    KySpellChecker::install(nullptr);
    live.reset();
}

void KySpellFeature::registerCommands(KyFormCommands& commands)
{
    commands.handle(u"ToolsSpellCheckClick", [this](QAction* sender) { ToolsSpellCheckClick(sender); });
    commands.handle(u"ToolsSpellCheckAllClick", [this](QAction* sender) { ToolsSpellCheckAllClick(sender); });
    commands.handle(u"EditorPopupSpellCheckClick", [this](QAction* sender) { EditorPopupSpellCheckClick(sender); });
    commands.handle(u"OptionsLiveSpellClick", [this](QAction* sender) { OptionsLiveSpellClick(sender); });
    commands.handle(u"OptionsSpellCheckerClick", [this](QAction* sender) { OptionsSpellCheckerClick(sender); });
    // The menu item is looked up only after the layout; without one there is nothing to mark.
    commands.afterLayOut([this, &commands] {
        QAction* item = commands.find(u"OptionsLiveSpell");
        if (!item) return;
        item->setChecked(KySpellSettings::liveSpellingOption());
        // Read again at each opening, since the setting can also change through the options
        // dialog. With item as the context object, the connection ends when the item is destroyed.
        if (QMenu* options = commands.menu(u"Options"))
            QObject::connect(options, &QMenu::aboutToShow, item, [item] { item->setChecked(KySpellSettings::liveSpellingOption()); });
    });
}

// ---- live spelling ----

void KySpellFeature::setLiveSpelling(bool on)
{
    const uint32_t options = spellChecker->options();
    // When the bit already matches, the panes are not updated either; callers that have changed
    // the stored setting must call updateAddictControls themselves.
    if (((options & KySpellChecker::OptionLiveSpelling) != 0) == on) return;
    spellChecker->setOptions(on ? options | KySpellChecker::OptionLiveSpelling : options & ~KySpellChecker::OptionLiveSpelling);
    // The pause is not stored: a crash while paused must not leave live spelling off for good.
    updateAddictControls();
    live->resume();
}

void KySpellFeature::setLiveSpelling_false()
{
    setLiveSpelling(false);
    // Set even if live spelling was already off: the idle pass restores the stored setting, so a
    // user who has it off does not get it switched on.
    context.parts.formFlags |= KyFormParts::FormFlagLiveSpellingPaused;
}

void KySpellFeature::updateAddictControls()
{
    // Reads the stored setting, not the checker's bit, so a pause leaves the panes watched and
    // their marks in place.
    const bool on = KySpellSettings::liveSpellingOption();
    for (KyEditView* view : {context.parts.LMDEdit1, context.parts.LMDEdit2}) {
        if (!view) continue;
        if (on)
            live->addControl(view);
        else
            live->removeControl(view);
    }
}

void KySpellFeature::resumeLiveSpellingWhenIdle()
{
    if (!(context.parts.formFlags & KyFormParts::FormFlagLiveSpellingPaused)) return;
    KyEditView* view = context.parts.activeEdit;
    KyEditDocument* document = view ? view->editDocument() : nullptr;
    // Returning early leaves the paused flag set, so a later idle pass tries again.
    if (!document) return;
    int line = 0, index = 0;
    view->getCursorPosition(&line, &index);
    if (line + 1 >= view->lines()) return;
    setLiveSpelling(KySpellSettings::liveSpellingOption());
    context.parts.formFlags &= ~KyFormParts::FormFlagLiveSpellingPaused;
}

// ---- handlers ----

void KySpellFeature::ToolsSpellCheckClick(QAction* sender)
{
    KySpellCheckInForm(sender, CheckDocument);
}

void KySpellFeature::ToolsSpellCheckAllClick(QAction* sender)
{
    KySpellCheckInForm(sender, CheckAllDocuments);
}

void KySpellFeature::EditorPopupSpellCheckClick(QAction* sender)
{
    KySpellCheckInForm(sender, CheckDocument | CheckSelection);
}

void KySpellFeature::OptionsLiveSpellClick(QAction* sender)
{
    if (context.frame.shuttingDown()) return;
    const bool on = !KySpellSettings::liveSpellingOption();
    // Stored first, because updateAddictControls reads the setting back to decide whether to watch
    // the panes.
    KySpellSettings::setLiveSpellingOption(on);
    if (sender) sender->setChecked(on);
    // What the view refresh's live-spelling step does.
    setLiveSpelling(on);
    updateAddictControls();
}

void KySpellFeature::OptionsSpellCheckerClick(QAction*)
{
    if (context.frame.shuttingDown()) return;
    runSpellingOptions(nullptr, KySpellSettings::liveSpellingOption());
}

bool KySpellFeature::runSpellingOptions(QWidget* owner, bool liveSpelling)
{
    // Set before the dialog opens, as its live-spelling box takes its mark from the checker's bit.
    setLiveSpelling(liveSpelling);
    // The setup handler takes no arguments, so the owner reaches showOptionsDialog through this
    // member; it is reset afterwards so that later dialogs fall back to the main window.
    optionsOwner = owner;
    // The engine opens the spelling options through the callbacks; without an engine, directly.
    if (QXEIsBound()) {
        QXESpellCheckW(QXESpellingOptions);
    } else {
        spellChecker->setup();
        spellChecker->saveConfiguration();
    }
    optionsOwner = nullptr;
    // The dialog's apply leaves the user's choice in the checker's bit, so the result is read from
    // there and then copied to the stored setting.
    const bool on = (spellChecker->options() & KySpellChecker::OptionLiveSpelling) != 0;
    setLiveSpellingOption(on);
    return on;
}

void KySpellFeature::setLiveSpellingOption(bool on)
{
    KySpellSettings::setLiveSpellingOption(on);
    setLiveSpelling(on);
    if (QAction* item = context.parts.actions.find(u"OptionsLiveSpell")) item->setChecked(on);
    updateAddictControls();
    // Called here as well, because setLiveSpelling returns before its own resume when the bit is
    // unchanged.
    live->resume();
}

void KySpellFeature::showOptionsDialog()
{
    KySpellOptionsDialog dialog(*spellChecker, optionsOwner ? optionsOwner : &context.frame.mainWindow());
    // The answer is not needed: an accepted dialog has already written its choices into the
    // checker.
    dialog.run();
}
