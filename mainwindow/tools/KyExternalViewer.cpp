// The external viewer's flow.
#include "KyExternalViewer.h"

namespace KyExternalViewer {

namespace {

// After a save: the file opens once it is a local, saved file with an extension.
void openIfSaved(const KyViewerSteps& steps)
{
    const KyViewerDocument after = steps.document();
    // The save may have been cancelled, leaving the document without a file; then nothing happens.
    if (!after.localFile) return;
    if (!after.hasExtension) {
        steps.extensionMessage();
        return;
    }
    // Still modified means that the save did not take place, and the file on disk would show old
    // content.
    if (!after.modified) steps.open();
}

}  // namespace

void view(bool& autoSave, const KyViewerSteps& steps)
{
    const KyViewerDocument before = steps.document();
    // The file on disk already matches the document, so no save is needed.
    if (before.localFile && !before.modified) {
        if (before.hasExtension) steps.open();
        else steps.extensionMessage();
        return;
    }
    if (autoSave) {
        steps.save();
        openIfSaved(steps);
        return;
    }
    // Saving under the same name would not add an extension, so the user is told before any
    // question.
    if (before.localFile && !before.hasExtension) {
        steps.extensionMessage();
        return;
    }
    bool ticked = false;
    const bool save = steps.askSave(ticked);
    // The tick counts whatever the answer was, and it never turns the option off.
    if (ticked) autoSave = true;
    if (save) steps.save();
    // Read afresh, because the save may have changed the name as well as the modified state. After
    // a refusal the state is normally unchanged, and the last test opens nothing.
    const KyViewerDocument after = steps.document();
    if (save && after.localFile && !after.hasExtension) {
        steps.extensionMessage();
        return;
    }
    if (after.localFile && !after.modified && after.hasExtension) steps.open();
}

}  // namespace KyExternalViewer
