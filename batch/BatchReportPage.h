// ReportPageClass: the report file being written by a Batch Wizard run's report compiler
// (BatchReportPages.cpp), and the opener that shows the finished report.
//
// A file is written through a temporary file beside its name: begin() creates it, write() adds the
// page's lines (begin's first write carries the UTF-8 byte-order mark), finish() renames it over the
// name. Until finish() succeeds the previous file keeps its content; after a failed step the file is
// abandoned (the temporary file removed) and later writes to it do nothing. Control thread of a run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "FileStore.h"
#include "KyFile.h"
#include "StrStore.h"

class KyBatchReportCommitter;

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
    // Puts the file in place. False with the reason when that failed (the old file stays). With a
    // committer the file goes to it and the answer is true; the committer tells what failed.
    bool finish(StrStore& error);
    // Drops the open file, if any (the old file stays).
    void abandon();
    bool isOpen() const { return file != nullptr; }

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
};

// Puts finished report files in place on a thread of its own: each one is synced to disk before
// its rename, and the next page is compiled meanwhile. The report compiler hands files over and
// waits for them before the report counts as written. Control thread; waits when destroyed.
class KyBatchReportCommitter {
public:
    KyBatchReportCommitter() = default;
    KyBatchReportCommitter(const KyBatchReportCommitter&) = delete;
    KyBatchReportCommitter& operator=(const KyBatchReportCommitter&) = delete;
    ~KyBatchReportCommitter();

    void hand(const StrStore& fileName, std::unique_ptr<KyFile::SaveFile> file);
    // Waits for every file handed over; the names of those that could not be put in place with the
    // reasons, in the order they were handed over.
    std::vector<std::pair<StrStore, StrStore>> wait();

private:
    struct Waiting {
        StrStore fileName;
        std::unique_ptr<KyFile::SaveFile> file;
    };
    void run();

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Waiting> waiting;
    std::vector<std::pair<StrStore, StrStore>> failed;
    bool committing = false;
    bool ending = false;
    std::thread thread;
};

// Shows a finished report; the default hands it to the desktop (KyProcess::openWithDesktop).
class KyBatchReportOpener {
public:
    virtual ~KyBatchReportOpener() = default;
    // False when it could not be shown.
    virtual bool open(const StrStore& fileName) = 0;
};

// Installs the opener (null: the desktop's); the caller keeps ownership. Any thread.
void KySetBatchReportOpener(KyBatchReportOpener* opener);
KyBatchReportOpener& KyBatchReportOpenerCurrent();
