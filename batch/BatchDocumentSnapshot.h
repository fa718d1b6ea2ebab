// An open editor document as a Batch Wizard run over open documents validates it: its name, kind,
// engine settings and text, taken on the window's thread when the run starts. The run's threads
// read only the snapshot, so the user may edit, save or close the document meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "StrStore.h"

class fileinfoclass;

class BatchDocumentSnapshot {
public:
    // The document's state now; window thread only.
    static std::shared_ptr<const BatchDocumentSnapshot> take(const fileinfoclass& document);

    // The path, else the address (after redirects); empty for an untitled document.
    StrStore name;
    // Whether name is a path of the local file system.
    bool localFile = false;

    int getFileType() const { return kind; }
    int32_t get_jobsubtype() const { return jobSubtype; }
    // The code page and byte-order-mark settings of an engine job, as the document gives them.
    void setQXEJobStuff(int64_t job) const;
    // The text, line by line, as the engine's source of a job.
    void saveEditToJob(int64_t job) const;

private:
    int kind = -1;
    int32_t jobSubtype = -1;
    int32_t sourceCodePage = -1;
    bool unicode = false;
    uint32_t bomFlags = 0;
    bool webJob = false;
    int lineEnds = 0;
    std::string text;  // UTF-8
};

using BatchDocumentSnapshots = std::vector<std::shared_ptr<const BatchDocumentSnapshot>>;
