// The link checker: the list of links handed over, the cache of what was found (keyed by the
// address, or the host of a DNS check), and the pool of threads that checks them.
#pragma once

#include "QxeRecords.h"
#include "qxeapi.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qxe {

// What the checker found for one key.
struct LinkOutcome {
    int32_t category = QXELinkNotChecked;   // QXELinkCategory
    std::u16string status;                   // "200 OK", "404 Not Found", "Host found" ...
    std::u16string comment;                  // "Redirected to ..."; empty when nothing to add
    std::u16string contentType;              // as received, with its parameters
    int64_t bytes = -1;                      // size of the target, -1 unknown
    int64_t code = 0;                        // HTTP status of the last answer, 0 without one
    int64_t ms = -1;                         // time the check took (all redirects), -1 not checked
};

// What the checker found for a page: the outcome of every link to it without a fragment, and the
// places its fragments can name when the page was read for them.
struct PageOutcome {
    PageOutcome() = default;
    PageOutcome(LinkOutcome o) : outcome(std::move(o)) {}   // NOLINT: a page's outcome is first the link's
    LinkOutcome outcome;
    bool readForAnchors = false;             // the page was asked for with its body (GET)
    std::optional<std::unordered_set<std::string>> anchors;   // read whole, HTML: its ids and names
    std::u16string where;                    // "The page", "The file \"...\"": says which page lacks a place
    std::u16string anchorsUnread;            // why an answered page's places were not read (too large)
};

// The outcome of a link to the page: the page's own, or a warning where its fragment names no
// place the page has.
LinkOutcome linkOutcomeOnPage(const PageOutcome& page, std::u16string_view key);

// The page a link asks for: its address without the fragment, the scheme and host in lower case,
// without the scheme's default port and dot segments. Links that differ only so are one request.
std::u16string linkPageKey(std::u16string_view key);

// What one check needs: the link and the settings of the job that started the checker.
struct LinkRequest {
    std::u16string key;                      // the page's address (or the host of a DNS check)
    bool dnsOnly = false;
    bool readAnchors = false;                // a fragment is to be looked for: the page's body is read
    std::u16string user, password, agent, language;
};

struct LinkSettings {
    int64_t fastMs = DefaultFastResponseMs;  // slower answers are a warning
    int64_t slowMs = DefaultSlowResponseMs;  // no answer in this time: timed out
    int64_t proxyMode = 0;                   // QXEProxyMode bits
    std::u16string proxyHost, proxyPort, proxyUser, proxyPassword;
    bool offline = false;                    // QXEConfigOffline: nothing leaves the machine
    int32_t threads = QXELinkThreadsDefault;
    std::vector<std::u16string> skips;       // address beginnings not checked (the checker's file)
    // Checks at once against a host of linkHostKey ("host:port"): the user's number for the host
    // with that port, else for the host on any port, else QXELinkConnectionsPerHost.
    std::unordered_map<std::u16string, int32_t> hostConnections;
    int32_t connectionsTo(const std::u16string& hostKey) const;
};
LinkSettings linkSettingsOf(const Settings& s);

// The link checker's configuration file (seeded from the shipped one when asked for).
std::string linkCheckerFile(bool seed);
// Address beginnings the link checker skips, from that file (or the file named by the settings).
std::vector<std::u16string> linkCheckerSkips(const Settings& s);

// The lines of QXEConfigTextLinkHostConnections ("<host>[:<port>] <connections>", one a line; blank
// lines are skipped) by host in lower case; nothing, with the line at fault in problem, when a line
// is not one of these or its number is not 1 to QXELinkConnectionsPerHostMost.
std::optional<std::unordered_map<std::u16string, int32_t>> parseHostConnections(std::u16string_view text,
                                                                                   std::u16string& problem);

// Checks links one at a time on the thread that owns it (a connection cache of its own).
class LinkProbe {
public:
    LinkProbe();
    ~LinkProbe();
    LinkProbe(const LinkProbe&) = delete;
    LinkProbe& operator=(const LinkProbe&) = delete;

    // The outcome, or nothing when stopped() said so before the check ended.
    std::optional<PageOutcome> check(const LinkRequest& link, const LinkSettings& settings,
                                     const std::function<bool()>& stopped);

private:
    std::optional<PageOutcome> checkTimed(const LinkRequest& link, const LinkSettings& settings,
                                          const std::function<bool()>& stopped);
    struct Impl;
    Impl* d;
};

// The host a link counts against for the per-host limit (lower case; empty: no connection).
std::u16string linkHostKey(std::u16string_view address);

// ---- the process-wide checker, reached by the entry points ----
// QXEGlobalTextAddLink / QXEGlobalTextAddHost: the link's index (a key handed over again takes its
// entry afresh unless it waits for a check), or a failure.
int64_t linkAdd(std::u16string_view text, bool dnsOnly);
int32_t linkSetText(int32_t id, int64_t index, std::u16string_view text);
int32_t linkSetFlag(int64_t index, uint32_t bit, bool on);
// A link-check job: queues what is handed over and not yet known, starts threads as needed.
// progressAddress: where progress is posted ("-LinkCheckMessage <percent>"), empty for none.
void linkStartCheck(const Settings& settings, std::u16string progressAddress);
// The stop bit was set: the links not yet taken are dropped and the checks under way end at once.
void linkStopRequested();
// Ends the threads for good (process exit, library unload); nothing is checked afterwards.
void linkShutDown();
int32_t linkActiveThreads();
int32_t linkTotal();     // QXEGlobalIntLinksToCheck
int32_t linkChecked();   // QXEGlobalIntLinksChecked
// QXESetInteger3(QXEGlobalIntLinksToCheck, 0): forgets the list and the cache; QXEFailRun while
// threads run. Sets QXEControlLinkCacheReset.
int32_t linkResetCache();
// Calls `read` with the outcome for a key (null when the key was never handed over) under the
// checker's lock, without a copy: what it reads must be copied before it returns.
void readLinkOutcome(std::u16string_view key, const std::function<void(const LinkOutcome*)>& read);

}  // namespace qxe
