// The update checks of the main window: Help > "Check for &Updates", the queued "-CheckForUpdates"
// commands and the About box start a full check (the request and its answer are the update holder's,
// editor/UpdateCheckControl.h); the window owns its 20 s time-out, its status texts and the offer of
// a newer version. The quick check runs at the tenth idle stage when due: one short request whose
// answer line marks the version out of date or announces a free update, and shows its notice.
//
// Both requests go over HTTPS to the update server (UpdateCheckControl::serverAddress) with the
// certificate checked. The program is installed by the system's package manager: an offered update
// is shown with the server's description and its download page opens in the desktop's browser;
// nothing is downloaded or run.
//
// The time-out is measured on the documents layer's clock (KyClockService), polled by a timer, so a
// test moves it on without waiting. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>
#include <string>

#include "KyFormContext.h"
#include "KyFormFeature.h"

namespace KyHttp {
class Transfer;
struct Response;
}  // namespace KyHttp
class QTimer;

class KyUpdateFeature : public KyFormFeature {
public:
    static constexpr int64_t TimeOutMs = 20000;
    static constexpr int TimeOutPollMs = 250;
    // Versions: an offer below the first is ignored; one below the second is not newer.
    static constexpr int32_t OldestOfferedVersion = 169901;
    static constexpr int32_t FirstNewerVersion = 220301;
    static constexpr const char16_t* FailedCaption = u"Quillmark: Update Check Failed";

    explicit KyUpdateFeature(KyFormContext context);
    ~KyUpdateFeature() override;
    void registerCommands(KyFormCommands& commands) override;

    // A full check with the check flags of UpdateCheckControl (CheckSilent, CheckHelpItem ...).
    void updateCheck(uint32_t flags);
    // The quick check; KyQuickUpdateCheck::Forced ignores the schedule.
    void goQuickUpdateCheck(unsigned int flags);
    void QuickUC_processString(const std::u16string& answer);
    bool isRunning() const { return updateCheckRunning; }

private:
    void onUpdateCheckTimer();
    void UC2HttpCliRequestDone(const KyHttp::Response& answer);
    void QuickUCHttpCliRequestDone(const KyHttp::Response& answer, unsigned int flags);
    void stopCheck();
    void reportFailure(const std::u16string& reason);
    void offerUpdate();
    void status(const char16_t* text, unsigned int flags);

    KyFormContext context;
    bool updateCheckRunning = false;
    std::unique_ptr<KyHttp::Transfer> updateCheckClient;
    std::unique_ptr<KyHttp::Transfer> quickUpdateCheckClient;
    // Clients ended from their own answer: freed from the window's next event, or with the window.
    // Freeing one inside its answer would pull its connection manager out from under it.
    std::vector<std::unique_ptr<KyHttp::Transfer>> retiredClients;
    void retireClient(std::unique_ptr<KyHttp::Transfer>& client);
    std::unique_ptr<QTimer> updateCheckTimer;
    int64_t updateCheckDeadline = 0;
};
