// ReportPageClass: the report file being written by a Batch Wizard run's report compiler
// (BatchReportPages.cpp), and the opener that shows the finished report.
//
// A file is written through a temporary file beside its name: begin() creates it, write() adds the
// page's lines (begin's first write carries the UTF-8 byte-order mark), finish() renames it over the
// name. Until finish() succeeds the previous file keeps its content; after a failed step the file is
// abandoned (the temporary file removed) and later writes to it do nothing. Control thread of a run.
#pragma once

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "BatchSerialQueue.h"
#include "FileStore.h"
#include "KyFile.h"
#include "StrStore.h"

// Makes report files and writes them on threads of its own: each file's steps in the order they were
// handed over, on one of a few lanes (files in turn), so that the pages' files are made and their
// lines encoded and written while the next pages are compiled, several pages at once. A committed
// file is synced to disk and closed (a few files of a lane at once, so that the disk takes their
// syncs together) and waits beside its name: publish() puts the report's files in place together
// once the report is complete, so that a run that ends without a report leaves the previous one
// as it was.
// After a failed step a file takes nothing more and is dropped (the old file stays). The report
// compiler waits for every step before the report counts as written. Control thread; waits when
// destroyed, and drops the files it has not put in place.
class KyBatchReportCommitter {
public:
    // A file in the committer's hands.
    struct File {
        StrStore fileName;
        // Its lane's thread, then its commit's task, then publish; null until made, and after a
        // failure.
        std::unique_ptr<KyFile::SaveFile> file;
        bool failed = false;  // its lane's thread only
        int lane = -1;        // given with the first step
    };

    KyBatchReportCommitter();
    KyBatchReportCommitter(const KyBatchReportCommitter&) = delete;
    KyBatchReportCommitter& operator=(const KyBatchReportCommitter&) = delete;
    ~KyBatchReportCommitter();

    // Makes the temporary file of file's name (the first step of each file).
    void open(const std::shared_ptr<File>& file);
    // Writes the lines of out into file (FileStore::writeFile flags) and empties out.
    void write(const std::shared_ptr<File>& file, FileStore& out, unsigned int flags);
    void commit(const std::shared_ptr<File>& file);
    void abandon(const std::shared_ptr<File>& file);
    // Waits for every step handed over; the names of the files that failed with the reasons, in
    // the order of the failures.
    std::vector<std::pair<StrStore, StrStore>> wait();
    // After wait(): whether a file of that name is written and waits to be put in place.
    bool isWritten(const StrStore& fileName);
    // After wait(): drops the written files of that name (their temporary files removed).
    void withdraw(const StrStore& fileName);
    // After wait(): puts every written file in place, in the order they were written; the names of
    // those that failed with the reasons.
    std::vector<std::pair<StrStore, StrStore>> publish();

private:
    enum class Step { Open, Write, Commit, Abandon };
    struct Waiting {
        Step step = Step::Write;
        std::shared_ptr<File> file;
        std::unique_ptr<FileStore> lines;
        unsigned int flags = 0;
    };
    using Failure = std::optional<std::pair<StrStore, StrStore>>;
    static constexpr size_t WaitingLimit = 64;  // steps of a lane
    static constexpr size_t CommitsAtOnce = 4;  // of a lane
    static constexpr int LaneCount = 3;
    struct Lane {
        explicit Lane(KyBatchReportCommitter& owner);
        std::deque<std::future<Failure>> commits;  // the lane's thread only
        // Last: its thread ends before the commits go.
        BatchSerialQueue<Waiting> queue;
    };
    void hand(Waiting waiting);
    void perform(Lane& lane, Waiting& step);
    // With nothing to write meanwhile, the lane's files under way are put in place first; false
    // when none were (the lane's thread).
    bool commitWhileIdle(Lane& lane);
    // Waits until at most count commits of lane are under way (the lane's thread).
    void collectCommits(Lane& lane, size_t count);
    void addFailure(Failure failure);

    std::mutex failedMutex;  // failed and written
    std::vector<std::pair<StrStore, StrStore>> failed;
    std::vector<std::shared_ptr<File>> written;  // synced and closed, waiting to be put in place
    int nextLane = 0;  // control thread
    // Last: their threads end before the members they use go.
    std::unique_ptr<Lane> lanes[LaneCount];
};

class ReportPageClass {
public:
    ReportPageClass() = default;
    ReportPageClass(const ReportPageClass&) = delete;
    ReportPageClass& operator=(const ReportPageClass&) = delete;

    // Empties the page's texts and gives it a fresh out (fileName stays).
    void ready();
    // Creates the temporary file of fileName and writes out into it (then empties out). False with
    // the reason in error when the file cannot be made or written; nothing happens for an empty
    // fileName.
    bool begin(StrStore& error);
    // Appends out to the open file (then empties out). False with the reason when it failed now;
    // a file that failed before, or none open, takes nothing and answers true.
    bool write(StrStore& error);
    // Puts the file in place. False with the reason when that failed (the old file stays).
    bool finish(StrStore& error);
    // Drops the open file, if any (the old file stays).
    void abandon();
    bool isOpen() const { return file != nullptr || handed != nullptr; }
    // With a committer, begin, write and finish hand their work to it, making the file included
    // (and answer true); the committer tells what failed, and puts the file in place when it
    // publishes the report.

    FileStore lines;                 // scratch lines for the page foot
    std::unique_ptr<FileStore> out;  // the page's text waiting to be written
    StrStore titlePrefix;            // page kind shown before the visible title
    StrStore navBar;                 // navigation bar of this page; empty in a one-file report
    StrStore defaultFooter;          // the built default footer
    StrStore title;                  // text of the title element, HTML-escaped
    StrStore h1Id;                   // id attribute of the page's h1, usually empty
    StrStore fileName;               // full path of the file being written; empty: nothing is written
    KyBatchReportCommitter* committer = nullptr;  // not owned; null: finish puts the file in place

private:
    bool writeOut(StrStore& error, unsigned int flags);
    std::unique_ptr<KyFile::SaveFile> file;
    std::shared_ptr<KyBatchReportCommitter::File> handed;  // the open file, in the committer's hands
};

