// batchwizclass2: the options that belong to a Batch Wizard target list rather than to the program
// (report files, pattern lists, the list's options, user-function and validator-options files, the
// link-following switches). The open list's options are one object, BatchWizClass::batch2.
//
// Strings 1 to 8 (getString, setStringEx): 1 report file, 2 report style sheet, 3 targets not to
// process, 4 report footer, 5 targets compared without case, 6 links not to check, 7 links to
// check only, 8 targets to process only; setStringEx 9 sets the report scripts. A change through
// setStringEx clears the saved flag of the program's open target list (the Batch Wizard window's).
//
// The "options" element a list was read from is kept whole (optionsnode), and the list element
// without its options and targets (listnode), so that what this version does not know is written
// back unchanged. All of it is used on the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>

#include "KyNodeClass.h"
#include "StrStore.h"

class batchwizclass2 {
public:
    // Bits of optionflags; NotSet is never written and reads as "ignore query strings" only.
    static constexpr int32_t NotSet = 0xffff;
    static constexpr int32_t IgnoreQueryStrings = 0x1;
    static constexpr int32_t NoMediaTypeCheck = 0x10000;
    static constexpr int32_t NoCrawlNoFollow = 0x20000;
    // Pages whose robots meta says "nofollow" (or "none") have none of their links crawled.
    static constexpr int32_t NoCrawlRobotsNoFollow = 0x40000;
    static constexpr const char16_t* DefaultScripts = u"(default)";

    batchwizclass2() = default;
    batchwizclass2(const batchwizclass2& other);
    batchwizclass2& operator=(const batchwizclass2& other);
    ~batchwizclass2();

    // String 1 to 8; any other number throws Exception "batchwizclass2::c_str(): bad stringtoget".
    StrStore& getString(int number);
    const StrStore& getString(int number) const;
    // Null does nothing; 1 to 8 the strings, 9 htmlreportscripts, others nothing.
    void setStringEx(int number, const char16_t* text);
    // True when the text differs from the stored one (and is stored).
    bool setFunctionsFilename(const char16_t* text);
    bool setBWOFilename(const char16_t* text);
    bool setVEOFilename(const char16_t* text);
    // Whether a list option bit is on (NotSet reads as IgnoreQueryStrings alone).
    bool hasOption(int32_t bit) const;

    // Keeps a copy of element; every attribute present sets its member.
    void loadFromNode(const KyNodeClass& element);
    // Adds (or, from the element read, rewrites) the "options" child of parent; 0, or -1.
    int saveToNode(KyNodeClass& parent) const;

    // ---- fields, in order ----
    StrStore bwofilename;
    StrStore htmlreportfilename;
    StrStore htmlreportcssfilename;
    StrStore excludestrings;
    StrStore htmlreportfooterfilename;
    StrStore cistrings;
    StrStore excludelinkstrings;
    StrStore checkonlylinkstrings;
    StrStore processonlystrings;
    StrStore functionsfilename;
    StrStore veofilename;
    StrStore htmlreportscripts{DefaultScripts};
    KyNodeClass* optionsnode = nullptr;  // owned
    // Owned: the list's root element as read, without its "options" and "target" children, so that
    // what this version does not know of it is written back.
    KyNodeClass* listnode = nullptr;
    int32_t optionflags = NotSet;
};
