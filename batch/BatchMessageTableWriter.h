// BatchMessageTableWriter: writes the message tables of a run's report sections on a thread of its
// own, so that the engine work thread starts the next target's engine run meanwhile (the engine
// parses one document at a time in the whole process; a table needs no parse, only the finished
// results). A table is handed over with the engine handles it reads, and the writer frees them
// once the table is in the target's report text. Report pages whose sections are complete are
// handed over too, and written in their turn.
//
// Threads: the engine work thread hands tables over and drains; the writer's thread touches only
// the handed target's report text and the handed handles. A table that fails is kept as a failure
// and reported by the work thread (hand, drain) with the lines the target's own step would give.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "BatchSerialQueue.h"

class BatchWizTargetClass;
class BatchWizardJobClass;

class BatchMessageTableWriter {
public:
    // How a table failed.
    enum class Failure { Exception, OutOfMemory, BadAlloc };

    explicit BatchMessageTableWriter(BatchWizardJobClass& job);
    BatchMessageTableWriter(const BatchMessageTableWriter&) = delete;
    BatchMessageTableWriter& operator=(const BatchMessageTableWriter&) = delete;
    ~BatchMessageTableWriter();  // finishes

    // Takes over the table of target from results, with source lines from jobHandle; both handles
    // are the writer's from now on. Waits while many tables wait.
    void hand(BatchWizTargetClass& target, int64_t results, int64_t jobHandle);
    // Returns once every table handed over is written (and failures are reported).
    void drain();
    // Writes page of the report (BatchWizardJobClass::reports_CompileEarly) once the tables handed
    // before it are written; pages: the page count its navigation shows.
    void handPage(int64_t page, int64_t pages);
    // Drains and ends the writer's thread; later tables are written by hand.
    void finish();

private:
    struct Table {
        BatchWizTargetClass* target = nullptr;
        int64_t results = -1;
        int64_t jobHandle = -1;
        int64_t page = 0;  // above 0: a page to write instead of a table
        int64_t pages = 0;
    };
    struct Failed {
        BatchWizTargetClass* target;
        Failure failure;
        std::u16string message;
    };
    static constexpr size_t WaitingLimit = 32;

    void write(const Table& table);
    void reportFailures();

    BatchWizardJobClass& job;
    std::mutex failuresMutex;
    std::vector<Failed> failures;
    bool finished = false;
    // Last: its thread ends before the members it uses go.
    BatchSerialQueue<Table> queue{WaitingLimit, [this](Table& table) { write(table); }};
};
