// The main window's timers and the toolbar and dock positions they save.
#include "KyBatchWizardLink.h"
#include "KyEditFiles.h"
#include "KyRegistryExW.h"
#include "StrStore.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

#include "KySearchFeature.h"
#include "KyViewLayout.h"
#include "TQMVQEForm.h"

#include <QByteArray>

namespace {

// Saves the window's running state at intervals and carries the toolbar and dock layout to and
// from the registry. The periodic tick writes the recent lists through the shared prg->registry
// and calls done() on it once the saves are over, while the layout goes through a KyRegistryExW of
// its own. Saving and loading the layout share InterfaceKey and PositionsValue, so a change to the
// stored text must be made on both sides.
constexpr const char16_t* RecentFilesKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\Reopen";
constexpr const char16_t* RecentFoldersKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\ReopenFolders";
constexpr long long RecentEntries = 15;

}  // namespace

void TQMVQEForm::FiveMinuteTimerTimer()
{
    if (isShuttingDown()) return;
    const uint64_t t = ++fiveMinuteTicks;
    if (prg->interfaceRecord && prg->registry) {
        prg->interfaceRecord->recentFiles.writeToRegistry(prg->registry, HKEY_CURRENT_USER, RecentFilesKey,
                                                         RecentEntries, 3);
        prg->interfaceRecord->recentFolders.writeToRegistry(prg->registry, HKEY_CURRENT_USER, RecentFoldersKey,
                                                           RecentEntries, 3);
    }
    file().saveLastOpenFiles(KyFileFeature::LastOpenFilesKeepKeyOpen);
    KySaveScratchPads();
    search().saveSearchReplaceStrings(KySearchFeature::SaveFindHistory | KySearchFeature::SaveReplaceHistory);
    if (KyBatchWizardLink* batchWizard = KyGetBatchWizardLink()) batchWizard->saveRecentLists();
    // A recorded move is saved at the next tick; the modulo also saves at regular intervals, which
    // catches layout changes that did not set the flag.
    if ((formFlags & FormFlagToolbarMoved) || t % PositionsSaveTicks == 0) {
        saveToolbarPositions(0);
        formFlags &= ~FormFlagToolbarMoved;
    }
    if (prg->registry) prg->registry->done();
    // Once, an hour after start-up: the update check the quick check found due.
    if (t == UpdateCheckTick && (prg->runtime.flags & volatileclass::FlagUpdateCheckDue)
        && !(prg->runtime.flags & volatileclass::FlagQuietStart) && prg->configRecord
        && (prg->configRecord->flags40 & prgconfigclass::Flags40UpdateCheckAtStart))
        prg->runtime.addCommand(u"-CheckForUpdates", 0);
    file().checkNumDocumentsOpen();
}

void TQMVQEForm::Timer1Timer()
{
    if (isShuttingDown()) return;
    // The close may still ask (the link checks' forced stop): from the event loop, not this callback.
    if (prg->runtime.flags & volatileclass::FlagQuitRequested)
        QMetaObject::invokeMethod(
            this, [this] { closeIfQuitRequested(); }, Qt::QueuedConnection);
}

void TQMVQEForm::saveToolbarPositions(int flags)
{
    (void)flags;
    KyRegistryExW registry;
    if (!registry.OpenKey(InterfaceKey, true)) return;
    // Base64 is plain ASCII, so each byte widens to one UTF-16 unit and no zero can cut the string
    // short: the bytes 00 00 00 FF become "AAAA/w==".
    const QByteArray state = saveState().toBase64();
    registry.WriteString(PositionsValue, std::u16string(state.begin(), state.end()), 0);
    registry.CloseKey();
}

void TQMVQEForm::loadToolbarPositions(unsigned int flags)
{
    // The flag is set before the registry is read, so a missing key also counts as loaded. Later
    // calls then keep the user's current arrangement unless they pass ToolbarPositionsReload.
    if ((formFlags & FormFlagToolbarsLoaded) && !(flags & ToolbarPositionsReload)) return;
    formFlags |= FormFlagToolbarsLoaded;
    KyRegistryExW registry;
    if (!registry.OpenKeyReadOnly(InterfaceKey)) return;
    StrStore text;
    if (registry.ReadString(PositionsValue, text, 0) && text.getLength()) {
        QByteArray state;
        // Narrows the text back to bytes; Base64 characters lie below 0x80, so the mask leaves
        // them unchanged.
        for (size_t i = 0; i < text.getLength(); ++i) state.append(static_cast<char>(text.c_str()[i] & 0x7F));
        // A value that is not a saved state leaves the designed layout.
        layout().restoreWindowState(QByteArray::fromBase64(state));
    }
    registry.CloseKey();
}
