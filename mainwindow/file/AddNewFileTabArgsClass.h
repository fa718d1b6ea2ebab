// AddNewFileTabArgsClass: one request to open a document into an editor tab
// (KyFileFeature::addNewFileTab). The caller builds it on its stack, fills what it needs, passes it by
// reference and destroys it after the call. Every field starts zero or null, `codepage` at -1
// (detect).
//
// Ownership: `text`, `basehref`, `tempstring` and `filename` are owned and freed by the destructor;
// `fiecptr`, `downloadfiec`, `newfic`, `addedfic` and `tabcontrol` never are. `name` borrows the text
// of `filename`. The pipeline keeps `addedfic` pointing at a live document or null: a document that
// a failed load deletes is cleared from it, and a web origin it had taken goes back to `fiecptr`.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "StrStore.h"

class QTabBar;
class fileinfoclass;
class fileinfoextraclass;

class AddNewFileTabArgsClass {
public:
    // ---- request flags (`flags`) ----
    static constexpr unsigned int FlagContentOnly = 0x1;         // the file's text into a new Untitled document
    static constexpr unsigned int FlagKindHTML = 0x2;
    static constexpr unsigned int FlagTakeWebOrigin = 0x4;       // the document takes `fiecptr`
    static constexpr unsigned int FlagNoTypeCheck = 0x8;
    static constexpr unsigned int FlagFetchWeb = 0x10;           // http: and https: names are downloaded
    static constexpr unsigned int FlagDownloadJob = 0x20;        // `fiecptr` is the download record
    static constexpr unsigned int FlagNoValidation = 0x40;
    static constexpr unsigned int FlagBrowserSource = 0x80;
    static constexpr unsigned int FlagNoPreview = 0x100;
    static constexpr unsigned int FlagNoSelect = 0x200;
    static constexpr unsigned int FlagNoRecent = 0x400;
    static constexpr unsigned int FlagMarkSaved = 0x800;         // with 0x1
    static constexpr unsigned int FlagQuiet = 0x1000;
    static constexpr unsigned int FlagPlaceholder = 0x2000;
    static constexpr unsigned int FlagKeepFocus = 0x4000;
    static constexpr unsigned int FlagFromRecentList = 0x8000;
    static constexpr unsigned int FlagOneOfMany = 0x10000;
    static constexpr unsigned int FlagKindJavaScript = 0x20000;

    AddNewFileTabArgsClass() = default;
    ~AddNewFileTabArgsClass() = default;
    AddNewFileTabArgsClass(const AddNewFileTabArgsClass&) = delete;
    AddNewFileTabArgsClass& operator=(const AddNewFileTabArgsClass&) = delete;

    void set_fiecptr(fileinfoextraclass* origin) { fiecptr = origin; }
    // Creates the string on first use, assigns on later calls.
    void set_filename(const StrStore& value)
    {
        if (!filename) filename = std::make_unique<StrStore>();
        filename->setString(value.c_str());
    }
    void set_filename(const char16_t* value)
    {
        if (!filename) filename = std::make_unique<StrStore>();
        filename->setString(value ? value : u"");
    }
    fileinfoclass* addedfic() const { return addedficPtr; }
    StrStore* tempstring() const { return tempstringPtr.get(); }
    // A temporary file that whoever completes the request deletes after the open.
    void set_tempstring(const char16_t* value)
    {
        if (!tempstringPtr) tempstringPtr = std::make_unique<StrStore>();
        tempstringPtr->setString(value ? value : u"");
    }

    StrStore statustext;
    fileinfoextraclass* downloadfiec = nullptr;   // not owned
    QTabBar* tabcontrol = nullptr;                // not owned; written back by the pipeline
    int codepage = -1;
    bool codepageChosen = false;                  // by the user: the file's own claim does not win
    unsigned int flags = 0;
    std::unique_ptr<StrStore> text;
    int filetype = 0;
    int filterindex = 0;
    std::unique_ptr<StrStore> basehref;
    fileinfoclass* newfic = nullptr;              // not owned
    uint8_t retry = 0;
    int result = 0;
    const char16_t* name = nullptr;               // borrowed from `filename`
    unsigned int selectflags = 0;
    fileinfoextraclass* fiecptr = nullptr;        // not owned
    fileinfoclass* addedficPtr = nullptr;         // not owned; cleared when the document is deleted
    int validateflags = 0;
    std::unique_ptr<StrStore> tempstringPtr;
    std::unique_ptr<StrStore> filename;
};
