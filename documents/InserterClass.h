// InserterClass: one of the editor's five inserters, a toolbar of drop-down menus built from an
// inserter configuration file. The run-time state keeps the five in an owning list (made through
// the hooks InserterClass::install hands it); the settings store each one's file name under its name
// + "ConfigFileV220" and one bit per inserter in textInserterFlags.
//
// A toolbar is made when its inserter is first shown (its file read then), hidden and shown by the
// inserter's bit, and destroyed to be rebuilt when the file is read again. The main window's side of
// it (making the toolbar in its dock, the toolbar positions, the menus' handlers, the failure
// message's owner) is the ToolbarHost the window installs; without one no toolbar is ever made.
// A default file that is missing in the user's folder is copied there first from the files that
// ship beside the program ("Inserters" in the installation folder).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "PointerArrayManagerT.h"
#include "StrStore.h"
#include "ticlass.h"

class QToolBar;
class QWidget;

class QAction;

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
    static constexpr unsigned int UpdateDefaultFiles = 0x1;
    static constexpr unsigned int UpdateShow = 0x2;
    static constexpr unsigned int UpdateFilesOnly = 0x8;
    static constexpr unsigned int UpdateHide = 0x10;
    static constexpr unsigned int UpdateNoRestore = 0x20;
    static void update(PointerArrayManagerT<InserterClass>* list, unsigned int flags);
    // Flags of update2, in the order they are handled.
    static constexpr unsigned int ShowByBit = 0x1;  // show when the type's bit is set (made first), else hide
    static constexpr unsigned int Destroy = 0x4;    // positions saved, toolbar and menus freed; bits kept
    static constexpr unsigned int Hide = 0x10;
    static constexpr unsigned int NoRestore = 0x20;  // with ShowByBit: the saved positions are not restored
    void update2(unsigned int flags);

    // The main window's side of the toolbars.
    struct ToolbarHost {
        std::function<QToolBar*(InserterClass& inserter)> create;  // a new toolbar of the window, in its dock
        std::function<void()> savePositions;
        std::function<void()> restorePositions;
        std::function<QWidget*()> owner;       // of the failure message
        std::function<void()> refreshChecks;   // the menus' check marks
        std::function<void()> menusDestroyed;  // items of some inserter are gone
        ticlass::MenuHooks menus;
    };
    static void setToolbarHost(ToolbarHost host);
    // The inserter whose toolbar holds the action (in any of its menus), in list order; null for none.
    static InserterClass* ofAction(const PointerArrayManagerT<InserterClass>* list, const QAction* action);
    // Whether the toolbar exists, is shown and holds the action.
    bool holds(const QAction* action) const;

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
    PointerArrayManagerT<ticlass>* items = nullptr;   // owned; null until first loaded
    QToolBar* toolbar = nullptr;                      // the main window's component; null while none
    int32_t type = -1;
    StrStore toolbarName;
};
