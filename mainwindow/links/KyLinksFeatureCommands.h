// The window's answer to the queued commands' calls into its features (KyWindowFeatureCommands):
// the link checker's progress refreshes the Links sheet's image, its list and the check commands.
// The calls of features the window does not have yet do nothing. User-interface thread only.
#pragma once

#include "KyFormContext.h"
#include "KyWindowFeatureCommands.h"

class KyLinksFeatureCommands : public KyWindowFeatureCommands {
public:
    explicit KyLinksFeatureCommands(KyFormContext context) : context(context) {}

    void updateLinksSheetImageIndex(int flags) override;
    void updateLinksResults(int flags) override;
    void updateLinkCheckButtons() override;
    // The engine's validator options over the window that asked (a modal dialog, else the active
    // window, else this one).
    void showValidatorOptions(unsigned int flags) override;

    // Answered by the window's other features (KyFormFeatureCommands).
    void formStateStuff(unsigned int) override {}
    void* foregroundWindow() const override { return nullptr; }
    void setForegroundWindow(void*) override {}
    void searchFindNextClick() override {}
    void optionsHTMLConfigurationEditorClick() override {}
    void optionsEditorOptionsClickWork(int) override {}
    void maximizeWebBrowserPanel() override {}
    void viewWebBrowserClick() override {}
    void wbClickWork(unsigned int) override {}
    void deleteAssociationsFromRegistry() override {}
    void restoreSourceViewer(unsigned int) override {}

private:
    KyFormContext context;
};
