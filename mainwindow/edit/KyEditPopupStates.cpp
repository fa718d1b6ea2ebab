// The rules of the edit popups' items.
#include "KyEditPopupStates.h"

namespace {

// Turns one record of a control's state into a list of partial changes for a popup, one function
// per popup. An entry sets either visibility or enabling and leaves the other unset, so an item
// may need several entries, and whoever applies the list must go through all of them.
KyEditPopupItem shown(const char16_t* name, bool on)
{
    return {name, false, on, std::nullopt};
}

KyEditPopupItem separatorShown(const char16_t* before, bool on)
{
    return {before, true, on, std::nullopt};
}

KyEditPopupItem enabled(const char16_t* name, bool on)
{
    return {name, false, std::nullopt, on};
}

}  // namespace

std::vector<KyEditPopupItem> KyEditorPopupStates(const KyEditPopupState& s)
{
    // A link hides the colour item: the text around the caret is read one way only.
    const bool color = !s.link && s.color;
    // With link and color both true, the two link items and the separator show while the colour
    // item hides; with neither, all four hide.
    std::vector<KyEditPopupItem> out{
        shown(u"EditorPopupCopyLink", s.link),
        shown(u"EditorPopupOpenLink", s.link),
        shown(u"EditorPopupOpenColorLink", color),
        separatorShown(u"EditorPopupValidate", s.link || color),
        enabled(u"EditorPopupSave", s.documentCanSave),
        enabled(u"EditorPopupPaste", s.clipboardHasText && !s.readOnly),
        enabled(u"EditorPopupInsert", !s.readOnly),
        enabled(u"EditorPopupSelection", s.selection),
    };
    // These need text but not a writable document, so they stay enabled in a read-only view.
    for (const char16_t* name : {u"EditorPopupSelectAll", u"EditorPopupToggleBookmarkLink", u"EditorPopupGotoBookmarkLink",
                                 u"EditorPopupValidate", u"EditorPopupValidateWithWizard", u"EditorPopupFoldSubmenu"})
        out.push_back(enabled(name, s.hasNonBlankText));
    return out;
}

std::vector<KyEditPopupItem> KyGenericEditPopupStates(const KyEditPopupState& s)
{
    // For a memo the three Print entries are all false, even when it holds text.
    return {
        shown(u"GenericEditPopupCopyLink", s.link),
        shown(u"GenericEditPopupOpenLink", s.link),
        separatorShown(u"GenericMemoPopupCut", s.link),
        enabled(u"GenericMemoPopupPaste", !s.readOnly && s.clipboardHasText),
        enabled(u"GenericMemoPopupCut", s.selection && !s.readOnly),
        enabled(u"GenericMemoPopupCopy", s.selection),
        enabled(u"GenericMemoPopupSelectAll", s.hasNonBlankText),
        shown(u"GenericMemoPopupPrint", !s.memo),
        separatorShown(u"GenericMemoPopupPrint", !s.memo),
        enabled(u"GenericMemoPopupPrint", !s.memo && s.hasNonBlankText),
    };
}
