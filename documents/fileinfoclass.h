// fileinfoclass: the record of one open document of the editor (a tab's document, the browser's
// source, or a whole-document undo snapshot).
//
// It owns the edit document (KyEditDocument, whose Tag points back here) and knows where the text
// came from (a file, a web address, the browser), the code page and byte-order mark it was read
// with, its kind (a parser-table file type), the engine result of its last validation, its tab
// colour and its chain of undo snapshots (at most three).
//
// Loading, saving, encodings and the file-time watch are in fileinfoclassFiles.cpp: a save writes a
// temporary file beside the target and renames it over the target (a link stays a link; devices and
// pipes are written in place), so a failed save raises Exception and leaves the old file whole and
// the document modified. Copies for outside programs and the preview are created exclusively.
//
// Not built yet, kept as forward declarations: the message array and results views, the links,
// the web origin (a web document's reload answers 0 until web fetch exists), tabs and the
// open-documents list. Their integer queries answer -1.
//
// User-interface thread; the Batch Wizard's work thread may read a record (name, kind, job
// settings, text) while the user-interface thread leaves it alone.
#pragma once

#include <cstdint>
#include <memory>

#include "KyClock.h"
#include "KyCodePage.h"
#include "KyServices.h"
#include "PointerArrayManagerT.h"
#include "StrStore.h"

class KyEditDocument;
class KyEditView;
class QWidget;
class fileinfoextraclass;
class msginfoclass;
class parserclass;

class fileinfoclass {
public:
    // State bits (state).
    static constexpr uint32_t FIS_UNTITLED_PLACEHOLDER = 0x1;
    static constexpr uint32_t FIS_BROWSER_SOURCE = 0x2;
    static constexpr uint32_t FIS_BROWSER_COPY = 0x8;
    static constexpr uint32_t FIS_REDETECT_CODE_PAGE = 0x10;
    static constexpr uint32_t FIS_JUMP_PENDING = 0x20;
    static constexpr uint32_t FIS_ENCODING_CHECK_FAILED = 0x40;
    static constexpr uint32_t FIS_ENCODING_CHECKED = 0x80;
    static constexpr uint32_t FIS_BASEHREF_STICKY = 0x100;
    static constexpr uint32_t FIS_WEB_JOB_FLAG = 0x200;
    static constexpr uint32_t FIS_SELECTION_IN_JOB = 0x400;
    static constexpr uint32_t FIS_COUNT_IS_FINDS = 0x800;
    static constexpr uint32_t FIS_CHANGED_SINCE_RESULTS = 0x1000;
    // docFlags.
    static constexpr uint32_t DOC_XHTML = 0x1;
    static constexpr uint32_t DOC_RESULT_LOADED = 0x2;
    // Kinds the code tests by value.
    static constexpr int KindUnknown = -1;
    static constexpr int KindHTML = 1;
    static constexpr int KindText = 8;
    static constexpr int KindNoExtension = 10;
    static constexpr int KindCSS = 11;
    static constexpr int KindJavaScript = 13;
    static constexpr int KindPHP = 33;
    static constexpr int KindJSON = 38;
    static constexpr int KindSVG = 41;
    static constexpr int KindJSONLines = 42;
    static constexpr int KindNDJSON = 43;
    // Save flags of saveToFileEx.
    static constexpr unsigned int SaveTempCopy = 0x1;
    static constexpr unsigned int SaveCopyTo = 0x2;
    static constexpr unsigned int SavePreviewCopy = 0x4;
    // Default tab colour (the button face), 0x00BBGGRR.
    static constexpr int32_t DefaultTabColor = 0x00F0F0F0;
    static constexpr int32_t BrowserSourceTabColor = 0x00FFE5CC;
    // Milliseconds between two disk checks of one file.
    static constexpr int64_t FileCheckInterval = 500;
    // Undo snapshots kept behind the current record.
    static constexpr int MaxUndoSnapshots = 3;

    class LoadArgsClass {
    public:
        KyEditDocument* doc = nullptr;
        codepage_t codePage = -1;
        StrStore* errorText = nullptr;
        fileinfoclass* record = nullptr;
        const char16_t* fileName = nullptr;
        const std::string* stream = nullptr;   // bytes to load when no file is named
    };

    explicit fileinfoclass(PointerArrayManagerT<fileinfoclass>* openList);
    ~fileinfoclass();
    fileinfoclass(const fileinfoclass&) = delete;
    fileinfoclass& operator=(const fileinfoclass&) = delete;

    void setReadOnly(bool readOnly);

    // ---- names ----
    const StrStore& getFilename(StrStore& out, unsigned int flags) const;
    void getFilename2(StrStore& out, unsigned int flags) const;
    StrStore getFullTarget() const;
    bool isURL() const;

    // ---- kinds ----
    int getFileType() const;
    int getFileType(unsigned int flags);
    static int getFileType(const char16_t* name, parserclass** parser, unsigned int flags);
    void update();
    bool canValidate() const;
    bool canTidy() const;
    bool canReload() const;
    bool canSave() const;
    bool canWBPreview() const;

    // ---- queries ----
    int64_t getInteger(int code);
    const char16_t* get_basehref();
    void set_basehref(const char16_t* text, bool sticky);
    int32_t get_jobsubtype() const { return jobsubtype; }
    void set_jobsubtype(int32_t value) { jobsubtype = value; }
    int32_t getTabColor() const;
    int getEOLType() const { return 3; }

    // ---- state ----
    void setSaved(bool saved);
    void updateForFileSavedStatusChange();
    void setDocChanged2();
    void setWBSource(bool on);
    int update2(unsigned int flags);
    int reset_Handles(unsigned int flags);
    void copyFrom(fileinfoclass* source, unsigned int flags);
    void setMajorUndo(fileinfoclass* snapshot, const char16_t* caption = nullptr);
    void setMajorRedo(fileinfoclass* snapshot);
    static void clearAllMajorUndoRedo(PointerArrayManagerT<fileinfoclass>* list);
    // Hands an edit document to the main window's deferred-deletion list (or frees it) and nulls it.
    static void deleteEditDoc(KyEditDocument*& document);

    // ---- loading, saving, watching (fileinfoclassFiles.cpp) ----
    int load(LoadArgsClass& args);
    static int load2(LoadArgsClass& args);
    int reload();
    void setFileTime(const char16_t* fileName);
    int hasFileTimeChangedEx(unsigned int flags);
    bool guessCodePage(codepage_t& out);
    void setCodePage(codepage_t cp, bool force);
    void setCodePageEx(codepage_t cp, bool byteOrderMark, unsigned int flags);
    // The display name of the source code page (flag 4: the current one): flag 1 as " [name]", flag
    // 2 appends to out, flag 8 adds "."; nothing for a code page without a name.
    void getSourceCodePageString(StrStore& out, unsigned int flags) const;
    // The display name of a code page (the encoding table's first entry), or null.
    static const char16_t* codePageName(codepage_t cp);
    // Preselects the save dialog's file type: saveFilterIndex, else the one for the kind and path.
    void setSaveDialog_Filter(KyDialogs::FileRequest* request) const;
    int saveToFileNormal();
    int saveToFileEx(const char16_t* fileName, codepage_t cp, bool byteOrderMark, unsigned int flags);
    void saveEditToJob(int64_t job, unsigned int flags);
    void setQXEJobStuff(int64_t job);
    bool hasLongLines(bool& counted, int64_t& longest, int64_t& line);
    static bool isXHTML(KyEditDocument* document);

    // The view that the main window shows as active, when it shows this record (for jobs and for
    // keeping caret and top line across a load); the main window sets it.
    static KyEditView* activeView;

    // ---- fields, in the order of the record ----
    StrStore basehref;
    StrStore tempCopyPath;
    StrStore stringResult;
    StrStore copyPath;
    codepage_t codePage = -1;
    bool bom = false;
    bool localFile = false;
    QWidget* resultsView = nullptr;        // not owned
    KyEditDocument* resultDoc = nullptr;   // owned
    QWidget* tagCountView = nullptr;       // not owned
    QWidget* linksView = nullptr;          // not owned
    QWidget* lineResultsView = nullptr;    // not owned
    int32_t lineResultsLine = -1;
    int32_t kind = 0;
    uint32_t docFlags = 0;
    uint32_t state = 0;
    PointerArrayManagerT<fileinfoclass>* openList = nullptr;   // not owned
    int32_t forcedKind = 0;
    uint32_t messageSort = 0;
    uint32_t tagCountSort = 3;
    uint32_t linkSort = 33;
    fileinfoclass* majorUndo = nullptr;    // owned
    fileinfoclass* majorRedo = nullptr;    // owned
    StrStore undoCaption;
    int64_t resultsLineCount = -1;
    uint32_t resultFlags = 0;
    codepage_t sourceCodePage = -1;
    bool sourceBom = false;
    uint32_t bomFlags = 0;
    msginfoclass* currentMessage = nullptr;   // not owned
    StrStore loadError;
    KyEditView* jobView = nullptr;          // not owned
    StrStore previewCopyPath;
    int32_t replaceCount = -1;
    uint64_t numLinks = 0;
    int64_t results = -1;                   // engine handle, owned
    fileinfoextraclass* webOrigin = nullptr;   // owned (web fetch)
    FILETIME fileTime;
    bool hasFileTime = false;
    uint32_t fileSize = 0;
    int32_t jobsubtype = -1;
    bool linkCheckStopped = true;
    int32_t savedShown = -1;
    int32_t saveFilterIndex = 0;
    StrStore path;
    int32_t longLines = -1;
    int32_t tabColor = DefaultTabColor;
    KyEditDocument* editDoc = nullptr;      // owned
    int64_t lastFileCheck = 0;
    StrStore searchPattern;

private:
    // Deletes the previous copy file of a kind; false when a preview copy is still in use.
    bool deleteCopyFile(StrStore& copyField, bool preview);
    // Creates the copy file beside the document exclusively; its path, or empty on failure.
    std::u16string createCopyName(bool preview);
    void deleteSnapshotChain();
};
