// The link checker's list, cache and threads. Links are handed over one by one (an index each),
// checked by a pool of threads that a link-check job starts, and their outcomes kept by key until
// the cache is reset. A key is checked once: a key already known, queued or being checked is not
// queued again. At most QXELinkConnectionsPerHost checks run against one host at once, or the
// number the user set for a host of theirs (QXEConfigTextLinkHostConnections).
// Links to one page (with and without fragments, or written differently: linkPageKey) ask for it
// once: the links of a page waiting together are checked in one request, which reads the page when
// one of them has a fragment, and a page already checked answers its later links from what was
// found there (its places read once).
//
// A job queues only the links handed over since the last job took its links: a stop ends the
// checks of the links it took for good (they stay not checked until they are handed over again),
// so that they never come back with, nor hold up, another page's links.
#include "QxeLinkCheck.h"
#include "QxeAnchors.h"
#include "QxeGlobals.h"
#include "QxeText.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace qxe {

namespace {

constexpr auto IdleWait = std::chrono::milliseconds(50);   // how often an idle thread looks at the stop bit
constexpr int ProgressFinished = 101;

// A page's thousands of links mostly come without texts: those are kept only when given.
struct EntryTexts {
    std::u16string user, password, agent, language, type;
};

struct Entry {
    std::u16string key;
    bool dnsOnly = false;
    bool held = true;
    bool handedOver = true;   // handed over since a job last took it
    std::unique_ptr<EntryTexts> texts;

    std::u16string text(std::u16string EntryTexts::*field) const { return texts ? (*texts).*field : std::u16string(); }
};

struct Queued {
    size_t index;
    std::u16string host;   // for the per-host limit; empty: no connection counted
    std::u16string page;   // linkPageKey; empty for a DNS check
    bool taken = false;    // taken by a thread (with another link of its page): left until it is at the front
};

// A page's outcome as found with the credentials its request carried.
struct PageFound {
    PageOutcome page;
    std::u16string user, password;
};

bool stopBitSet() { return globals().flag(QXEGlobalWordControl) & QXEControlStopLinks; }

// "-LinkCheckMessage <percent>" to the editor's message window: a local socket, one message of a
// 4-byte length (network order) and UTF-8. Failures are ignored: progress is a courtesy.
void postProgress(const std::u16string& address, int percent)
{
    const std::string path = pathBytes(address);
    sockaddr_un where{};
    if (path.empty() || path.size() >= sizeof where.sun_path)
        return;
    where.sun_family = AF_UNIX;
    std::memcpy(where.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    timeval limit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0) {
        const std::string text = "-LinkCheckMessage " + std::to_string(percent);
        const uint32_t n = uint32_t(text.size());
        std::string message{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        message += text;
        size_t sent = 0;
        while (sent < message.size()) {
            const ssize_t k = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
            if (k <= 0)
                break;
            sent += size_t(k);
        }
    }
    ::close(fd);
}

class Checker {
public:
    Checker() { (void)globals(); }   // made first, so the globals outlive the threads that read them
    ~Checker() { shutDown(); }

    // Ends the threads for good: before the library goes, or the process ends.
    void shutDown()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            shuttingDown = true;
        }
        cv.notify_all();
        std::vector<std::thread> ending;
        {
            std::lock_guard<std::mutex> lock(m);
            ending.swap(threads);
        }
        for (auto& t : ending) {
            if (t.get_id() == std::this_thread::get_id())
                t.detach();   // the process ends from one of the checker's own threads
            else if (t.joinable())
                t.join();
        }
    }

    int64_t add(std::u16string_view text, bool dnsOnly)
    {
        const std::u16string key(trim(text));
        if (key.empty())
            return QXEFailBadId;
        std::lock_guard<std::mutex> lock(m);
        // A key handed over again (each validation of a page hands over all its links) takes its
        // entry afresh, so that the list grows with the links, not with the hand-overs. Not one
        // queued or being checked: a thread may read its texts while the caller sets them anew.
        if (const auto known = keys.find(key); known != keys.end() && !waiting.count(key)) {
            Entry& e = list[known->second];   // its key stays: the lookup refers to it
            e.dnsOnly = dnsOnly;
            e.held = true;
            e.handedOver = true;
            e.texts.reset();
            return int64_t(known->second);
        }
        if (list.size() >= size_t(INT32_MAX))
            return QXEFailRun;
        Entry& e = list.emplace_back();
        e.key = key;
        e.dnsOnly = dnsOnly;
        keys.insert_or_assign(std::u16string_view(e.key), list.size() - 1);
        ++changes;
        return int64_t(list.size() - 1);
    }

    int32_t setText(int32_t id, int64_t index, std::u16string_view text)
    {
        std::lock_guard<std::mutex> lock(m);
        if (index < 0 || size_t(index) >= list.size())
            return QXEFailBadId;
        Entry& e = list[size_t(index)];
        std::u16string EntryTexts::*field = nullptr;
        switch (id) {
        case QXELinkUser: field = &EntryTexts::user; break;
        case QXELinkPassword: field = &EntryTexts::password; break;
        case QXELinkAgent: field = &EntryTexts::agent; break;
        case QXELinkLanguage: field = &EntryTexts::language; break;
        case QXELinkType: field = &EntryTexts::type; break;
        default: return QXEFailBadId;
        }
        if (!e.texts) {
            if (text.empty())
                return 0;
            e.texts = std::make_unique<EntryTexts>();
        }
        (*e.texts).*field = text;
        return 0;
    }

    int32_t setFlag(int64_t index, uint32_t bit, bool on)
    {
        std::unique_lock<std::mutex> lock(m);
        if (index < 0 || size_t(index) >= list.size())
            return QXEFailBadId;
        Entry& e = list[size_t(index)];
        if (bit & QXELinkFlagDnsOnly)
            e.dnsOnly = on;
        if (bit & QXELinkFlagHeld) {
            e.held = on;
            // Threads at work take a released link at once, so that a list handed over while
            // they run is checked in the same run.
            if (!on && active > 0 && !shuttingDown && e.handedOver && enqueue(size_t(index))) {
                spawn();
                lock.unlock();
                cv.notify_all();
            }
        }
        return 0;
    }

    void start(const Settings& s, std::u16string address)
    {
        // A new check undoes an earlier stop request.
        {
            Globals& g = globals();
            std::lock_guard<std::mutex> lock(g.m);
            g.flags[QXEGlobalWordControl] &= ~uint32_t(QXEControlStopLinks);
        }
        bool nothingToDo = false;
        std::u16string postTo;
        {
            std::lock_guard<std::mutex> lock(m);
            if (shuttingDown)
                return;
            // A job without an address (the Batch Wizard's) keeps reporting to the last window.
            if (!address.empty())
                progressAddress = std::move(address);
            postTo = progressAddress;
            settings = linkSettingsOf(s);
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].handedOver)
                    enqueue(i);
            if (active == 0) {
                joinAll();   // threads of an earlier run have ended (or are about to)
                lastPercent = -1;
            }
            spawn();
            nothingToDo = active == 0;
        }
        cv.notify_all();
        if (nothingToDo)
            postProgress(postTo, ProgressFinished);
    }

    // A stop: the links not yet taken are dropped at once, and the checks under way end even when
    // a new job clears the stop bit before they look at it.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            ++stops;
            dropQueue();
        }
        cv.notify_all();
    }

    int32_t activeThreads()
    {
        std::lock_guard<std::mutex> lock(m);
        return active;
    }

    int32_t total()
    {
        std::lock_guard<std::mutex> lock(m);
        return int32_t(std::min<size_t>(keys.size(), INT32_MAX));
    }

    int32_t checkedCount()
    {
        std::lock_guard<std::mutex> lock(m);
        return int32_t(std::min<size_t>(cache.size(), INT32_MAX));
    }

    int32_t reset()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            if (active > 0)
                return QXEFailRun;   // not while threads check: stop them first
            keys.clear();   // before the texts it refers to
            list.clear();
            cache.clear();
            ++changes;
            pages.clear();
            waiting.clear();
            clearQueue();
            joinAll();
        }
        Globals& g = globals();
        std::lock_guard<std::mutex> lock(g.m);
        g.flags[QXEGlobalWordControl] |= QXEControlLinkCacheReset;
        return 0;
    }

    std::optional<LinkOutcome> outcome(std::u16string_view text)
    {
        std::optional<LinkOutcome> out;
        read(text, [&out](const LinkOutcome* found) {
            if (found)
                out = *found;
        });
        return out;
    }

    void read(std::u16string_view text, const std::function<void(const LinkOutcome*)>& reader)
    {
        // The editor asks up to six things of each link in a row: the answer found last on this
        // thread serves them while nothing changed, without a lookup in tables of 100,000 links.
        // Entries of the cache stay where they are until it is cleared, which counts as a change.
        struct Last {
            const Checker* checker = nullptr;
            uint64_t changes = UINT64_MAX;
            std::u16string key;
            const LinkOutcome* found = nullptr;
        };
        static const LinkOutcome waiting;
        thread_local Last last;
        const std::u16string_view key = trim(text);
        std::lock_guard<std::mutex> lock(m);
        if (last.checker != this || last.changes != changes || last.key != key) {
            last.checker = this;
            last.key.assign(key);
            last.changes = changes;
            if (auto it = cache.find(last.key); it != cache.end())
                last.found = &it->second;
            else
                last.found = keys.count(last.key) ? &waiting : nullptr;
        }
        reader(last.found);
    }

private:
    // Queues a link unless its key is known, queued or being checked. Caller holds m.
    bool enqueue(size_t index)
    {
        Entry& e = list[index];
        e.handedOver = false;   // taken: a stop leaves it unchecked until it is handed over again
        if (cache.count(e.key) || !waiting.insert(e.key).second)
            return false;
        queue.push_back({index, e.dnsOnly ? std::u16string() : linkHostKey(e.key),
                         e.dnsOnly ? std::u16string() : linkPageKey(e.key)});
        ++queued;
        if (!queue.back().page.empty())
            queuedByPage[queue.back().page].push_back(queueFront + queue.size() - 1);
        return true;
    }

    // Starts threads up to the limit, no more than there are links waiting. Caller holds m.
    void spawn()
    {
        const size_t want = std::min(queued, size_t(settings.threads));
        while (size_t(active) < want) {
            ++active;
            threads.emplace_back([this] { work(); });
        }
    }

    // Caller holds m; the threads it joins take m only before they end, after `active` dropped.
    void joinAll()
    {
        std::vector<std::thread> ending;
        ending.swap(threads);
        m.unlock();
        for (auto& t : ending)
            if (t.joinable())
                t.join();
        m.lock();
    }

    bool stopped() const { return shuttingDown || stopBitSet(); }

    // Links not yet taken stay unchecked. Caller holds m.
    void dropQueue()
    {
        for (const auto& q : queue)
            if (!q.taken)
                waiting.erase(list[q.index].key);
        clearQueue();
    }

    void clearQueue()
    {
        queue.clear();
        queuedByPage.clear();
        queued = 0;
        queueFront = 0;
    }

    // Marks the queued link taken; taken links at the front leave. Caller holds m.
    void take(Queued& q)
    {
        q.taken = true;
        --queued;
    }
    void popTaken()
    {
        while (!queue.empty() && queue.front().taken) {
            queue.pop_front();
            ++queueFront;
        }
    }

    // The links of the keys are checked: their outcomes from the page's (none: stopped, they stay
    // not checked). The progress to post, or -1. Caller holds m.
    int finish(const std::vector<std::u16string>& done, const PageOutcome* page)
    {
        for (const std::u16string& key : done) {
            waiting.erase(key);
            if (page)
                cache[key] = linkOutcomeOnPage(*page, key);
            ++changes;
        }
        int percent = -1;
        if (page) {
            const size_t all = std::max<size_t>(keys.size(), 1);
            percent = int(std::min<size_t>(cache.size() * 100 / all, 100));
            if (percent == lastPercent || progressAddress.empty())
                percent = -1;
            else
                lastPercent = percent;
        }
        return percent;
    }

    // Wakes the threads that wait for a page or a host, and posts the progress (-1: none).
    void post(std::unique_lock<std::mutex>& lock, int percent)
    {
        cv.notify_all();
        if (percent < 0)
            return;
        const std::u16string address = progressAddress;
        lock.unlock();
        postProgress(address, percent);
        lock.lock();
    }

    // The first queued link whose host has a connection free and whose page no thread is
    // reading; the queue's end when none. Caller holds m.
    std::deque<Queued>::iterator nextReady()
    {
        return std::find_if(queue.begin(), queue.end(), [&](const Queued& q) {
            return !q.taken && (q.host.empty() || hostActive[q.host] < settings.connectionsTo(q.host)) &&
                   (q.page.empty() || !pagesBusy.count(q.page));
        });
    }

    // The links waiting for the same page with the same credentials go with this one (taken into
    // group); whether any of them looks for a fragment. Only the page's own queued links are looked
    // at, however long the queue. Caller holds m.
    bool takeSamePage(const Queued& item, uint64_t itemAt, const LinkRequest& request,
                      std::vector<std::u16string>& group)
    {
        bool readAnchors = false;
        auto samePage = queuedByPage.find(item.page);
        std::vector<uint64_t> left;
        for (const uint64_t at : samePage->second) {
            if (at == itemAt)
                continue;
            Queued& q = queue[size_t(at - queueFront)];
            const Entry& other = list[q.index];
            if (other.text(&EntryTexts::user) == request.user &&
                other.text(&EntryTexts::password) == request.password) {
                group.push_back(other.key);
                readAnchors = readAnchors || fragmentToFind(other.key).has_value();
                take(q);
            } else {
                left.push_back(at);
            }
        }
        if (left.empty())
            queuedByPage.erase(samePage);
        else
            samePage->second = std::move(left);
        return readAnchors;
    }

    // A page found before, when it says all the group needs (with the same credentials); null
    // when it must be asked for. Caller holds m.
    const PageOutcome* knownPage(const std::u16string& page, const LinkRequest& request, bool readAnchors)
    {
        const auto known = pages.find(page);
        if (known != pages.end() && known->second.user == request.user &&
            known->second.password == request.password &&
            (!readAnchors || known->second.page.readForAnchors || known->second.page.outcome.category == QXELinkBad))
            return &known->second.page;
        return nullptr;
    }

    // The link (or its page) checked without the lock; its host's connection and its page taken
    // meanwhile. The group's outcomes posted.
    void check(LinkProbe& probe, std::unique_lock<std::mutex>& lock, const Queued& item, LinkRequest& request,
               const std::vector<std::u16string>& group)
    {
        if (request.dnsOnly && request.key.find(u"://") != std::u16string::npos)
            request.key = hostName(linkHostKey(request.key));
        if (!item.host.empty())
            ++hostActive[item.host];
        const LinkSettings s = settings;
        const uint64_t stopsBefore = stops;
        lock.unlock();
        std::optional<PageOutcome> found =
            probe.check(request, s, [this, stopsBefore] { return stopped() || stops.load() != stopsBefore; });
        lock.lock();
        if (!item.host.empty() && --hostActive[item.host] <= 0)
            hostActive.erase(item.host);
        if (!item.page.empty()) {
            pagesBusy.erase(item.page);
            if (found)
                pages[item.page] = PageFound{*found, request.user, request.password};
        }
        post(lock, finish(group, found ? &*found : nullptr));
    }

    void work()
    {
        LinkProbe probe;
        std::unique_lock<std::mutex> lock(m);
        while (true) {
            if (stopped()) {
                dropQueue();
                break;
            }
            auto it = nextReady();
            if (it == queue.end()) {
                if (queued == 0)
                    break;
                cv.wait_for(lock, IdleWait);   // every waiting link's host (or page) is busy
                continue;
            }
            const Queued item = *it;
            const uint64_t itemAt = queueFront + uint64_t(it - queue.begin());
            take(*it);
            const Entry& e = list[item.index];   // copied: the list may grow while the lock is let go
            LinkRequest request{e.key,
                                e.dnsOnly,
                                false,
                                e.text(&EntryTexts::user),
                                e.text(&EntryTexts::password),
                                e.text(&EntryTexts::agent),
                                e.text(&EntryTexts::language)};
            std::vector<std::u16string> group{e.key};
            bool readAnchors = !item.page.empty() && fragmentToFind(e.key).has_value();
            if (!item.page.empty())
                readAnchors = takeSamePage(item, itemAt, request, group) || readAnchors;
            popTaken();
            if (!item.page.empty()) {
                // A page found before answers them when it says all they need.
                if (const PageOutcome* known = knownPage(item.page, request, readAnchors)) {
                    post(lock, finish(group, known));
                    continue;
                }
                request.key = item.page;
                request.readAnchors = readAnchors;
                pagesBusy.insert(item.page);
            }
            check(probe, lock, item, request, group);
        }
        --active;
        const bool last = active == 0 && !shuttingDown;
        const std::u16string address = progressAddress;
        lock.unlock();
        if (last)
            postProgress(address, ProgressFinished);
    }

    // "host:port" or "[::1]:port" without the port.
    static std::u16string hostName(const std::u16string& hostPort)
    {
        if (!hostPort.empty() && hostPort.front() == u'[') {
            const size_t close = hostPort.find(u']');
            return close == std::u16string::npos ? hostPort : hostPort.substr(1, close - 1);
        }
        const size_t colon = hostPort.rfind(u':');
        return colon == std::u16string::npos ? hostPort : hostPort.substr(0, colon);
    }

    std::mutex m;
    std::condition_variable cv;
    std::deque<Entry> list;                                    // by index, as handed over; entries stay put
    std::unordered_map<std::u16string_view, size_t> keys;      // the keys of the list (its texts): their last entry
    std::unordered_map<std::u16string, LinkOutcome> cache;     // outcomes by key
    std::unordered_map<std::u16string, PageFound> pages;       // outcomes by page (linkPageKey)
    std::unordered_set<std::u16string> pagesBusy;              // pages being asked for
    std::unordered_set<std::u16string> waiting;                // keys queued or being checked
    uint64_t changes = 0;                                      // changes of the cache and the keys so far
    std::deque<Queued> queue;                                  // in order; taken links leave at the front
    uint64_t queueFront = 0;                                   // the number of queue.front() since the queue was last empty
    size_t queued = 0;                                         // links queued and not taken
    std::unordered_map<std::u16string, std::vector<uint64_t>> queuedByPage;  // numbers of the untaken links per page
    std::unordered_map<std::u16string, int> hostActive;        // checks running per host
    std::vector<std::thread> threads;
    int32_t active = 0;                                        // threads started and not ended
    std::atomic<uint64_t> stops{0};                            // stop requests so far
    bool shuttingDown = false;
    LinkSettings settings;
    std::u16string progressAddress;
    int lastPercent = -1;
};

Checker& checker()
{
    static Checker c;
    return c;
}

}  // namespace

LinkSettings linkSettingsOf(const Settings& s)
{
    LinkSettings l;
    l.fastMs = s.integer(QXEConfigIntFastResponseMs, DefaultFastResponseMs);
    l.slowMs = s.integer(QXEConfigIntSlowResponseMs, DefaultSlowResponseMs);
    if (l.slowMs <= 0)
        l.slowMs = DefaultSlowResponseMs;
    if (l.fastMs <= 0 || l.fastMs > l.slowMs)
        l.fastMs = l.slowMs;
    l.proxyMode = s.integer(QXEConfigIntProxyMode, 0);
    l.proxyHost = s.text(QXEConfigTextProxyHost);
    l.proxyPort = s.text(QXEConfigTextProxyPort);
    l.proxyUser = s.text(QXEConfigTextProxyUser);
    l.proxyPassword = s.text(QXEConfigTextProxyPassword);
    l.offline = s.flag(QXEConfigWordNetwork) & QXEConfigOffline;
    std::u16string problem;
    if (auto hosts = parseHostConnections(s.text(QXEConfigTextLinkHostConnections), problem))
        l.hostConnections = std::move(*hosts);
    const int64_t threads = s.integer(QXEConfigIntLinkThreads, 0);
    l.threads = threads <= 0 ? QXELinkThreadsDefault : int32_t(std::min<int64_t>(threads, QXELinkThreadsMost));
    // Left to the engine, there are threads enough for the most connections set for a host.
    if (threads <= 0)
        for (const auto& [host, connections] : l.hostConnections)
            l.threads = std::max(l.threads, std::min<int32_t>(connections, QXELinkThreadsMost));
    l.skips = linkCheckerSkips(s);
    return l;
}

int32_t LinkSettings::connectionsTo(const std::u16string& hostKey) const
{
    if (hostConnections.empty())
        return QXELinkConnectionsPerHost;
    if (const auto exact = hostConnections.find(hostKey); exact != hostConnections.end())
        return exact->second;
    // Without the port ("[::1]:8080" has its colons inside the brackets).
    const size_t colon = hostKey.rfind(u':');
    if (colon != std::u16string::npos && hostKey.find(u']', colon) == std::u16string::npos)
        if (const auto host = hostConnections.find(hostKey.substr(0, colon)); host != hostConnections.end())
            return host->second;
    return QXELinkConnectionsPerHost;
}

std::optional<std::unordered_map<std::u16string, int32_t>> parseHostConnections(std::u16string_view text,
                                                                                   std::u16string& problem)
{
    std::unordered_map<std::u16string, int32_t> hosts;
    while (!text.empty()) {
        const size_t end = text.find_first_of(u"\r\n");
        const std::u16string_view line = trim(text.substr(0, end));
        text = end == std::u16string_view::npos ? std::u16string_view() : text.substr(end + 1);
        if (line.empty())
            continue;
        const size_t gap = line.find_first_of(u" \t");
        const std::u16string_view host = line.substr(0, gap);
        const std::u16string_view number = gap == std::u16string_view::npos ? std::u16string_view() : trim(line.substr(gap));
        int64_t connections = number.empty() || number.size() > 4 ? -1 : 0;
        for (const char16_t c : number)
            connections = c >= u'0' && c <= u'9' && connections >= 0 ? connections * 10 + (c - u'0') : -1;
        if (host.find_first_of(u"/@?#") != std::u16string_view::npos || connections < 1 ||
            connections > QXELinkConnectionsPerHostMost) {
            problem = std::u16string(line);
            return std::nullopt;
        }
        hosts[lowerAsciiCopy(host)] = int32_t(connections);
    }
    return hosts;
}

int64_t linkAdd(std::u16string_view text, bool dnsOnly) { return checker().add(text, dnsOnly); }
int32_t linkSetText(int32_t id, int64_t index, std::u16string_view text) { return checker().setText(id, index, text); }
int32_t linkSetFlag(int64_t index, uint32_t bit, bool on) { return checker().setFlag(index, bit, on); }
void linkStartCheck(const Settings& settings, std::u16string progressAddress)
{
    checker().start(settings, std::move(progressAddress));
}
void linkStopRequested() { checker().stop(); }
void linkShutDown() { checker().shutDown(); }
int32_t linkActiveThreads() { return checker().activeThreads(); }
int32_t linkTotal() { return checker().total(); }
int32_t linkChecked() { return checker().checkedCount(); }
int32_t linkResetCache() { return checker().reset(); }
void readLinkOutcome(std::u16string_view key, const std::function<void(const LinkOutcome*)>& read)
{
    checker().read(key, read);
}

}  // namespace qxe
