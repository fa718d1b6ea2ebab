// The window's answer to the queued commands' calls into its features (KyWindowFeatureCommands):
// over the Links sheet's part, the window brought to the front and the foreground given back,
// the option dialogs the queue opens (the engine's validator options and configuration editor,
// the Editor Options), the browser panel's commands and the removal of the file associations. No
// browser on Linux takes a view-source editor: restoring one does nothing. User-interface thread only.
#pragma once

#include "KyLinksFeatureCommands.h"

#include <QPointer>

class QWidget;

class KyFormFeatureCommands : public KyLinksFeatureCommands {
public:
    explicit KyFormFeatureCommands(KyFormContext context);

    void formStateStuff(unsigned int flags) override;
    // The active window; given back only while it still exists.
    void* foregroundWindow() const override;
    void setForegroundWindow(void* window) override;
    void optionsHTMLConfigurationEditorClick() override;
    void optionsOfflineModeClick() override;
    bool offlineMode() const override;
    void helpAboutClick(void* owner) override;
    void optionsEditorOptionsClickWork(int page) override;
    // A docked browser panel takes the room of the panels docked beside it.
    void maximizeWebBrowserPanel() override;
    void viewWebBrowserClick() override;
    void wbClickWork(unsigned int flags) override;
    void deleteAssociationsFromRegistry() override;

private:
    KyFormContext form;
    mutable QPointer<QWidget> remembered;
};
