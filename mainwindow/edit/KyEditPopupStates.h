// Which items of the two edit popups show and which are enabled when the popup opens: pure
// functions of a small record of the control's state, so that every rule can be checked without a
// window. The popup handlers (KyCaretCommands.cpp) fill the record and apply the answer to the items
// of the same names. The separators are named by the item they stand before.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct KyEditPopupState {
    bool link = false;               // an http:, https: or quoted "//" address lies at the caret
    bool color = false;              // a colour lies at the caret
    bool readOnly = false;
    bool selection = false;
    bool clipboardHasText = false;
    bool hasNonBlankText = false;    // the control holds more than white space
    bool documentCanSave = false;    // the editor popup: the active document can be saved
    bool memo = false;               // the generic popup: a plain-text memo (it cannot print)
};

struct KyEditPopupItem {
    std::u16string name;
    bool separator = false;          // the separator before the named item
    std::optional<bool> visible;     // unset: left as it is
    std::optional<bool> enabled;
};

// The editor panes' popup (EditorPopupMenu).
std::vector<KyEditPopupItem> KyEditorPopupStates(const KyEditPopupState& state);
// The popup of the window's other edit controls (GenericEditPopup).
std::vector<KyEditPopupItem> KyGenericEditPopupStates(const KyEditPopupState& state);
