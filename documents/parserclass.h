// parserclass: one entry of the parser table, the editor's list of the document types it knows
// (kind number, description, key, file extensions, scheme file, word separators, option bits) and
// of its two colour schemes.
//
// The program's table (an owning PointerArrayManagerT<parserclass>) is kept here, made by the main
// window and released before it goes; table() answers it, or the one a caller installed with
// useTable (tests, tools without a main window). It decides a document's kind from its file name, which syntax and colour scheme it gets
// and which file types the options list. It is built once, overridden from the settings key
// "FileTypesAndParsers" (one subkey per entry) and written back there.
//
// Scheme files are XML files of our own (KySchemeSet.h) in the installation folder under
// "ParserSchemes/color/" or "ParserSchemes/syntax/". User-interface thread only.
#pragma once

#include <cstdint>

#include "PointerArrayManagerT.h"
#include "StrStore.h"

class KyEditDocument;
class KyEditView;

class parserclass {
public:
    static constexpr uint32_t DefaultFlags = 0x7FFF0003;
    static constexpr uint32_t FlagHighlighting = 0x1;   // syntax highlighting on for this type
    static constexpr uint32_t FlagLiveSpelling = 0x4;
    static constexpr uint32_t FlagColorScheme = 0x8;    // a colour scheme, not a document type
    static constexpr uint32_t FlagHidden = 0x10;        // left out of the file-type list and matching
    static constexpr uint32_t FlagDark = 0x20;          // a dark colour scheme
    // Options of set().
    static constexpr unsigned int SetDark = 0x1;
    static constexpr unsigned int SetNoHighlighting = 0x2;

    static constexpr const char16_t* RegistryKey = u"Software\\Brightfold\\Quillmark v4\\FileTypesAndParsers";
    static constexpr const char16_t* DefaultDelimiters = u"!{}+-*()=,:;><$[]^|'\"#";

    using Table = PointerArrayManagerT<parserclass>;

    int32_t kind = 0;
    uint32_t flags = DefaultFlags;
    StrStore description;
    StrStore key;
    StrStore extensions;          // comma-separated, without dots
    StrStore schemeFilePath{128, u""};
    StrStore schemeFileName;
    StrStore delimiters{DefaultDelimiters};

    parserclass() = default;

    // The table in use: the program's, else the installed one; null when there is none.
    static Table* table();
    // Installs a table for use without a program object (null: none). Not owned.
    static void useTable(Table* table);
    // The built-in entries alone, without the settings: made once, never changed, readable from any
    // thread. The kind of a file name falls back to it where no table is in use.
    static Table* builtInTable();

    // Makes the program's table (built-in entries, then the settings) unless there is one; the main
    // window's constructor calls it.
    static Table* makeRuntimeTable();
    // Writes the program's table back to the settings and frees it (the main window, as it goes).
    static void releaseRuntimeTable();
    // The program's table, null when none is made.
    static Table* runtimeTable();

    // Appends the built-in entries in order, then reads the overrides from the settings.
    static void initializeParsers(Table& table);
    static void initializeParser(Table& table, const char16_t* description, const char16_t* key, int kind,
                                 const char16_t* extensions, const char16_t* schemeFile, const char16_t* delimiters,
                                 uint32_t extraFlags);
    // 0 when every step succeeded, -2 when any failed, -1 without a table. Reading writes back
    // every missing value but the scheme path.
    static int readFromRegistry(Table* table, const char16_t* keyPath);
    static int writeToRegistry(Table* table, const char16_t* keyPath);

    // Loads every entry's scheme file into the document's scheme set; stops at the first failure
    // (after its message). 0, or the failing entry's result.
    static int loadLMDSchemes(Table* table, KyEditDocument* document);
    // -1 no document or entry, 1 no scheme file, -3 the file could not be loaded (message shown),
    // 0 loaded.
    static int loadLMDScheme(KyEditDocument* document, parserclass* entry);
    // Applies an entry (or none) to a document: colour scheme, syntax scheme and word separators.
    static void set(parserclass* entry, KyEditDocument* document, unsigned int options);
    static void set(parserclass* entry, KyEditView* view, unsigned int options);

    // type 2: the first entry of the kind; type 1: the first entry whose key equals the text
    // without regard to case; otherwise null.
    static parserclass* getParserClassPointer(Table* table, int type, int kind, const char16_t* key);
    // type 3 "On"/"Off", 2 the description, 1 the extensions when kind is -1 or the entry's kind;
    // null otherwise.
    const char16_t* getString(int type, int kind) const;
    static const char16_t* getString(Table* table, int type, int kind, long long start);
    // type 1: the key of the first entry from start whose description equals the text without
    // regard to case (any entry for a null text); null otherwise.
    static const char16_t* getStringByDescription(Table* table, int type, const char16_t* description, long long start);
    // The scheme failure message: type 2 colour, 3 syntax.
    static void displayMessage(const parserclass* entry, int type);

    // True when the comma list of extensions holds ext (without regard to case).
    bool hasExtension(const char16_t* ext) const;

private:
    void buildSchemePath();
};
