// prgconfigclass: the editor's program configuration: editor font and colours, tab and indent
// widths, right margin, focus-line time, default file extension, browser preview extensions,
// scratch-pad files, clipboard-watch tags, automatic-update folder, the reaction to documents
// changed on disk and a word of option bits.
//
// The program object owns one; the Editor Options dialog keeps a working copy and copies it back
// with operator= when accepted. The settings reading and writing fill and store the fields; the
// editor windows read them. User-interface thread only.
//
// Colours are 0x00BBGGRR values; 0x80000000 (the default font colour) is a class-library system
// colour value and is kept as it is.
#pragma once

#include <cstdint>
#include <memory>

#include "KyFont.h"
#include "StrStore.h"
#include "StringArrayStore.h"

class prgconfigclass {
public:
    // Bits of flags40 (the rest keep their default and are stored unchanged).
    static constexpr uint32_t Flags40ValidateDroppedFiles = 0x00000001;
    static constexpr uint32_t Flags40ToolOnDroppedFiles = 0x00000002;  // dropped files go to the selected tool
    static constexpr uint32_t Flags40UpperCaseTags = 0x00000400;
    static constexpr uint32_t Flags40SaveBeforeViewing = 0x00000800;  // save without asking before an outside viewer
    static constexpr uint32_t Flags40WatchClipboard = 0x00001000;
    static constexpr uint32_t Flags40ValidateClipboardDocuments = 0x00002000;
    static constexpr uint32_t Flags40ClipboardToForeground = 0x00004000;
    static constexpr uint32_t Flags40ClipboardOnlyQmvclip = 0x00008000;  // only texts in a <qmvclip> wrapper open
    static constexpr uint32_t Flags40SearchNextDocument = 0x00010000;    // a search goes on in the next document
    static constexpr uint32_t Flags40MessageLinesBlue = 0x00100000;
    static constexpr uint32_t Flags40SyntaxHighlighting = 0x00200000;  // for every file type
    static constexpr uint32_t Flags40ReopenDocuments = 0x00400000;
    static constexpr uint32_t Flags40ScratchPads = 0x00800000;  // scratch pads are loaded and saved
    static constexpr uint32_t Flags40ErrorLinesMaroon = 0x01000000;
    static constexpr uint32_t Flags40WarningLinesYellow = 0x02000000;
    static constexpr uint32_t Flags40UpdateCheckAtStart = 0x08000000;
    static constexpr uint32_t Flags40LineHighlighting = 0x20000000;  // message lines are coloured
    // Bits of printFlags: what File > Print prints besides the text.
    static constexpr uint32_t PrintFlagsLineNumbers = 0x00000001;
    static constexpr uint32_t PrintFlagsHiddenText = 0x00000002;    // folded lines are printed too
    static constexpr uint32_t PrintFlagsSpecialChars = 0x00010000;  // line ends and tabs are shown

    prgconfigclass();
    ~prgconfigclass();
    prgconfigclass(const prgconfigclass&) = delete;

    // Copies every setting; the watch list is rebuilt on its next use only when the tag text
    // changed.
    prgconfigclass& operator=(const prgconfigclass& other);

    // Gives font the editor font: size, name and style; with MemoFontColor also the colour: fontColor
    // with MemoFontOwnColor or when no style is in use, else the active style's window-text colour.
    // The control is not used. A null font does nothing.
    static constexpr unsigned int MemoFontColor = 0x1;
    static constexpr unsigned int MemoFontOwnColor = 0x2;
    void getMemoFont(const void* control, KyFont* font, unsigned int flags) const;
    // Takes the font's name and style set; with flag 0x1 also its size. Null does nothing.
    void setMemoFont(const void* control, const KyFont* font, unsigned int flags);

    // Whether a tag name is one of clipboardWatchTags (ignoring case; the list is built on first
    // use from the comma list, empty pieces dropped and white space trimmed).
    bool isInClipboardWatchArray(const StrStore& tag);

    // ---- fields, in order ----
    KyFont editorFont;                            // name and style set (the size is editorFontSize)
    uint32_t flags40 = 0x3FF003FD;
    uint32_t printFlags = 0x0000FFFF;  // the PrintFlags... bits above
    int32_t rightMargin = 80;
    int32_t docChangeAction = 1;                  // 1 prompt to reload, 2 reload, 3 neither
    // The line ends of a document that has none yet (a new one): SaveLineEnds*. A document read
    // from a file keeps the line ends it has.
    static constexpr int32_t SaveLineEndsWindows = 1;   // CR LF
    static constexpr int32_t SaveLineEndsMac = 2;       // CR
    static constexpr int32_t SaveLineEndsUnix = 3;      // LF, the system's own
    int32_t saveLineEnds = SaveLineEndsUnix;
    int32_t focusTime = 500;                      // ms
    StrStore defaultFileExtension{u"html"};
    int32_t tabWidth = 4;
    int32_t indentWidth = 1;
    int32_t editorFontSize = 11;
    StrStore scratchPad1File;
    StrStore scratchPad2File;
    StrStore browserPreviewExtensions{u"htm,html,cfm,cfml,php,php3,php4,shtm,shtml,txt,xhtml"};
    StrStore browserScriptGetSourceFile;
    StrStore openColorURL;
    int32_t backgroundColor = 0x00FFFFFF;
    int32_t fontColor = static_cast<int32_t>(0x80000000u);
    int32_t lineNumberColor = 0x00000000;
    int32_t selectedLineBgColor = 0x00CEFFFC;
    int32_t focusLineBgColor = 0x00008000;
    StrStore noExtensionFileTypeID;
    StrStore autoUpdateFolder;
    StrStore clipboardWatchTags{u"body,head,html"};
    std::unique_ptr<StringArrayStore> clipboardWatchArray;   // built on first use
};
