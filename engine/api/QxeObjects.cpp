#include "QxeObjects.h"

#include <algorithm>
#include <new>

namespace qxe {

uint32_t NumberedValues::flag(int32_t word) const
{
    auto it = flags.find(word);
    return it == flags.end() ? 0 : it->second;
}

int64_t NumberedValues::integer(int32_t id, int64_t fallback) const
{
    auto it = ints.find(id);
    return it == ints.end() ? fallback : it->second;
}

std::u16string NumberedValues::text(int32_t id) const
{
    auto it = texts.find(id);
    return it == texts.end() ? std::u16string() : it->second;
}

Settings defaultSettings()
{
    Settings s;
    // libtidy's own advice is asked for: the page is judged on the tree browsers build.
    s.flags[QXEConfigWordTidyMessages] = 0;
    s.flags[QXEConfigWordAccessibility] = QXEConfigAccessibilityOn;
    s.flags[QXEConfigWordCSS] = QXEConfigGroupOn;
    s.flags[QXEConfigWordJavaScriptLint] = QXEConfigJavaScriptLintOn;
    s.ints[QXEConfigIntProxyMode] = 0;              // no proxy
    s.ints[QXEConfigIntLinksOnlyOffered] = 1;
    s.ints[QXEConfigIntMessageIdsSound] = 1;
    s.ints[QXEConfigIntFastResponseMs] = DefaultFastResponseMs;
    s.ints[QXEConfigIntSlowResponseMs] = DefaultSlowResponseMs;
    s.ints[QXEConfigIntMaxErrors] = DefaultMaxErrors;
    s.ints[QXEConfigIntReportDupTitles] = 1;
    s.ints[QXEConfigIntReportDupDescriptions] = 1;
    s.texts[QXEConfigTextVersion] = u"22.0300";
    s.texts[QXEConfigTextTimeFormat] = u"hh:nn:ss";
    s.texts[QXEConfigTextDateFormat] = u"yyyy-mm-dd";
    return s;
}

namespace {

// A default that changed: settings stored before `version` carry the old one.
struct DefaultChange {
    int32_t version;
    int32_t word;
    uint32_t bit;
    bool on;
};

// The HTML Tidy group was on by default until the page's facts came from the built tree; a stored
// configuration of then kept it on, and with it a second parse of every page.
constexpr DefaultChange DefaultChanges[] = {
    {2, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, false},
};

}  // namespace

bool upgradeStoredSettings(Settings& s)
{
    const int32_t stored = std::max(s.storedVersion, 1);
    bool changed = false;
    for (const DefaultChange& d : DefaultChanges) {
        if (stored >= d.version)
            continue;
        auto it = s.flags.find(d.word);
        const uint32_t before = it == s.flags.end() ? 0 : it->second;
        const uint32_t after = d.on ? (before | d.bit) : (before & ~d.bit);
        if (after != before) {
            s.flags[d.word] = after;
            changed = true;
        }
    }
    s.storedVersion = SettingsVersion;
    return changed;
}

namespace {

struct ResultHome {
    std::mutex m;
    int jobs = 0;                   // the maker's jobs under way
    std::vector<Result*> waiting;   // let go of on other threads meanwhile
    std::vector<Result*> freeing;   // the maker's own, between jobs
};

// The thread's home: a plain pointer to compare with (the owner's destructor clears it first).
thread_local ResultHome* ownHome = nullptr;

struct HomeOwner {
    std::shared_ptr<ResultHome> home;
    ~HomeOwner() { ownHome = nullptr; }
};

const std::shared_ptr<ResultHome>& homeOfThread()
{
    thread_local HomeOwner owner;
    if (!owner.home) {
        owner.home = std::make_shared<ResultHome>();
        ownHome = owner.home.get();
    }
    return owner.home;
}

struct FreeAtHome {
    std::shared_ptr<ResultHome> maker;
    void operator()(Result* r) const noexcept
    {
        if (maker.get() != ownHome) {
            std::lock_guard<std::mutex> lock(maker->m);
            if (maker->jobs > 0) {
                try {
                    maker->waiting.push_back(r);
                    return;
                } catch (const std::bad_alloc&) {
                    // freed here after all
                }
            }
        }
        delete r;
    }
};

}  // namespace

std::shared_ptr<Result> makeResult()
{
    return std::shared_ptr<Result>(new Result, FreeAtHome{homeOfThread()});
}

JobTurn::JobTurn()
{
    ResultHome& home = *homeOfThread();
    std::lock_guard<std::mutex> lock(home.m);
    ++home.jobs;
}

JobTurn::~JobTurn()
{
    ResultHome& home = *homeOfThread();
    {
        std::lock_guard<std::mutex> lock(home.m);
        if (--home.jobs > 0 || home.waiting.empty())
            return;
        home.freeing.swap(home.waiting);
    }
    for (Result* r : home.freeing)
        delete r;
    home.freeing.clear();
}

int64_t Result::variableIndex(std::u16string_view name) const
{
    for (size_t i = 0; i < variables.size(); ++i)
        if (variables[i].name == name)
            return int64_t(i);
    return -1;
}

namespace {

// The handle a thread looked up last, with the table's generation at that time. Weak references:
// the memory of a thread keeps no freed object alive. Apart from them, the result the thread last
// read field by field (Handles::resultForCall), held until the thread reads another or frees it.
struct Recent {
    const void* table = nullptr;
    int64_t handle = 0;
    uint64_t generation = 0;
    Kind kind = Kind::Config;
    std::weak_ptr<Config> config;
    std::weak_ptr<Job> job;
    std::weak_ptr<Result> result;

    const void* heldTable = nullptr;
    int64_t heldHandle = 0;
    uint64_t heldGeneration = 0;
    std::shared_ptr<Result> held;
};
// The thread's record: a plain pointer, so that reading it is one look at thread-local storage (an
// object with a destructor adds a guard and another look). Made on the thread's first lookup and
// freed when the thread ends; from then on the thread remembers nothing.
thread_local Recent* recent = nullptr;
thread_local bool recentGone = false;

struct RecentOwner {
    std::unique_ptr<Recent> record;
    ~RecentOwner()
    {
        recent = nullptr;
        recentGone = true;
    }
};

Recent* recentOfThread()
{
    if (recent || recentGone)
        return recent;
    thread_local RecentOwner owner;
    owner.record = std::make_unique<Recent>();
    return recent = owner.record.get();
}

// The thread's record when it holds h.
const Recent* recentFor(const void* table, int64_t h, const std::atomic<uint64_t>& generation)
{
    const Recent* r = recent;
    return r && r->handle == h && r->table == table && r->generation == generation.load(std::memory_order_acquire)
               ? r
               : nullptr;
}

}  // namespace

const Handles::Entry* Handles::lookUp(int64_t h) const
{
    auto it = table_.find(h);
    if (it == table_.end())
        return nullptr;
    const Entry& e = it->second;
    Recent* r = recentOfThread();
    if (!r)
        return &e;
    if (r->handle != h || r->table != this) {
        r->table = this;
        r->handle = h;
        r->kind = e.kind;
        r->config = e.config;
        r->job = e.job;
        r->result = e.result;
    }
    r->generation = generation_.load(std::memory_order_relaxed);
    return &e;
}

int64_t Handles::insert(Entry e)
{
    std::lock_guard<std::mutex> lock(m_);
    const int64_t h = next_++;
    table_.emplace(h, std::move(e));
    return h;
}

int64_t Handles::add(std::shared_ptr<Config> c) { return insert(Entry{Kind::Config, std::move(c), {}, {}}); }
int64_t Handles::add(std::shared_ptr<Job> j) { return insert(Entry{Kind::Job, {}, std::move(j), {}}); }
int64_t Handles::add(std::shared_ptr<Result> r) { return insert(Entry{Kind::Result, {}, {}, std::move(r)}); }

std::shared_ptr<Config> Handles::config(int64_t h) const
{
    if (const Recent* r = recentFor(this, h, generation_))
        return r->config.lock();
    std::lock_guard<std::mutex> lock(m_);
    const Entry* e = lookUp(h);
    return e ? e->config : nullptr;
}

std::shared_ptr<Job> Handles::job(int64_t h) const
{
    if (const Recent* r = recentFor(this, h, generation_))
        return r->job.lock();
    std::lock_guard<std::mutex> lock(m_);
    const Entry* e = lookUp(h);
    return e ? e->job : nullptr;
}

std::shared_ptr<Result> Handles::result(int64_t h) const
{
    if (const Recent* r = recentFor(this, h, generation_))
        return r->result.lock();
    std::lock_guard<std::mutex> lock(m_);
    const Entry* e = lookUp(h);
    return e ? e->result : nullptr;
}

namespace {

// What the calling thread holds of a handle that goes: it dies with the caller's reference.
std::shared_ptr<Result> releaseHeld(const void* table, const int64_t* h)
{
    Recent* r = recent;
    if (!r || r->heldTable != table || (h && r->heldHandle != *h))
        return nullptr;
    r->heldTable = nullptr;
    return std::move(r->held);
}

}  // namespace

Result* Handles::resultForCall(int64_t h, std::shared_ptr<Result>& keep) const
{
    if (const Recent* r = recent; r && r->heldHandle == h && r->heldTable == this
                                  && r->heldGeneration == generation_.load(std::memory_order_acquire))
        return r->held.get();
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_);
        auto it = table_.find(h);
        if (it != table_.end() && it->second.result) {
            keep = it->second.result;
            generation = generation_.load(std::memory_order_relaxed);
        }
    }
    if (!keep) {
        releaseHeld(this, &h);  // freed on another thread since this one read it
        return nullptr;
    }
    Result* result = keep.get();
    if (Recent* r = recentOfThread()) {
        r->held = std::move(keep);  // the result held before may die here, outside the table's lock
        r->heldTable = this;
        r->heldHandle = h;
        r->heldGeneration = generation;
    }
    return result;
}

std::optional<Kind> Handles::kind(int64_t h) const
{
    if (const Recent* r = recentFor(this, h, generation_))
        return r->kind;
    std::lock_guard<std::mutex> lock(m_);
    const Entry* e = lookUp(h);
    if (!e)
        return std::nullopt;
    return e->kind;
}

bool Handles::remove(int64_t h)
{
    Entry gone;
    {
        std::lock_guard<std::mutex> lock(m_);
        auto it = table_.find(h);
        if (it == table_.end())
            return false;
        gone = std::move(it->second);
        table_.erase(it);
        generation_.fetch_add(1, std::memory_order_release);
    }
    releaseHeld(this, &h);
    return true;  // the object dies outside the lock
}

void Handles::clear()
{
    std::map<int64_t, Entry> gone;
    {
        std::lock_guard<std::mutex> lock(m_);
        gone.swap(table_);
        generation_.fetch_add(1, std::memory_order_release);
    }
    releaseHeld(this, nullptr);
}

int64_t Handles::size() const
{
    std::lock_guard<std::mutex> lock(m_);
    return int64_t(table_.size());
}

Handles& handles()
{
    static Handles table;
    return table;
}

}  // namespace qxe
