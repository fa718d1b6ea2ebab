// The Tools commands: the engine's document tools (quick lower and upper case, remove tags, template,
// quote attribute values, pretty print and fix with or without its dialog), the text-file
// conversion, the tools' options and help, the Tidy profile menus (KyTidyProfiles) and the Tools
// menu's enabling. The engine does the work: a tool runs through runTool, which loads its result
// into the current document as one undoable change; the window then refreshes its caption. Spelling
// is the spell feature's. Nothing runs while the program shuts down or before the window is ready.
// User-interface thread only.
#pragma once

#include "KyFormContext.h"
#include "KyFormFeature.h"
#include "KyTidyProfiles.h"

#include <cstdint>
#include <string>

class QAction;
class QMenu;

class KyToolsFeature : public KyFormFeature {
public:
    // Bit of KyFormParts::formFlags: the Tools menu has opened once in this run.
    static constexpr uint32_t FormFlagToolsMenuOpened = 0x4;
    // Page of the engine's validator options that holds the tools' date and time formats.
    static constexpr int32_t ValidatorOptionsToolsPage = 8;
    // Where the outside editor's program path may be given (read only).
    static constexpr const char16_t* OptionsKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\Options";
    static constexpr const char16_t* UltraEditPathValue = u"UltraEditPath";

    explicit KyToolsFeature(KyFormContext context) : profiles(context), context(context) {}
    void registerCommands(KyFormCommands& commands) override;

    // One of the document tools (a QXEJobType of a tool) on the current document, then the caption.
    void runDocumentTool(int tool);
    // Pretty Print/Fix: without its dialog for ToolsTidyNoDialog and TidyNoDialogBtn, else with it.
    void ToolsTidyClick(QAction* sender);
    // Converts a file the user picks (the engine writes the converted file).
    void ToolsConvertClick();
    void ToolsToolsOptionsClick();
    void TidyHelpBtnClick();
    // Enables the Tools menu's items for the active pane's document.
    void Tools1Popup(QMenu* menu);

    KyTidyProfiles profiles;

private:
    bool ready() const { return !context.frame.shuttingDown(); }

    KyFormContext context;
    int convertFilterIndex = 1;   // the file type last chosen for a conversion (1-based)
};
