// The engine's objects behind the handles: configurations, jobs and results, and the handle table.
#pragma once

#include "QxeRecords.h"
#include "qxeapi.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qxe {

// Defaults of a new configuration (its numbers: QxeRecords.h).
Settings defaultSettings();

// Stored settings of an earlier version given the later defaults that replace the earlier ones
// (once: the version is raised). True when a value changed.
bool upgradeStoredSettings(Settings& s);

struct Config {
    std::mutex m;
    int32_t kind = QXEKindEditorConfiguration;   // a QXEHandleKind of a configuration
    Settings s;
    bool modified = false;
    bool loaded = false;    // its configuration file was loaded (or made) once
};

struct Job {
    std::mutex m;
    JobData d;
    std::u16string lastError;                   // QXEJobTextLastError
    // QXEJobSourceLine of a job that reads a file: its source, read on the first request after a
    // run (runs themselves keep none). A file of UTF-8 keeps its bytes, and a line is decoded when
    // it is asked for (the callers want the lines of a few messages); any other keeps its lines.
    struct FileSource {
        std::string utf8;
        std::vector<size_t> lineStarts;          // byte offsets of the lines in utf8
        std::vector<std::u16string> lines;       // when decoded
        bool decoded = false;
    };
    std::optional<FileSource> fileLines;
};

// The thread that made a result frees it: a result let go of on another thread while its maker
// runs a job is freed by the maker at the end of that job (JobTurn). Its memory came from the
// maker's heap, and freeing it on another thread takes that heap's lock from under the job the
// maker runs meanwhile. Outside the maker's jobs, whoever lets go of it last frees it at once.
std::shared_ptr<Result> makeResult();

// The calling thread runs a job while it lives (jobs may nest).
class JobTurn {
public:
    JobTurn();
    ~JobTurn();  // the outermost one frees the thread's results let go of meanwhile
    JobTurn(const JobTurn&) = delete;
    JobTurn& operator=(const JobTurn&) = delete;
};

enum class Kind { Config, Job, Result };

// Thread-safe table of live handles. Lookups hand out shared pointers, so an object freed on
// one thread stays alive for a call that is still using it on another. Each thread remembers the
// last handle it looked up (callers read a result's fields one call at a time, tens of thousands
// of calls on one handle); a freed handle makes every thread look again.
class Handles {
public:
    int64_t add(std::shared_ptr<Config> c);
    int64_t add(std::shared_ptr<Job> j);
    int64_t add(std::shared_ptr<Result> r);
    std::shared_ptr<Config> config(int64_t h) const;
    std::shared_ptr<Job> job(int64_t h) const;
    std::shared_ptr<Result> result(int64_t h) const;
    // The result h for one call that looks up no other handle: the calling thread holds it until
    // it reads another result or frees this one, so that reading a result field by field takes
    // no reference count per call. keep holds it when the thread cannot (it is ending); empty, the
    // result outlives the call.
    Result* resultForCall(int64_t h, std::shared_ptr<Result>& keep) const;
    std::optional<Kind> kind(int64_t h) const;
    bool remove(int64_t h);
    void clear();
    int64_t size() const;

private:
    struct Entry {
        Kind kind;
        std::shared_ptr<Config> config;
        std::shared_ptr<Job> job;
        std::shared_ptr<Result> result;
    };
    int64_t insert(Entry e);
    // The entry of h under the lock, remembered for this thread; null when h is unknown.
    const Entry* lookUp(int64_t h) const;
    mutable std::mutex m_;
    std::map<int64_t, Entry> table_;
    int64_t next_ = 1;
    // Raised when a handle goes (numbers are never reused, so a new handle changes nothing).
    std::atomic<uint64_t> generation_{1};
};

Handles& handles();

}  // namespace qxe
