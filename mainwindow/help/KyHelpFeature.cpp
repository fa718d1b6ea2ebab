// The help commands: topics through the engine's help entry, the maker's pages in the desktop's
// browser, About, Ask Question, the startup tips and copying the program information.
#include "GlobalConfigClass.h"
#include "QXEBinding.h"
#include "StrStore.h"

#include "KyHelpPages.h"
#include "KyServices.h"
#include "KyWindowHelpers.h"

#include "KyDynamicHelpWatch.h"
#include "KyFormCommands.h"
#include "KyFormMessages.h"
#include "KyHelpFeature.h"
#include "KyUpdateFeature.h"
#include "KyWindowTips.h"

#include <QAction>
#include <QMainWindow>
#include <QUrl>

#include <string>

namespace {

// The maker's pages: the site and a path each.
struct WebPage {
    const char16_t* handler;
    const char16_t* path;
};
// Each row becomes a command in registerCommands, so a new page needs only a row here. The path
// starts with a slash because it is appended directly to the site's address.
const WebPage webPages[] = {
    {u"HelpOnlineClick", u"/2022/docs/"},
    {u"LinksQXEHomeClick", u"/"},
    {u"LinksRecommendedResourcesClick", u"/resources/"},
    {u"LinksSupportForumClick", u"/forum/"},
    {u"LinksSupportClick", u"/support/"},
    {u"LinksWhatsNewClick", u"/whatsnew/"},
};

// The help topics of items outside the Help menu.
struct HelpTopic {
    const char16_t* handler;
    const char16_t* topic;
};
// The topics are handed unchanged to showHelpTopic when the command runs.
const HelpTopic helpTopics[] = {
    {u"HelpContentsClick", u"getting_started.htm"},
    {u"ToolsHelpClick", u"tools.htm"},
    {u"EditorPopupHelpClick", u"selected_text_processing.htm"},
};

// ShowStartupTips: shown even when the tips are off.
constexpr unsigned int StartupTipsForced = 1;

}  // namespace

KyHelpFeature::KyHelpFeature(KyFormContext context) : context(context), dynamic(std::make_unique<KyDynamicHelpWatch>(context)) {}

// Defined here, where KyDynamicHelpWatch is a complete type. The header only declares that class,
// and the unique_ptr could not delete it from there.
KyHelpFeature::~KyHelpFeature() = default;

void KyHelpFeature::registerCommands(KyFormCommands& commands)
{
    // The lambda copies the topic pointer instead of holding the loop's reference, which is gone
    // by the time the command runs. The pointer stays valid because it refers to a string literal.
    for (const HelpTopic& help : helpTopics)
        commands.handle(help.handler, [this, topic = help.topic](QAction*) { showHelpTopic(topic); });
    for (const WebPage& page : webPages)
        commands.handle(page.handler, [this, path = page.path](QAction*) {
            if (context.frame.shuttingDown()) return;
            // The address is put together on each click, then checked by openWebPage like any
            // other.
            openWebPage(QString::fromUtf16(GlobalConfigClass::MakerWebSite) + QString::fromUtf16(path));
        });
    commands.handle(u"HelpAboutQXEClick", [this](QAction* sender) { HelpAboutQXEClick(sender); });
    commands.handle(u"AskQuestionClick", [this](QAction*) { AskQuestionClick(); });
    commands.handle(u"HelpStartupTipsClick", [this](QAction*) { HelpStartupTipsClick(); });
    commands.handle(u"CopyProgramInfoToClipboardClick", [this](QAction*) { CopyProgramInfoToClipboardClick(); });
    dynamic->registerCommands(commands);
}

// Starts the input watch first, so that a key pressed during the rest of the start-up already
// counts against the welcome dialog. The program information is gathered only when a debug log is
// there to take it.
void KyHelpFeature::startupStage1()
{
    watchForFirstInput();
    dynamic->updateDynamicHelpStuff();
    dynamic->CreateDynamicHelpTimer();
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) {
        StrStore info;
        getProgramInfo(info);
        // Blank lines go, and the last line break.
        std::u16string text;
        // A line break is dropped when the text so far already ends in one: "A\n\nB\n" becomes
        // "A\nB\n", and the step after the loop leaves "A\nB". A break at the very start would be
        // kept, but the information begins with a label.
        for (const char16_t* at = info.c_str(); *at; ++at)
            if (*at != u'\n' || text.empty() || text.back() != u'\n') text.push_back(*at);
        if (!text.empty() && text.back() == u'\n') text.pop_back();
        log->DebugLog(text.c_str());
    }
}

// ---- help and links ----

void KyHelpFeature::showHelpTopic(const char16_t* topic)
{
    // The help entry is checked separately from the binding, because it is a pointer of its own
    // that is called directly below.
    if (context.frame.shuttingDown() || !QXEIsBound() || !QXEDisplayHelpW) return;
    QXEDisplayHelpW(static_cast<QXEOwner>(context.frame.mainWindow().winId()), QXEHelpTopic, topic, 0);
}

bool KyHelpFeature::openWebPage(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") return false;
    const std::u16string target = url.toString(QUrl::FullyEncoded).toStdU16String();
    if (KyLauncher::current().openWithDesktop(target)) return true;
    // Where the desktop's browser cannot start, the integrated browser shows the page, as it shows
    // the manual.
    return KyShowPageInWindow(target);
}

void KyHelpFeature::HelpAboutQXEClick(QObject* sender)
{
    // The box belongs to the window that holds the sender's parent widget, so that it opens over
    // the window the command came from. Without a sender, or with a parent that is no widget, the
    // owner stays null and showAbout takes the main window.
    QWidget* owner = nullptr;
    if (auto* parent = sender ? qobject_cast<QWidget*>(sender->parent()) : nullptr) owner = parent->window();
    showAbout(owner);
}

void KyHelpFeature::showAbout(QWidget* owner)
{
    if (context.frame.shuttingDown() || !QXEIsBound()) return;
    if (!owner) owner = &context.frame.mainWindow();
    // Only a result of 1 from the box asks for the update check; other results just close it.
    if (QXEDisplayMessage(static_cast<QXEOwner>(owner->winId()), QXEDialogAbout, 1) == 1 && context.features.update)
        context.features.update->updateCheck(UpdateCheckFromAbout);
}

void KyHelpFeature::AskQuestionClick()
{
    if (context.frame.shuttingDown()) return;
    context.frame.setStatusBarText(u"Opening web page to ask a question, please wait...", 4);
    // The link is filled in by the helper and still passes through the checks of openWebPage.
    StrStore link;
    KyStuff::getContactLink(link, u"Ask+a+Question");
    openWebPage(QString::fromUtf16(link.c_str()));
}

void KyHelpFeature::HelpStartupTipsClick()
{
    if (context.frame.shuttingDown()) return;
    // The flag shows the tips even when the user has turned them off, since here they were asked
    // for.
    if (KyWindowTips* tips = KyGetWindowTips()) tips->showStartupTips(StartupTipsForced);
}

void KyHelpFeature::CopyProgramInfoToClipboardClick()
{
    if (context.frame.shuttingDown()) return;
    // The clipboard gets the text as getProgramInfo builds it, blank line included; only the debug
    // log's copy is condensed.
    StrStore info;
    getProgramInfo(info);
    KyClipboard::current().setText(info.c_str());
    context.frame.displayMessage(u"Program information that may be helpful with troubleshooting has been copied to the "
                                 u"clipboard.\n\nYou can now paste this information into emails or messages that you "
                                 u"send to us.",
                                 u"Quillmark: Information Copied", KyMessageFlags::Information,
                                 u"Program information has been copied.", nullptr);
}
