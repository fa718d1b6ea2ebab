// The URL downloads of a Batch Wizard run: the pool of HTTP clients on the run's control thread,
// the documents they downloaded until the engine takes them, and the credentials kept by path.
//
// Threads: the clients (KyHttp::Transfer) live on the control thread and need its event loop, so
// their events arrive while it pumps messages in the waits of BatchHttpClientPool.cpp; the pool
// belongs to the run and goes with the control thread's end of it (releaseHttpClients), never
// to another thread. poolMutex guards the slots while clients are aborted; bodiesMutex the
// downloaded documents, which the work thread takes.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "BatchRobotsTxt.h"
#include "KyHttpClient.h"
#include "StrStore.h"

class BatchWizTargetClass;

// One client of the pool with the request it serves.
class KyHttpArrayClass {
public:
    // requestFlags bits.
    static constexpr uint32_t RequestNew = 0x1;        // not yet in use
    static constexpr uint32_t RequestTimedOut = 0x2;
    static constexpr uint32_t RequestAborted = 0x4;    // by the user (the run stops)
    static constexpr uint32_t RequestCompleted = 0x8;  // completion handled
    static constexpr uint32_t RequestDone = 0x10;
    // A done record whose client still runs is watched this long before its slot is taken anyway.
    static constexpr uint64_t BusyLimitMs = 300000;

    explicit KyHttpArrayClass(std::unique_ptr<KyHttp::Transfer> client);
    ~KyHttpArrayClass();
    KyHttpArrayClass(const KyHttpArrayClass&) = delete;
    KyHttpArrayClass& operator=(const KyHttpArrayClass&) = delete;

    void setInUse();
    double getSecondsSinceStart() const;
    void setAbort_User() { requestFlags |= RequestAborted; }
    void done() { requestFlags |= RequestDone; }
    // The address requested now (the client's address until a redirect).
    const StrStore& getCurrentLocation();
    void onRequestHeaderBegin();
    // Free for a new request: done, and its client missing, idle or in use for over BusyLimitMs.
    bool isFree() const;
    // In use and not free: watched for time-outs and aborts.
    bool isWatched() const { return !(requestFlags & RequestNew) && !isFree(); }

    std::unique_ptr<KyHttp::Transfer> client;
    uint64_t startTick = 0;  // the real tick count (ms) when put in use
    double elapsedSeconds = 0;
    uint32_t requestFlags = RequestNew;
    std::unique_ptr<StrStore> currentLocation;
    std::unique_ptr<StrStore> lastLocation;
    std::unique_ptr<StrStore> previousLocation;
    BatchWizTargetClass* target = nullptr;  // not owned
    StrStore url;                           // the address the request started with
    std::u16string userName;                // sent when the server asks
    bool headEnded = false;                 // the request's answer has been judged by its head
    // The addresses its redirects named, and the first one named twice (a loop): the link
    // checker calls the same chain a redirect loop, and so does the run.
    std::vector<std::u16string> redirectsSeen;
    std::u16string loopsBackTo;
};

// A downloaded document waiting for the engine: in memory, or (past the memory limit) in a private
// temporary file, which goes with the record.
class BatchHttpBody {
public:
    BatchHttpBody() = default;
    ~BatchHttpBody();
    BatchHttpBody(const BatchHttpBody&) = delete;
    BatchHttpBody& operator=(const BatchHttpBody&) = delete;
    // The bytes (read from the file when there is one); false when the file cannot be read.
    bool take(std::string& out);

    std::string bytes;
    std::u16string file;
    uint64_t size = 0;
};

// Private files of the run that go with it (deleted by the destructor); any thread.
class BatchHttpFiles {
public:
    BatchHttpFiles() = default;
    ~BatchHttpFiles();
    BatchHttpFiles(const BatchHttpFiles&) = delete;
    BatchHttpFiles& operator=(const BatchHttpFiles&) = delete;
    // A new private file holding bytes: its path, or the empty text when it cannot be written.
    std::u16string write(const std::string& bytes);

private:
    std::mutex mutex;
    std::vector<std::u16string> files;
};

// Credentials the run keeps for a path prefix (null or empty: every address).
class KyAuthStoreWithPath {
public:
    StrStore userName;
    StrStore password;
    std::unique_ptr<StrStore> path;
};

// A site's robots.txt for the run: asked for once, before the first page the run follows there.
struct BatchRobotsSite {
    bool known = false;  // the answer has come (or failed: then everything is allowed)
    BatchRobotsTxt rules;
    std::unique_ptr<KyHttp::Transfer> transfer;
};

// The run's download state (BatchWizardJobClass::http).
class BatchHttpRun {
public:
    static constexpr uint64_t DownloadByteLimit = 1000000;
    static constexpr uint8_t MaxHttpTries = 3;
    // Bodies up to this size stay in memory; larger ones go into a private temporary file.
    static constexpr uint64_t MemoryBodyLimit = 4u << 20;

    ~BatchHttpRun();

    std::vector<std::unique_ptr<KyHttpArrayClass>> pool;
    std::mutex poolMutex;
    std::atomic<int32_t> active{0};
    uint64_t downloadedBytes = 0;
    bool engineAsked = false;  // the engine's global 16003 was read once
    std::vector<std::unique_ptr<KyAuthStoreWithPath>> authPaths;
    std::mutex bodiesMutex;
    std::unordered_map<const BatchWizTargetClass*, std::unique_ptr<BatchHttpBody>> bodies;
    // The documents the engine reads as files (http_SetFileSource).
    BatchHttpFiles sourceFiles;
    // An exception of a client's event: none may cross the event loop, so it waits here until the
    // control thread's wait that pumped the event throws it again (rethrowPending).
    std::exception_ptr pending;
    // By origin ("http://host:port").
    std::unordered_map<std::u16string, BatchRobotsSite> robots;

    // Runs an event's step, keeping its exception for the control thread.
    template <class Step>
    void guarded(Step&& step)
    {
        try {
            step();
        } catch (...) {
            if (!pending) pending = std::current_exception();
        }
    }
    void rethrowPending()
    {
        if (!pending) return;
        std::exception_ptr failure = pending;
        pending = nullptr;
        std::rethrow_exception(failure);
    }
};

namespace KyBatchHttp {

// The URL's folder ("scheme://host/dir/"), or with root its site ("scheme://host/"); empty for a
// text that is no http or https address.
std::u16string pathScope(const std::u16string& url, bool root);
// Whether a Content-Type (case-insensitive, parameters ignored) asks for CSS (1), JavaScript (2) or
// neither (0); text/plain counts as CSS for an address whose extension begins with "css".
int classifyContentType(const std::u16string& contentType, const std::u16string& url);

}  // namespace KyBatchHttp
