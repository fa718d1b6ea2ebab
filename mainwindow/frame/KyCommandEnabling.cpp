// The command-enabling rules of the main window.
#include "KyCommandEnabling.h"

std::vector<std::pair<std::u16string, bool>> KyCommandEnabling(const KyEnablingState& s)
{
    std::vector<std::pair<std::u16string, bool>> out;
    auto set = [&out](std::initializer_list<const char16_t*> names, bool on) {
        for (const char16_t* name : names) out.emplace_back(name, on);
    };
    set({u"FileSaveAll", u"FileSaveAllBtn"}, !s.allDocumentsSaved || s.shiftDown);
    set({u"EditPaste", u"EditPasteBtn"},
        (s.clipboardHasText && s.writable) || s.unfocused || s.pasteTipCount < PasteTipShownLimit);
    set({u"EditCut", u"EditCutBtn"}, (s.selection && s.writable) || s.unfocused);
    set({u"EditCopy", u"EditCopyBtn"}, s.selection || s.unfocused);
    set({u"EditorPopupCut"}, s.selection && s.writable);
    set({u"EditorPopupCopy", u"EditorPopupSelection"}, s.selection);
    set({u"UnindentBtn", u"IndentBtn", u"TagsMenu"}, s.writable);
    set({u"HiddenUnindent2Item"}, s.focusedIsPaneView);
    set({u"FilePrintBtn", u"FilePrint"}, s.notEmpty);
    set({u"EditSelectAll"}, s.notEmpty || s.unfocused);
    if (s.viewIsActiveEdit) set({u"ViewExternalBtn", u"ViewExternalViewer"}, s.notEmpty);
    set({u"SearchFindNext", u"SearchFind", u"SearchFindBtn", u"SearchFindMatchingTag", u"ResultsPopupValidateHTML"},
        s.notEmpty);
    set({u"SearchReplace", u"SearchReplaceBtn"}, s.writable && s.notEmpty);
    set({u"ValidateBtn", u"ValidateBigBtn", u"validateCurrentItem", u"TidyBtn"}, s.documentHasText);
    // The Tools menu's item (and F7) stays enabled: an empty or read-only document is refused with a message.
    set({u"SpellCheckBtnItem", u"SpellCheckSmallBtn"}, s.spellViewWritableWithText);
    set({u"ToolsTidy", u"ToolsTidyNoDialog", u"ToolsLowercase", u"ToolsUppercase", u"ToolsStrip", u"ToolsTemplate",
         u"ToolsQuote"},
        s.activeViewToolable);
    set({u"EditUndo", u"EditUndoBtn"}, s.undoAvailable);
    set({u"EditRedo", u"EditRedoBtn"}, s.redoAvailable);
    if (s.documentExists) {
        set({u"FileReload", u"EditorPopupReload"}, s.documentCanReload);
        set({u"FileSave", u"FileSaveBtn"}, s.documentCanSave);
    }
    set({u"WBStopBtn"}, s.browserExists);
    set({u"ViewHorzSplit", u"ViewHorzSplitBtn"}, s.splitView);
    return out;
}
