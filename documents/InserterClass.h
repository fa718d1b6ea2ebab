// InserterClass: one of the editor's five inserters, a toolbar of drop-down menus built from an
// inserter configuration file. The run-time state keeps the five in an owning list (made through
// the hooks InserterClass::install hands it); the settings store each one's file name under its name
// + "ConfigFileV220" and one bit per inserter in textInserterFlags.
//
// This is the least form: the five inserters with their names, captions, type bits and default
// files, lookup by type, and the default file names. The items and the toolbar come with the
// inserter menus; until then showing and hiding (update2) changes nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "PointerArrayManagerT.h"
#include "StrStore.h"

class QToolBar;
class ticlass;

class InserterClass {
public:
    // Type bits (also the bits of textInserterFlags).
    static constexpr int32_t TypeHTML = 0x1;
    static constexpr int32_t TypeCSS = 0x2;
    static constexpr int32_t TypePHP = 0x1000;
    static constexpr int32_t TypeUser = 0x2000;
    static constexpr int32_t TypeJavaScript = 0x4000;

    struct Row {
        int32_t type;
        const char16_t* caption;
        const char16_t* name;
        const char16_t* toolbarName;
        const char16_t* defaultFile;
    };
    // The five inserters, in list order.
    static const Row Rows[5];

    InserterClass(int32_t type, const char16_t* caption, const char16_t* name, const char16_t* toolbarName);
    ~InserterClass();
    InserterClass(const InserterClass&) = delete;
    InserterClass& operator=(const InserterClass&) = delete;

    // Flag 1: the first inserter of the list of that type; null otherwise, or for a null or empty
    // list, or when none has the type.
    static InserterClass* at(const PointerArrayManagerT<InserterClass>* list, int32_t type, unsigned int flags);
    // Flag 0x1: every inserter without a file name (or with a single "\" or "/") gets the
    // application-data folder + "/" + its default file. Then, unless flag 0x8: 0x2 shows or hides
    // each toolbar by its bit (update2 with 0x1, 0x21 with 0x20), 0x10 hides them (update2 with
    // 0x10, 0x30 with 0x20). A null list does nothing.
    static void update(PointerArrayManagerT<InserterClass>* list, unsigned int flags);
    // Shows (0x1), rebuilds (0x4) or hides (0x10) the toolbar; nothing while there are no toolbars.
    void update2(unsigned int flags);

    // The default file name of a type (empty for an unknown type).
    static const char16_t* getDefaultFile(int32_t type);
    // The run-time state's five inserters, each at its position.
    static std::shared_ptr<PointerArrayManagerT<InserterClass>> makeList();
    // Hands makeList and update to the run-time state; call before the program object is made.
    static void install();

    // ---- fields, in order ----
    StrStore fileName;
    StrStore name;
    StrStore caption;
    PointerArrayManagerT<ticlass>* items = nullptr;   // null until first loaded
    QToolBar* toolbar = nullptr;                      // the main window's component; null while none
    int32_t type = -1;
    StrStore toolbarName;
};
