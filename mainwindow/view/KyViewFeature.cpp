// The View commands of the documents.
#include "prgclass.h"

#include "KyFormCommands.h"
#include "KyViewFeature.h"

#include <QTabBar>

void KyViewFeature::registerCommands(KyFormCommands& commands)
{
    const std::function<void()> later;   // the command's work is not part of the window yet
    commands.add({
        {u"ViewExternalViewer", u"View with Browser/Extern&al Viewer", "Alt+F8", later},
        {u"ViewPreviousDocument", u"&Previous Document", "Ctrl+Shift+Tab",
         [this] { ViewPreviousDocumentClick(context.parts.actions.find(u"ViewPreviousDocument")); }},
        {u"ViewNextDocument", u"Ne&xt Document", "Ctrl+Tab",
         [this] { ViewNextDocumentClick(context.parts.actions.find(u"ViewNextDocument")); }},
        {u"ViewFirstDocument", u"Fi&rst Document", "",
         [this] { ViewFirstDocumentClick(context.parts.actions.find(u"ViewFirstDocument")); }},
        {u"ViewLastDocument", u"&Last Document", "",
         [this] { LastTabBtnClick(context.parts.actions.find(u"ViewLastDocument")); }},
        {u"ViewExternalBtn", u"View with Browser/External Viewer (Alt+F8)", "", later},
        // Hidden buttons: their actions keep command and state, on no bar (a hidden action could
        // not be enabled).
        {u"FirstTabBtn", u"First Document", "", [this] { ViewFirstDocumentClick(context.parts.actions.find(u"FirstTabBtn")); }},
        {u"LastTabBtn", u"Last Document", "", [this] { LastTabBtnClick(context.parts.actions.find(u"LastTabBtn")); }},
    });
    commands.place("MainViewSubmenu", 10, {u"ViewExternalViewer", u"ViewPreviousDocument", u"ViewNextDocument",
                                          u"ViewFirstDocument", u"ViewLastDocument"});
    commands.place("MainToolbarSPX", 50, {u"ViewExternalBtn"});
}

void KyViewFeature::ViewNextDocumentClick(QObject* sender)
{
    if (context.frame.shuttingDown() || !prg->runtime.startupComplete) return;
    QTabBar* control = context.tabs.getCurrentTabControl();
    if (!control || control->count() == 0) return;
    int next = control->currentIndex() + 1;
    if (next >= control->count()) next = 0;
    const bool fromBrowser = sender && sender->objectName() == QStringLiteral("WBForwardBtn");
    context.tabs.selectTabWithIndex(control, next,
                                    fromBrowser ? KyFormTabs::SelectNoActivate : KyFormTabs::SelectPageOnlyWhenSelected,
                                    nullptr);
}

void KyViewFeature::ViewPreviousDocumentClick(QObject* sender)
{
    if (context.frame.shuttingDown() || !prg->runtime.startupComplete) return;
    QTabBar* control = context.tabs.getCurrentTabControl();
    if (!control || control->count() == 0) return;
    int previous = control->currentIndex() - 1;
    if (previous < 0) previous = control->count() - 1;
    const bool fromBrowser = sender && sender->objectName() == QStringLiteral("WBBackBtn");
    context.tabs.selectTabWithIndex(control, previous,
                                    fromBrowser ? KyFormTabs::SelectNoActivate : KyFormTabs::SelectPageOnlyWhenSelected,
                                    nullptr);
}

void KyViewFeature::ViewFirstDocumentClick(QObject* sender)
{
    (void)sender;
    if (context.frame.shuttingDown()) return;
    QTabBar* control = context.tabs.getCurrentTabControl();
    if (!control) return;
    context.tabs.selectTabWithIndex(control, context.tabs.getFirstVisibleTabIndex(control), 0, nullptr);
}

void KyViewFeature::LastTabBtnClick(QObject* sender)
{
    (void)sender;
    if (context.frame.shuttingDown()) return;
    QTabBar* control = context.tabs.getCurrentTabControl();
    if (!control) return;
    context.tabs.selectTabWithIndex(control, context.tabs.getLastVisibleTabIndex(control), 0, nullptr);
}
