// ReportPageClass: the report file being written by a Batch Wizard run's report compiler
// (BatchReportPages.cpp), and the opener that shows the finished report.
//
// A file is written through a temporary file beside its name: begin() creates it, write() adds the
// page's lines (begin's first write carries the UTF-8 byte-order mark), finish() renames it over the
// name. Until finish() succeeds the previous file keeps its content; after a failed step the file is
// abandoned (the temporary file removed) and later writes to it do nothing. Control thread of a run.
#pragma once

#include <cstdint>
#include <memory>

#include "FileStore.h"
#include "KyFile.h"
#include "StrStore.h"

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
    bool isOpen() const { return file != nullptr; }

    FileStore lines;                 // scratch lines for the page foot
    std::unique_ptr<FileStore> out;  // the page's text waiting to be written
    StrStore titlePrefix;            // page kind shown before the visible title
    StrStore navBar;                 // navigation bar of this page; empty in a one-file report
    StrStore defaultFooter;          // the built default footer
    StrStore title;                  // text of the title element, HTML-escaped
    StrStore h1Id;                   // id attribute of the page's h1, usually empty
    StrStore fileName;               // full path of the file being written; empty: nothing is written

private:
    bool writeOut(StrStore& error, unsigned int flags);
    std::unique_ptr<KyFile::SaveFile> file;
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
