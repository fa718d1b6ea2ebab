// Where the Batch Wizard's windows keep their placement: the editor's interface settings, which
// are written with the other settings at exit. Without a program object there is none, and the
// windows open where Qt puts them. User-interface thread.
#pragma once

#include "KyException.h"
#include "KyOptionsSettings.h"
#include "KyWindowHelpers.h"
#include "interfaceclass.h"

// The window, its options dialog and its properties dialog.
enum class KyBatchPlace { Window, Options, Properties };

inline StrStoreEx* KyBatchPlacementText(KyBatchPlace which)
{
    interfaceclass* ui = KyOptionsSettings::interfaceRecord();
    if (!ui) return nullptr;
    switch (which) {
    case KyBatchPlace::Window: return &ui->batchWizardFormPosition;
    case KyBatchPlace::Options: return &ui->batchWizardOptionsFormPosition;
    case KyBatchPlace::Properties: return &ui->batchWizardPropertiesFormPosition;
    }
    return nullptr;
}

// Restores the stored placement; true when there was one. Without one (or with a damaged one) the
// form is centred on its owner, or the main window, wholly on that screen: left to the window
// manager it may open partly off the screen.
inline bool KyBatchRestorePlacement(KyBatchPlace which, QWidget* form)
{
    const StrStoreEx* text = KyBatchPlacementText(which);
    try {
        return text && KyStuff::loadFormStuff(*text, form, 0x1);
    } catch (const Exception&) {
        return false;
    }
}

// KyStuff::saveFormStuff's flag: only the size is restored later.
constexpr unsigned int KySavePlacementSizeOnly = 0x4;

// Stores the placement; `flags` as KyStuff::saveFormStuff takes them.
inline void KyBatchSavePlacement(KyBatchPlace which, QWidget* form, unsigned int flags)
{
    if (StrStoreEx* text = KyBatchPlacementText(which)) KyStuff::saveFormStuff(*text, form, flags);
}

// Centres the form on its owner at its first show when nothing is stored.
inline void KyBatchPreparePlacement(KyBatchPlace which, QWidget* form)
{
    if (const StrStoreEx* text = KyBatchPlacementText(which)) KyStuff::loadFormStuff_Prepare(*text, form);
}
