/*
 * Passes each call on to the active document, the links feature or the engine's dialog launcher. A
 * refresh that finds no active document or no links feature is dropped.
 */
#include "KyLinksFeatureCommands.h"

#include "KyDialogLaunchers.h"
#include "KyLinksFeature.h"
#include "fileinfoclass.h"

#include <QApplication>
#include <QMainWindow>

void KyLinksFeatureCommands::updateLinksSheetImageIndex(int flags)
{
    if (fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr())
        document->updateResults_LinksSheetImageIndex(static_cast<unsigned int>(flags));
}

void KyLinksFeatureCommands::updateLinksResults(int flags)
{
    if (fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr())
        document->updateLinksResults(static_cast<uint32_t>(flags));
}

void KyLinksFeatureCommands::updateLinkCheckButtons()
{
    if (context.features.links) context.features.links->updateLinkCheckButtons();
}

void KyLinksFeatureCommands::showValidatorOptions(unsigned int flags)
{
    // A modal dialog blocks the other windows, so while one is open it has to own the new dialog.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    if (!owner) owner = &context.frame.mainWindow();
    KyDialogLaunchers::ShowValidatorOptions(owner, flags);
}
