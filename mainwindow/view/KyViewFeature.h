// The View commands: the previous, next, first and last document (the View menu and the hidden
// first and last tab buttons); the View menu's toggles with their check marks and the style choice
// (KyViewToggles.cpp).
#pragma once

#include "KyFormContext.h"
#include "KyFormFeature.h"

#include <cstdint>

class QObject;

class KyViewFeature : public KyFormFeature {
public:
    explicit KyViewFeature(KyFormContext context) : context(context) {}
    void registerCommands(KyFormCommands& commands) override;

    // sender: the browser's Back and Forward buttons select without activating the editors.
    void ViewNextDocumentClick(QObject* sender);
    void ViewPreviousDocumentClick(QObject* sender);
    void ViewFirstDocumentClick(QObject* sender);
    void LastTabBtnClick(QObject* sender);

    void OptionsWrapAtMarginClick();
    void MainViewSubmenuPopup();
    void ViewEditorSubmenuPopup();

private:
    void registerToggles(KyFormCommands& commands);
    // Flips the bits of the toggle bound to that handler and applies them.
    void runToggle(const char16_t* handler);
    void check(const char16_t* name, uint32_t on) const;

    KyFormContext context;
};
