// The View commands of the documents.
#include "prgclass.h"

#include "KyFormCommands.h"
#include "KyViewFeature.h"

#include <QTabBar>

// Binds the document commands to methods that move the selection of the current tab row to the
// previous, next, first or last tab. Each method works out a target index and leaves the selecting
// to selectTabWithIndex, with a mode that depends on the sender for next and previous. The lambdas
// capture this object, so it must live as long as the commands can be triggered.
void KyViewFeature::registerCommands(KyFormCommands& commands)
{
    commands.handle(u"ViewPreviousDocumentClick", [this](QAction* sender) { ViewPreviousDocumentClick(sender); });
    commands.handle(u"ViewNextDocumentClick", [this](QAction* sender) { ViewNextDocumentClick(sender); });
    commands.handle(u"ViewFirstDocumentClick", [this](QAction* sender) { ViewFirstDocumentClick(sender); });
    commands.handle(u"LastTabBtnClick", [this](QAction* sender) { LastTabBtnClick(sender); });
    registerToggles(commands);
}

void KyViewFeature::ViewNextDocumentClick(QObject* sender)
{
    if (context.frame.shuttingDown() || !prg->runtime.startupComplete) return;
    QTabBar* control = context.tabs.getCurrentTabControl();
    if (!control || control->count() == 0) return;
    int next = control->currentIndex() + 1;
    // Wraps round: with three tabs, index 2 leads to 0. The empty row was ruled out above, so
    // there is a tab to go to.
    if (next >= control->count()) next = 0;
    // A null sender counts as a call from elsewhere than the browser.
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
    // With three tabs, index 0 leads to 2; so does -1, the index of a row without a current tab.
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
