// The Options menu: offline mode, syntax highlighting, the Editor Options dialog and what follows
// its acceptance, the engine's validator options and configuration editor, loading and saving the
// engine configuration, exporting and importing its tag-name programs, the engine's Tidy-profile
// and link-checker files, and the validation log (enable, view, delete). Engine calls that fail
// are not reported here: a failed flag read counts as set.
#pragma once

#include "KyFormContext.h"
#include "KyFormFeature.h"

#include <functional>

class QAction;
class QDialog;
class QMenu;
class TEditorOptionsForm;

class KyOptionsFeature : public KyFormFeature {
public:
    // Flags of OptionsEditorOptionsClickWork: the page the dialog opens on.
    static constexpr unsigned int OpenFileTypesPage = 0x1;
    static constexpr unsigned int OpenResultsPage = 0x2;

    explicit KyOptionsFeature(KyFormContext context);
    ~KyOptionsFeature() override;
    void registerCommands(KyFormCommands& commands) override;

    void OptionsPopup(QMenu* menu);
    void OptionsOfflineModeClick();
    // The engine's offline flag (a failed read counts as set; false without a configuration).
    bool offlineMode() const;
    void OptionsSyntaxHighlightingClick();
    void OptionsEditorOptionsClickWork(unsigned int flags);
    void OptionsValidatorEngineOptionsClick();
    void OptionsHTMLConfigurationEditorClick();
    void OptionsHTMLConfigurationEditorPopup(QMenu* menu);
    void OptionsConfigurationShowAdvancedClick();
    // QXEHTMLConfiguration with the operation (QXEConfigOperation).
    void configurationFile(int operation);
    // Opens the engine's file named by the configuration text in a new tab.
    void openConfigurationFile(int textId);
    void OptionsLoggingPopup(QMenu* menu);
    void OptionsLoggingEnableClick();
    void OptionsLoggingViewClick();
    void OptionsLoggingDeleteClick();

    // The Links tab's link check when offline mode ends and the option asks for it (empty: none).
    std::function<void()> startLinkCheck;
    // Runs a modal dialog (a seam for tests; empty: exec()).
    std::function<int(QDialog& dialog)> runDialog;
    TEditorOptionsForm* editorOptions = nullptr;   // owned by the window through Qt, made on first use

private:
    bool ready() const;
    int64_t configuration() const;
    void check(QMenu* menu, const char* name, bool on) const;

    KyFormContext context;
};
