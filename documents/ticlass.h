// ticlass: one item of an inserter, read from an inserter configuration file, and the building of
// an inserter toolbar's drop-down menus from the items.
//
// The file is XML: under the root element "qxetaginserterconfiguration" (matched with case) each
// direct child element "tag" is one item, described by its attributes alone ("menu", "submenu",
// "caption", "hint", "inserttext", "inserttext2", "shiftprependtext", "prependeachline",
// "appendeachline", "shellexecute", "shellparams", "shellflags", "command", "flags", "image");
// everything else is ignored. Numbers read as wcstol base 10 does (no digits: 0). Texts to insert
// keep the escapes \r \t \b \\ resolved at load; the first "|" of a text to insert marks the caret.
//
// loadArray answers 0, -2 (file unreadable or not XML: the reader's error in the record) or -3 (no
// root element: KyErr::InserterNoRoot). Hints are completed lazily: a hint holding "%" is expanded
// only once the engine answers (hintSource, else the loaded engine). The menus hold the items by
// pointer (QAction data), so the array must outlive the toolbar built from it.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "PointerArrayManagerT.h"
#include "StrStore.h"

class ErrorStore2;
class KyNodeClass;
class QAction;
class QIcon;
class QMenu;
class QToolBar;

class ticlass {
public:
    // ---- item flags ("flags") ----
    static constexpr uint32_t FlagNewLine = 0x1;          // the editor's new line after the insertion
    static constexpr uint32_t FlagAsIs = 0x2;             // the upper-case option does not apply
    static constexpr uint32_t FlagSeparator = 0x4;        // a separator line; picking it does nothing more
    static constexpr uint32_t FlagCloseInserter = 0x8;    // hides this inserter instead of inserting
    static constexpr uint32_t FlagAsIsAlias = 0x10;       // implies FlagAsIs (set at load)
    static constexpr uint32_t FlagXhtmlAsIs = 0x20;       // FlagAsIs in an XHTML document
    static constexpr uint32_t FlagXhtmlSelfClose = 0x40;  // XHTML: the last ">" becomes " />"
    static constexpr uint32_t FlagSpaceBefore = 0x80;     // a blank first after a character that is not white space
    static constexpr uint32_t FlagUtf8 = 0x100;           // the document becomes UTF-8 (when it has no code page)
    // ---- state bits ----
    static constexpr uint32_t StateHintDone = 0x1;
    static constexpr uint32_t StateFromInsertText2 = 0x2;  // the text to insert holds placeholders
    // ---- "shellflags" ----
    static constexpr uint32_t ShellCheckExists = 0x1;
    // ---- "command" ----
    static constexpr int32_t CommandEditFile = 1;
    static constexpr int32_t CommandReload = 2;
    // ---- "image": icons of the main window's items ----
    static constexpr int32_t ImageExit = 1;
    static constexpr int32_t ImageNewFromTemplate = 2;
    static constexpr int32_t ImageReload = 3;
    static constexpr int32_t ImageEditorSubmenu = 21;
    static constexpr int32_t ImageComment = 41;

    class tiextraclass {
    public:
        StrStore prependEachLine;
        StrStore appendEachLine;
        std::unique_ptr<StrStore> shellExecute;
        std::unique_ptr<StrStore> shellParams;
        uint32_t shellFlags = 0;
        std::unique_ptr<StrStore> insertText2;  // handed over to insertText by finalize
    };

    ticlass() = default;
    ticlass(const ticlass&) = delete;
    ticlass& operator=(const ticlass&) = delete;

    // ---- loading ----
    // Makes the array when null (the caller owns it), empties it and reads the file into it.
    static int loadArray(PointerArrayManagerT<ticlass>*& array, const StrStore& file, ErrorStore2* errors);
    static void loadArray_ProcessTag(PointerArrayManagerT<ticlass>& array, const KyNodeClass& tag);
    void finalize();
    // Resolves the escapes of a text in place.
    static void finalize_Aux_Fast(StrStore& text);

    // ---- captions and hints ----
    // With a shift text: a bullet and a blank before the caption.
    StrStore& getFullCaption(StrStore& out) const;
    void finalize_Hint();
    // The completed hint; with a shift text, out gets the hint and the note about Shift.
    const StrStore& getFullHint(StrStore& out);
    // Answers the engine's text queries of the hint macros (id, name); null: no answer. Unset, the
    // loaded engine answers; with no engine loaded, hints holding "%" wait.
    static std::function<const char16_t*(int32_t id, const char16_t* name)> hintSource;

    // ---- reading ----
    bool isSeparator() const { return (flags & FlagSeparator) != 0; }
    bool hasEachLineTexts() const;
    const StrStore* prependEachLine() const { return extra ? &extra->prependEachLine : nullptr; }
    const StrStore* appendEachLine() const { return extra ? &extra->appendEachLine : nullptr; }
    const StrStore* shellExecute() const { return extra ? extra->shellExecute.get() : nullptr; }
    const StrStore* shellParams() const { return extra ? extra->shellParams.get() : nullptr; }
    uint32_t shellFlags() const { return extra ? extra->shellFlags : 0; }

    // ---- menus ----
    // What the menus call and show: the click and highlight handlers (highlighted false when the
    // menu closes), and the icons of the image numbers (a null icon: none).
    struct MenuHooks {
        std::function<void(QAction* item)> click;
        std::function<void(QAction* item, bool highlighted)> select;
        std::function<QIcon(int32_t image)> icon;
        std::function<QIcon()> firstMenuIcon;  // the first top-level menu's icon
    };
    // The item an action of an inserter menu stands for (its data); null for other actions.
    static ticlass* itemOf(const QAction* action);
    // Empties the toolbar and builds its menus from the items. A null toolbar or array throws.
    static void ConstructMenu2(QToolBar* toolbar, PointerArrayManagerT<ticlass>* array, const MenuHooks& hooks);
    // The submenu of the path under parent, made where missing; the deepest one.
    static QMenu* ConstructMenu3(QMenu* parent, const StrStore& path);

    // ---- fields, in order ----
    std::unique_ptr<StrStore> caption;
    std::unique_ptr<StrStore> shiftPrependText;  // null when empty
    std::unique_ptr<StrStore> insertText;
    std::unique_ptr<StrStore> hint;
    std::unique_ptr<StrStore> menu;
    std::unique_ptr<StrStore> submenu;
    uint32_t state = 0;
    std::unique_ptr<tiextraclass> extra;
    uint32_t flags = 0;
    int32_t image = 0;
    int32_t command = 0;

private:
    tiextraclass& extraRecord();
};
