// The main window's update checks: the full check's time-out and texts, the quick check, the offer.
#include "KyUpdateFeature.h"

#include "KyDownloadLimits.h"
#include "KyHttpClient.h"
#include "KyLauncher.h"
#include "KyMainWindowStatus.h"
#include "KyMessageBox.h"
#include "KyProcess.h"
#include "KyQuickUpdateCheck.h"
#include "KyTaskDialogMBW.h"
#include "KyUpdateCheckSettings.h"
#include "KyWide.h"
#include "UpdateCheckControl.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyClockService.h"

#include "KyFormCommands.h"
#include "KyStatusBar.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

namespace {

namespace Settings = KyUpdateCheckSettings;

constexpr const char16_t* FailedText =
    u"Make sure Quillmark has Internet access (check your firewall).\n\nIt is also possible that the update "
    u"check server may be down.";
constexpr const char16_t* FailedInstruction = u"A problem occurred checking for updates.";
constexpr const char16_t* OfferInstruction = u"A free update is available. Download it now?";
// The quick check reads this much of its answer.
constexpr size_t QuickAnswerBytes = 512;
// The client's own limit lies beyond the window's time-out, so that the time-out speaks first.
constexpr int ClientTimeOutMs = 30000;

// The local calendar day as a number, comparable with the stored date of the last quick check. It
// comes from the clock service, so a replaced clock moves it too.
int64_t today()
{
    return prgclass::dayNumber(KyClockService::current().localTime());
}

// Needs both a transfer without error and a 2xx status: 204 passes, 302 and 404 do not.
bool succeeded(const KyHttp::Response& answer)
{
    return answer.error == KyHttp::Error::None && answer.status >= 200 && answer.status <= 299;
}

// Meant for answers that succeeded() refused. Certificate errors come first, with the general
// error text when no details are given; then other transfer errors. What remains is a completed
// transfer with a bad status, such as 404, which is named by its number.
std::u16string reasonOf(const KyHttp::Response& answer)
{
    if (answer.error == KyHttp::Error::Tls)
        return u"The server's certificate was refused: " + (answer.tlsErrors.empty() ? answer.errorText : answer.tlsErrors);
    if (answer.error != KyHttp::Error::None) return answer.errorText;
    return u"The server answered with HTTP status " + KyWide::fromUtf8(std::to_string(answer.status)) + u".";
}

// The common request of the full and the quick check. Redirects are not followed, so the answer
// must come from the requested address itself, and maxBytes bounds what is read of it.
KyHttp::Request requestFor(const std::u16string& url)
{
    KyHttp::Request request;
    request.url = url;
    request.headers.push_back({"User-Agent", KyWide::toUtf8(UpdateCheckControl::UserAgent)});
    request.timeoutMs = ClientTimeOutMs;
    request.maxBytes = KyDownloadLimits::updateCheckBytes();
    request.maxRedirects = 0;
    return request;
}

}  // namespace

KyUpdateFeature::KyUpdateFeature(KyFormContext context) : context(context) {}

// Defined here, where the transfer and timer classes are complete types, as destroying the
// unique_ptr members requires.
KyUpdateFeature::~KyUpdateFeature() = default;

void KyUpdateFeature::registerCommands(KyFormCommands& commands)
{
    // updateCheck does not test for shutdown itself, so the command does.
    commands.handle(u"HelpCheckVersionClick", [this](QAction*) {
        if (!context.frame.shuttingDown()) updateCheck(UpdateCheckControl::CheckHelpItem);
    });
}

void KyUpdateFeature::status(const char16_t* text, unsigned int flags)
{
    context.frame.setStatusBarText(text, flags);
}

// ---- the full check ----

void KyUpdateFeature::updateCheck(uint32_t flags)
{
    UpdateCheckControl* control = Settings::control();
    if (!control) return;
    const bool silent = (flags & UpdateCheckControl::CheckSilent) != 0;
    const char16_t* busy = nullptr;
    // The client, the timer and the deadline are single members, so one full check runs at a time.
    // A silent request during a running check ends without a word.
    if (updateCheckRunning)
        busy = u"Already checking for updates.";
    if (busy) {
        if (!silent) status(busy, KyStatusBar::Blue | KyStatusBar::Beep | KyStatusBar::Markup);
        return;
    }
    // Nothing downloaded waits to be installed here: the package manager installs updates.
    if (!silent) status(u"Checking for updates...", KyStatusBar::Blue | KyStatusBar::Markup);

    // The configuration version and the flags are set before the URL is asked for, so the control
    // already holds this check's values when it builds the request.
    Settings::copyConfigurationVersion();
    control->checkFlags = flags;
    // Set before the transfer starts, because UC2HttpCliRequestDone ignores an answer that arrives
    // while this is false.
    updateCheckRunning = true;
    const interfaceclass* settings = Settings::interfaceRecord();
    // Missing settings count as automatic updates being off.
    const std::u16string url = control->updateCheckRequestUrl(settings && settings->isAutoUpdateEnabled());

    updateCheckClient = std::make_unique<KyHttp::Transfer>();
    updateCheckTimer = std::make_unique<QTimer>();
    updateCheckTimer->setInterval(TimeOutPollMs);
    QObject::connect(updateCheckTimer.get(), &QTimer::timeout, [this] { onUpdateCheckTimer(); });
    // The timer only polls; the time-out itself is this deadline, measured on the clock service. A
    // replaced clock therefore governs it, and the check ends at the first poll at or after the
    // deadline.
    updateCheckDeadline = KyClockService::current().milliseconds() + TimeOutMs;
    updateCheckTimer->start();

    const bool started = updateCheckClient->start(requestFor(url), {}, [this](const KyHttp::Response& answer) {
        const KyHttp::Response copy = answer;  // the client goes before its answer is read
        UC2HttpCliRequestDone(copy);
    });
    // No answer will come, so the check is closed at once. Otherwise further checks would be
    // refused as already running until the time-out.
    if (!started) stopCheck();
}

// Brings the full check back to idle from any state. Members that are already gone are skipped, so
// it may follow a path that has reset the timer itself.
void KyUpdateFeature::stopCheck()
{
    // The timer may be the caller (its time-out): it goes once its signal has returned.
    if (updateCheckTimer) {
        updateCheckTimer->stop();
        // release() empties the member immediately, so a new check can create its own timer while
        // the old one still waits for deletion.
        updateCheckTimer.release()->deleteLater();
    }
    retireClient(updateCheckClient);
    updateCheckRunning = false;
}

// Puts off deleting a client to a later pass of the event loop, since its own callback may be the
// one running now. The caller's pointer is null on return, which goQuickUpdateCheck reads as no
// quick check running. If two clients retire before the loop comes round, the first call frees
// both and the second finds an empty list.
void KyUpdateFeature::retireClient(std::unique_ptr<KyHttp::Transfer>& client)
{
    if (!client) return;
    retiredClients.push_back(std::move(client));
    // The event carries no client: one still queued when the application ends frees nothing
    // while Qt holds its posted-event lock (a client's manager would take that lock again).
    QTimer::singleShot(0, &context.frame.mainWindow(), [this] { retiredClients.clear(); });
}

void KyUpdateFeature::onUpdateCheckTimer()
{
    if (context.frame.shuttingDown() || !updateCheckTimer) return;
    if (KyClockService::current().milliseconds() < updateCheckDeadline) return;
    // An abort reported through the callback does no harm: UC2HttpCliRequestDone drops answers
    // marked Aborted, and after stopCheck it drops any answer.
    if (updateCheckClient) updateCheckClient->abort();
    stopCheck();
    // The failure is told from the event loop, not from inside the timer's callback.
    QMetaObject::invokeMethod(
        &context.frame.mainWindow(),
        [this] {
            // Tested again because shutdown may begin between queuing and running. The empty
            // reason leaves just the general text.
            if (!context.frame.shuttingDown()) reportFailure(u"");
        },
        Qt::QueuedConnection);
}

// Shows the general text and, if a reason is known, adds it as a paragraph of its own. The reason
// can carry text from outside the program, so it passes through KyMessageBoxLiteral first.
void KyUpdateFeature::reportFailure(const std::u16string& reason)
{
    std::u16string text = FailedText;
    if (!reason.empty()) text += u"\n\n" + KyMessageBoxLiteral(reason);
    context.frame.displayMessage(text.c_str(), FailedCaption, KyMainWindowStatus::MessageError, FailedInstruction,
                                 nullptr);
}

// Ends a full check with its answer: failures are reported, a good answer goes to the control and
// may lead to the offer. An answer that comes after the check was stopped finds the flag cleared
// and is ignored.
void KyUpdateFeature::UC2HttpCliRequestDone(const KyHttp::Response& answer)
{
    if (!updateCheckRunning) return;
    if (answer.error == KyHttp::Error::Aborted) return;
    if (!succeeded(answer)) {
        // The reason is known now: no need to wait for the time-out.
        stopCheck();
        // Comes after stopCheck, so the time-out cannot report a second failure while this message
        // is open.
        reportFailure(reasonOf(answer));
        return;
    }
    // The dialogs below can outlive the focused widget. QPointer turns null when the widget is
    // deleted, and the focus is then not restored.
    QPointer<QWidget> focused = QApplication::focusWidget();
    // Stopped before any dialog opens, so the time the user takes is not counted as a time-out.
    // The running flag stays set until the end and keeps a second check from starting meanwhile.
    // The timer can be destroyed directly, as this is the client's callback and not its own.
    if (updateCheckTimer) updateCheckTimer->stop();
    updateCheckTimer.reset();
    status(u"Update check complete.", KyStatusBar::Blue);
    UpdateCheckControl* control = Settings::control();
    interfaceclass* settings = Settings::interfaceRecord();
    if (control && settings) {
        // The stored state goes into updateCheckFinish, and the value the variable has after the
        // call is written back to the flag.
        bool outOfDate = (settings->flags6 & interfaceclass::Flags6OutOfDate) != 0;
        QWidget* owner = &context.frame.mainWindow();
        control->updateCheckFinish(owner, answer.body, outOfDate);
        if (outOfDate)
            settings->flags6 |= interfaceclass::Flags6OutOfDate;
        else
            settings->flags6 &= ~interfaceclass::Flags6OutOfDate;
        // offerUpdate uses the control and the settings without testing them, so the call must
        // stay inside this block.
        if (settings->isAutoUpdateEnabled()) offerUpdate();
    }
    if (focused) focused->setFocus();
    // Last, because it clears the running flag. The client whose callback this is gets retired,
    // not deleted on the spot.
    stopCheck();
}

// Offers the update the control holds, then discards it whatever the user answers. Expects the
// control and the settings to exist. With no update held, the free-update flag is cleared so that
// it does not announce one.
void KyUpdateFeature::offerUpdate()
{
    UpdateCheckControl* control = Settings::control();
    interfaceclass* settings = Settings::interfaceRecord();
    if (!control->au) {
        settings->flags5 &= ~interfaceclass::Flags5FreeUpdate;
        return;
    }
    AutoUpdateClass& au = *control->au;
    // Three ranges of version matter. Below OldestOfferedVersion nothing is touched, as with an
    // update ready to install or one without an address. From there up to, but not including,
    // FirstNewerVersion the update is discarded and the flag cleared. From FirstNewerVersion on it
    // is offered.
    if (au.version < OldestOfferedVersion || au.isUpdateReadyToInstall() || au.downloadAddress.getLength() == 0) return;
    if (au.version < FirstNewerVersion) {
        control->au.reset();
        settings->flags5 &= ~interfaceclass::Flags5FreeUpdate;
        return;
    }
    status(OfferInstruction, KyStatusBar::Blue);
    KyTDInfo info;
    info.setFooterInfo(u"The download page opens in your web browser; your system's package manager installs the "
                       u"update.",
                       0);
    info.setVerificationText(u"Disable automatic updates");
    const std::u16string description = KyMessageBoxLiteral(std::u16string(au.description.c_str()));
    const int answer = KyTaskDialogMBW(&context.frame.mainWindow(), description.c_str(), u"Update Available",
                                       MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND, OfferInstruction, &info);
    // The check box counts with either button: answering No with it ticked also turns automatic
    // updates off.
    if (info.resultBits & KyTDInfo::ResultVerified) settings->flags5 &= ~interfaceclass::Flags5AutoUpdate;
    // Yes only opens a page and installs nothing, so the program is still marked as out of date.
    if (answer == IDYES) {
        settings->flags6 |= interfaceclass::Flags6OutOfDate;
        // A copy of the address. The reference au ends with control->au.reset() below, so nothing
        // may use it after that.
        const std::u16string page(au.downloadAddress.c_str());
        if (KyLauncher::current().openLink(page))
            status(u"Opening the download page...", KyStatusBar::Blue);
        else
            status(u"The download page could not be opened.", KyStatusBar::Red | KyStatusBar::Beep);
    }
    // Nothing is downloaded, so the offer is not kept for another silent check.
    settings->flags5 &= ~interfaceclass::Flags5FreeUpdate;
    control->au.reset();
}

// ---- the quick check ----

void KyUpdateFeature::goQuickUpdateCheck(unsigned int flags)
{
    // Starts the quick check when it is forced or due, then separately decides whether the full
    // check is due. A full check can thus be marked due even when no quick request was sent.
    const int64_t day = today();
    interfaceclass* settings = Settings::interfaceRecord();
    UpdateCheckControl* control = Settings::control();
    const bool forced = (flags & KyQuickUpdateCheck::Forced) != 0;
    // Needs the settings, the option switched on, enough days since the last check and a start
    // that is not quiet. Forced skips all four, but not the need for a control or the rule of one
    // quick check at a time.
    const bool due =
        settings && (settings->flags4 & interfaceclass::Flags4QuickCheck)
        && KyQuickUpdateCheck::isDue(day, settings->quickUpdateCheckLastDate, settings->quickUpdateCheckDays)
        && !Settings::quietStart();
    // One quick check at a time: the start-up stage and a queued command may ask together.
    if (control && (forced || due) && !quickUpdateCheckClient) {
        const std::u16string url = KyQuickUpdateCheck::requestUrl(control->serverAddress(), flags,
                                                                  UpdateCheckControl::updateCheck_GetOrFlags());
        quickUpdateCheckClient = std::make_unique<KyHttp::Transfer>();
        quickUpdateCheckClient->start(requestFor(url), {}, [this, flags](const KyHttp::Response& answer) {
            // The answer is copied and the client retired first, so the member is already free
            // when the answer is handled. There is no polling timer here; the client's own limit
            // of 30000 ms ends a request that hangs.
            const KyHttp::Response copy = answer;
            retireClient(quickUpdateCheckClient);
            QuickUCHttpCliRequestDone(copy, flags);
        });
    }
    // The day comparison below belongs to the regular check; a forced one stops here.
    if (forced) return;
    if (KyQuickUpdateCheck::engineSaysFullCheckDue(day, Settings::engineDayNumber())) Settings::markFullCheckDue();
}

void KyUpdateFeature::QuickUCHttpCliRequestDone(const KyHttp::Response& answer, unsigned int flags)
{
    // Failures of the quick check are silent.
    if (!succeeded(answer) || context.frame.shuttingDown()) return;
    // The answer to a forced check changes no settings and shows nothing.
    if (flags & KyQuickUpdateCheck::Forced) return;
    // Of a body of 2000 bytes the first 512 are parsed; a shorter body is taken whole.
    QuickUC_processString(KyWide::fromUtf8(answer.body.substr(0, QuickAnswerBytes)));
}

// Stores what the quick answer says, shows its notice and, if a free update is flagged, goes on to
// a silent full check, which ends in offerUpdate.
void KyUpdateFeature::QuickUC_processString(const std::u16string& answer)
{
    interfaceclass* settings = Settings::interfaceRecord();
    if (!settings) return;
    const KyQuickUpdateCheck::Answer a = KyQuickUpdateCheck::parse(answer);
    // An answer that is not recognised leaves the flags and the date alone, so the quick check
    // stays due. The test at the end still runs, on the flag stored earlier.
    if (a.found) {
        if (a.freeUpdate) {
            settings->flags5 |= interfaceclass::Flags5FreeUpdate;
            settings->flags6 |= interfaceclass::Flags6OutOfDate;
        } else {
            settings->flags5 &= ~interfaceclass::Flags5FreeUpdate;
        }
        // Three-way: above 0 sets the flag, below 0 clears it, 0 keeps it. This comes after the
        // free-update branch, so a negative value also takes back the mark that branch has just
        // set.
        if (a.outOfDate > 0) settings->flags6 |= interfaceclass::Flags6OutOfDate;
        if (a.outOfDate < 0) settings->flags6 &= ~interfaceclass::Flags6OutOfDate;
        // The day moves only with a recognised answer; the interval to the next quick check counts
        // from here.
        settings->quickUpdateCheckLastDate = static_cast<int32_t>(today());
        unsigned int shown = KyStatusBar::Blue | KyStatusBar::Markup | KyStatusBar::Notification;
        if (a.beep) shown |= KyStatusBar::Beep;
        if (a.messageBox) shown |= KyStatusBar::NotificationBox;
        status(a.notice.c_str(), shown);
    }
    const UpdateCheckControl* control = Settings::control();
    const bool ready = control && control->au && control->au->isUpdateReadyToInstall();
    // An update that is ready to install makes another check pointless. If a full check is already
    // running, the silent call returns without a message.
    if (settings->isAutoUpdateEnabled() && (settings->flags5 & interfaceclass::Flags5FreeUpdate) && !ready)
        updateCheck(UpdateCheckControl::CheckSilent);
}
