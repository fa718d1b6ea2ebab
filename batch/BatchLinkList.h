// The links of a Batch Wizard run: one record per distinct link (BatchLinkRecord), the places a
// target uses them (BatchLinkLocation in the target's BatchLinkList) and the run's master list,
// which owns every record once a target's links were merged into it, so that one check result
// reaches every target that uses the link.
//
// The records are the run's own: the work thread builds a target's list from the engine's results
// and merges it; the control thread reads the check results into the master list after the work
// thread has ended, and the reports read them after that.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "StrStore.h"

class VarStore;

class BatchLinkRecord {
public:
    // Status types of a checked link (0: none).
    static constexpr int32_t StatusNotChecked = 1;
    static constexpr int32_t StatusOK = 2;
    static constexpr int32_t StatusBad = 3;
    static constexpr int32_t StatusWarning = 4;
    // flags bits.
    static constexpr uint32_t FlagToChecker = 0x10;   // selected for the link check
    static constexpr uint32_t FlagNoAddress = 0x100;  // mailto:, javascript: ... (the engine's bit)
    static constexpr uint32_t FlagNoFollow = 0x40000; // the link carries rel="nofollow"
    // Relative, in a document without an address: listed as not checked, with the reason in
    // comment, and never handed to the checker.
    static constexpr uint32_t FlagUnresolved = 0x1000000;
    // Handed to the checker, which had not answered when the run was stopped.
    static constexpr uint32_t FlagUnanswered = 0x2000000;
    // On a downloaded page, at an address whose site's robots.txt had not come yet: handed to the
    // checker (or excluded) once it has.
    static constexpr uint32_t FlagRobotsHeld = 0x4000000;
    // Its site's robots.txt excludes it: never asked for, listed as not checked with the rule.
    static constexpr uint32_t FlagRobotsExcluded = 0x8000000;

    StrStore link;       // absolute
    StrStore decoded;    // percent-decoded (the link itself when nothing differs)
    StrStore localPath;  // a file: link's path; empty otherwise
    StrStore linkType;   // "a href", "img src" ...
    uint32_t flags = 0;
    int32_t statusType = 0;
    // Check results; an empty text is absent.
    StrStore statusText, contentType, comment, comment2;
    uint64_t byteCount = 0;   // 0: no size known
    int64_t responseMs = -1;  // negative: not measured
    bool pageFlag = false;    // the master link report names the linked page
    // What onLinkCanLinkCheck left in olclc for this link's check (an array); null: nothing. Never
    // changed once set (a new value replaces it), so copies of the record may share it.
    std::shared_ptr<const VarStore> checkVars;

    bool hasLocalPath() const { return localPath.length > 0; }
    // The User-Agent for the link's check: checkVars' "useragent" text; null for the checker's own.
    const char16_t* getAgent_ForLinkCheck() const;
    // checkVars becomes a new value that takes vars over by move; null drops checkVars.
    void setVars_LinkCheck_Move(VarStore* vars);
    // Orders records by their link text, exactly.
    static int compare(const BatchLinkRecord& a, const BatchLinkRecord& b);
};

// One place a link is used; owns its record until the list is merged into the master list.
class BatchLinkLocation {
public:
    BatchLinkRecord* link = nullptr;
    bool owned = false;
    int64_t line = 0;  // 0: not recorded
    int64_t column = 0;
};

class BatchLinkList {
public:
    // Indexes of intOptions once counted.
    static constexpr size_t OptionTotal = 0;
    static constexpr size_t OptionGood = 1;
    static constexpr size_t OptionBad = 2;
    static constexpr size_t OptionNotChecked = 3;  // handed to the checker, no answer
    static constexpr size_t OptionExcluded = 4;    // never handed to the checker (mailto:, excluded)
    static constexpr size_t OptionWarnings = 5;
    static constexpr size_t OptionCount = 6;

    BatchLinkList() = default;
    ~BatchLinkList();
    BatchLinkList(const BatchLinkList&) = delete;
    BatchLinkList& operator=(const BatchLinkList&) = delete;

    // Appends a location owning a new record with text link (made absolute by the caller).
    BatchLinkRecord& add(const StrStore& link, const StrStore& linkType, uint32_t flags, int64_t line,
                         int64_t column);
    // The target's links from the engine's results (its "links" variables), made absolute against
    // base when it is given (else against the document's address, as the engine knows it).
    static std::unique_ptr<BatchLinkList> fromResults(int64_t results, const StrStore& base);
    // Fills intOptions from the records' status types, one count per location.
    void count();

    std::vector<BatchLinkLocation> entries;
    std::vector<int64_t> intOptions;  // empty until counted
};

// The run's master link list: records sorted by link, owned.
class BatchMasterLinks {
public:
    // Merges the list: every location ends up pointing at the master's record of its link, and the
    // list owns nothing any more. Work thread only.
    void merge(BatchLinkList& list);
    size_t size() const { return records.size(); }
    std::vector<std::unique_ptr<BatchLinkRecord>> records;
};
