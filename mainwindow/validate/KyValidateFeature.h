// The validate commands of the main window: F6 and the Validate button with its mode items, Validate
// All with its summary, the Batch Wizard hand-off and F12, the Validate menu (also the button's
// drop-down) with its default-mode submenu, and the Options menu's validator engine options (the
// engine's message-group toggles). Handlers that need the ready flag do nothing before the first
// idle stage; every handler does nothing while the window shuts down. User-interface thread.
//
// Files: KyValidateFeature.cpp the commands and validating; KyValidateMenus.cpp the Validate and
// Options menus.
#pragma once

#include "KyFormContext.h"
#include "KyFormFeature.h"

#include <cstddef>
#include <cstdint>

class QActionGroup;
class QMenu;
class QObject;
class fileinfoclass;

class KyValidateFeature : public KyFormFeature {
public:
    // ValidateIt's flags.
    static constexpr unsigned int ValidateActive = 0x1;
    static constexpr unsigned int ValidateGiven = 0x2;
    static constexpr unsigned int ValidateOptionsOff = 0x4;
    static constexpr unsigned int ValidateSilently = 0x8;
    static constexpr unsigned int ValidateJumpFlag = 0x40;
    static constexpr unsigned int ValidateStoreMode = 0x100;
    // Reload All validates with the caller option above this many open documents.
    static constexpr size_t ReloadAllCallerOptionAbove = 20;
    // processWithBatchWizard's flags (one of them).
    static constexpr unsigned int BatchActiveDocument = 0x1;
    static constexpr unsigned int BatchAllDocuments = 0x2;

    explicit KyValidateFeature(KyFormContext context) : context(context) {}
    void registerCommands(KyFormCommands& commands) override;

    // ValidateActive: the active document (an empty one asks to open a document: 1), shown in the
    // results window; ValidateGiven: document (null throws Exception), quietly unless it is the
    // active one and ValidateSilently is off. mode -1 is the default validation mode. 0 done, -2
    // shutting down.
    int ValidateIt(QObject* sender, fileinfoclass* document, int mode, unsigned int flags);

    void ToolsValidateClick(QObject* sender);
    void MessagesPanelClick(QObject* sender);
    void ToolsValidateAllClick(QObject* sender);
    int ToolsValidateAllClickWork(QObject* sender, unsigned int flags);
    void ToolsValidateWithBatchWizardClick(QObject* sender);
    void ToolsValidateAllWithBatchWizardClick(QObject* sender);
    // Tools > Batch Wizard (F2): shows the Batch Wizard window.
    void ToolsBatchWizardClick(QObject* sender);
    // F12: validates the last document dropped on the drop window again.
    void RevalidateLastDocument1Click(QObject* sender);
    // BatchActiveDocument or BatchAllDocuments; others throw Exception "2019010700".
    int processWithBatchWizard(QObject* sender, unsigned int flags);

    // ---- the Validate and Options menus (KyValidateMenus.cpp) ----
    void ValidateBigBtnPopup();
    // Rebuilds the mode items above the Validate menu's first separator (engine loaded only).
    void updateView_ValidationModePopup();
    void ValidateModePopupClick(QObject* sender, int mode);
    // Rebuilds a "Set Default &Validation Mode" submenu.
    void OnValidationModePopup(QMenu* submenu);
    void ValidateModeDefaultPopupClick(int mode);
    void ToolsValidateShowValidateAllMessageClick();
    void OptionsValidatorEngineOptionsPopup();
    // An engine toggle by its item's name: writes the item's check state to the engine.
    void engineToggleClick(const char16_t* itemName);
    // Adds the fixed items to the Validate menu; throws Exception "items already added" the second time.
    void updateView2_32_Aux();

    // Set by Reload All while it works through the documents.
    uint8_t reloadAllActive = 0;
    QMenu* validateMenu = nullptr;                  // ValidateBigBtn's drop-down, also the Validate menu
    QMenu* validateDefaultModeSubmenu = nullptr;    // its "Set Default &Validation Mode"
    QMenu* defaultValidationModeSubmenu = nullptr;  // the one the engine-options menu gets
    QMenu* validatorEngineOptionsMenu = nullptr;
    QActionGroup* validationModeGroup = nullptr;

private:
    // The Validate button's drop-down (also the Validate menu and the editor popup's Validate
    // item), its run-time items and the engine toggles (once the items are laid out).
    void buildMenus();
    // Binds the engine toggles' items of Options > Validator Engine Options.
    void bindEngineToggles(KyFormCommands& commands);

    KyFormContext context;
};
