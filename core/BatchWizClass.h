// BatchWizClass: the Batch Wizard options, as far as the application core reads and writes them
// (the settings, the program object's current and saved option sets, the command queue's tool
// choice and options file). The Batch Wizard itself adds its own use of them.
//
// Text options exist twice: the global option, and the open target list's own value. A target list
// is open while `openListFile` is not empty; reading an option without the global-only bit then
// gives the list's own value when it has one.
//
// getString selectors:  0x1 report file, 0x8 report style sheet, 0x40 report footer file,
//                       0x80 last report file, 0x100 case-insensitive target strings;
//                       0x2 asks for the global option only.
// setString bits:       global 0x1 report file, 0x4 style sheet, 0x40 footer file, 0x200 target
//                       strings; the open list's own 0x2 report file, 0x8 style sheet, 0x20 footer
//                       file, 0x400 target strings, 0x100 last report file; 0x80 the last report
//                       file through setLastReportFilename.
#pragma once

#include <cstdint>

#include "StrStore.h"

class BatchWizClass {
public:
    // Tools (the first field).
    enum Tool : int32_t { ToolValidate = 1, ToolUppercase, ToolLowercase, ToolRemoveTags, ToolConvert, ToolTemplate,
                          ToolLinkCheck, ToolSpellCheck, ToolQuote };
    // Bits of the state word.
    static constexpr uint32_t StateLastReportExists = 0x1;
    static constexpr uint32_t StateSettingsRead = 0x2;

    BatchWizClass();

    // The text of one option (see the head of this file); an unknown selector gives an empty text.
    const StrStore& getString(unsigned int selector) const;
    // Sets every option named by the bits to text.
    void setString(const char16_t* text, unsigned int bits);
    // Stores the last report file and keeps bit StateLastReportExists in step with the file.
    void setLastReportFilename(const char16_t* name);
    // The file becomes the options file of the Batch Wizard (loaded by the Batch Wizard).
    void setBWOfile(const char16_t* file);

    // ---- fields, in order ----
    int32_t tool = ToolValidate;
    uint32_t flags40 = 0x3FFD801F;                // option flag word
    uint32_t flags2 = 0x0000FFFE;                 // second option flag word
    StrStore jobSubtype{u"Errors only"};          // validation mode name
    StrStore reportFile;                          // global options
    StrStore reportCSSFile;
    StrStore reportFooterFile;
    StrStore ciTargetStrings;
    StrStore htmlReportScripts;                   // report script list
    StrStore lastReportFile;
    StrStore openListFile;                        // the open target list's file name; empty: none open
    StrStore listReportFile;                      // the open target list's own values
    StrStore listReportCSSFile;
    StrStore listReportFooterFile;
    StrStore listCITargetStrings;
    StrStore listLastReportFile;
    StrStore lastOpenListFile;                    // last opened target list
    StrStore lastOpenDirectory;                   // last folder of the list dialogs
    StrStore lastAddFilesDirectory;
    StrStore lastAddDirectory;
    StrStore followLinksExtensions{u"htm,html,shtm,shtml,asa,asp,aspx,cfm,cfml,css,js,jsp,php,php3,php4,wml"};
    StrStore noFollowExtensions{u"au,avi,bmp,exe,gif,jpeg,jpg,mid,mp3,pdf,png,scr,ttf,txt,wav,zip"};
    StrStore followLinksMediaTypes{
        u"text/html,text/css,text/javascript,application/javascript,application/x-javascript,"
        u"application/xhtml+xml,text/cache-manifest,application/json,text/json"};
    int32_t reportsPerPage = 10;
    int64_t targetListLimit = 2000;
    int64_t targetListLimitMaximum = 30000;
    int32_t urlDownloadTimeout = 60;              // seconds
    int32_t maxConcurrentHTTPRequests = 10;
    int32_t preRequestWaitMs = 0;
    int32_t reportNavSpread = 3;
    int32_t reportSourceSpread = 150;
    uint32_t state = 0;
    StrStore optionsFile;                         // set by setBWOfile

private:
    bool listOpen() const { return openListFile.getLength() > 0; }
};
