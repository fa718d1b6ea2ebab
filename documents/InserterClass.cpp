/*
 * Each inserter's toolbar is built, shown, hidden and torn down here, driven by one bit per type
 * in the stored textInserterFlags. makeList creates the inserters from the Rows table, update
 * first fills in missing file names and then passes show or hide on to update2, and update2 does
 * the toolbar work through the callbacks of the shared ToolbarHost. setToolbarHost therefore has
 * to run before an update that should make toolbars. ofAction goes the other way, from a triggered
 * action back to the inserter whose menus contain it.
 */
#include "InserterClass.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QToolBar>

#include <iterator>

#include "ErrorStore2.h"
#include "KyException.h"
#include "KyFileOps.h"
#include "KyMessageBox.h"
#include "KyPath.h"
#include "KyTagSettings.h"
#include "KyTaskDialogMBW.h"
#include "prgclass.h"
#include "volatileclass.h"

namespace {

// One host shared by all inserters, returned by reference so that setToolbarHost replaces it for
// later calls. Until then its callbacks are empty, which is why update2 tests each one before
// calling it.
InserterClass::ToolbarHost& host()
{
    static InserterClass::ToolbarHost installed;
    return installed;
}

// A default file missing in the user's folder is copied there from the files beside the program.
void provideDefaultFile(const InserterClass& inserter)
{
    // A file that exists is left alone, so the user's own edits are not overwritten.
    if (KyPath::fileExists(inserter.fileName.c_str())) return;
    const char16_t* name = InserterClass::getDefaultFile(inserter.type);
    if (!*name) return;
    StrStore expected = KyTagSettings::appDataFolder();
    expected << u"/" << name;
    // Only the default path qualifies, compared as exact text: a file name the user chose
    // elsewhere, or the same path spelled with other separators, gets no copy.
    if (expected.getLength() == 0 || std::u16string(expected.c_str()) != std::u16string(inserter.fileName.c_str()))
        return;
    StrStore shipped = KyTagSettings::installFolder();
    shipped << u"/Inserters/" << name;
    if (!KyPath::fileExists(shipped.c_str())) return;
    // The copy needs its folder to exist. Neither result is checked here; update2 goes on to load
    // the file either way.
    QDir().mkpath(QString::fromStdU16String(KyTagSettings::appDataFolder().c_str()));
    KyFileOps::copyFile(shipped.c_str(), expected.c_str(), true);
}

// Searches depth first through submenus. An item without a submenu has a null menu(), and the null
// test ends the recursion there.
bool menuHolds(const QMenu* menu, const QAction* action)
{
    if (!menu) return false;
    for (const QAction* item : menu->actions()) {
        if (item == action) return true;
        if (menuHolds(item->menu(), action)) return true;
    }
    return false;
}

}  // namespace

// The row order is the list order in makeList, not the numeric order of the types. Each type must
// stay a distinct single bit, because update2 uses it as a mask to test and clear flags.
const InserterClass::Row InserterClass::Rows[5] = {
    {TypeHTML, u"HTML Inserter", u"TagInserter", u"TagInserterMenuSPX", u"taginsertercfg.txt"},
    {TypeCSS, u"CSS Inserter", u"CSSInserter", u"CSSInserterMenuSPX", u"cssinsertercfg.txt"},
    {TypeUser, u"User Inserter", u"UserInserter", u"UserInserterMenuSPX", u"userinsertercfg.txt"},
    {TypeJavaScript, u"JavaScript Inserter", u"JavaScriptInserter", u"JavaScriptInserterMenuSPX",
     u"javascriptinsertercfg.txt"},
    {TypePHP, u"PHP Inserter", u"PHPInserter", u"PHPInserterMenuSPX", u"phpinsertercfg.txt"},
};

InserterClass::InserterClass(int32_t type, const char16_t* caption, const char16_t* name, const char16_t* toolbarName)
    : name(name), caption(caption), type(type), toolbarName(toolbarName)
{
}

// Only the loaded items are owned; the toolbar belongs to the main window and goes through update2
// with Destroy.
InserterClass::~InserterClass()
{
    delete items;
}

void InserterClass::setToolbarHost(ToolbarHost installed)
{
    host() = std::move(installed);
}

bool InserterClass::holds(const QAction* action) const
{
    // isHidden is true only for a toolbar hidden itself, so one whose window is merely not visible
    // still counts.
    if (!toolbar || !action || toolbar->isHidden()) return false;
    for (const QAction* top : toolbar->actions())
        if (top == action || menuHolds(top->menu(), action)) return true;
    return false;
}

InserterClass* InserterClass::ofAction(const PointerArrayManagerT<InserterClass>* list, const QAction* action)
{
    for (size_t i = 0; list && i < list->size(); ++i) {
        InserterClass* inserter = list->at(i);
        if (inserter && inserter->holds(action)) return inserter;
    }
    return nullptr;
}

InserterClass* InserterClass::at(const PointerArrayManagerT<InserterClass>* list, int32_t type, unsigned int flags)
{
    if (!(flags & 0x1) || !list) return nullptr;
    for (size_t i = 0; i < list->size(); ++i) {
        InserterClass* inserter = list->at(i);
        if (inserter && inserter->type == type) return inserter;
    }
    return nullptr;
}

const char16_t* InserterClass::getDefaultFile(int32_t type)
{
    // Matches the whole value, not bits: 0x3 finds neither HTML nor CSS and gives the empty
    // string. The result is never null, so callers can read its first character directly.
    for (const Row& row : Rows)
        if (row.type == type) return row.defaultFile;
    return u"";
}

void InserterClass::update(PointerArrayManagerT<InserterClass>* list, unsigned int flags)
{
    if (!list) return;
    if ((flags & 0x1) && prg) {
        for (size_t i = 0; i < list->size(); ++i) {
            InserterClass* inserter = list->at(i);
            if (!inserter) continue;
            const StrStore& file = inserter->fileName;
            // A lone separator counts as unset too. Any other name is kept, even if no such file
            // exists.
            const bool unset = file.getLength() == 0
                               || (file.getLength() == 1 && (file.c_str()[0] == u'\\' || file.c_str()[0] == u'/'));
            const char16_t* defaultFile = getDefaultFile(inserter->type);
            if (!unset || !*defaultFile) continue;
            StrStore path(prg->appDataFolder);
            path << u"/" << defaultFile;
            inserter->fileName = path;
        }
    }
    if (flags & 0x8) return;
    const unsigned int withoutRestore = (flags & 0x20) ? 0x20u : 0u;
    for (size_t i = 0; i < list->size(); ++i) {
        InserterClass* inserter = list->at(i);
        if (!inserter) continue;
        // With 0x2 and 0x10 together, a toolbar whose bit is set is made and shown first, then
        // hidden.
        if (flags & 0x2) inserter->update2(0x1 | withoutRestore);
        if (flags & 0x10) inserter->update2(0x10 | withoutRestore);
    }
}

void InserterClass::update2(unsigned int flags)
{
    ToolbarHost& window = host();
    // The type test keeps out the field's default of -1, which as a mask would match every bit.
    if ((flags & ShowByBit) && type > 0 && KyTagSettings::hasInterfaceRecord()) {
        // With flags 0x1002, for example, the CSS (0x2) and PHP (0x1000) toolbars are shown and
        // the others hidden.
        const bool shown = (KyTagSettings::textInserterFlags() & static_cast<uint32_t>(type)) != 0;
        if (shown && !toolbar && window.create) {
            provideDefaultFile(*this);
            ErrorStore2 errors;
            if (ticlass::loadArray(items, fileName, &errors) < 0) {
                // Before the engine configuration is loaded (at start-up) a failure waits quietly.
                if (KyTagSettings::engineConfigurationLoaded()) {
                    // Clearing the bit stops the next ShowByBit from trying and failing again:
                    // 0x1003 without PHP's 0x1000 leaves 0x0003. In the quiet case above the bit
                    // stays set, so a later call retries.
                    KyTagSettings::setTextInserterFlags(KyTagSettings::textInserterFlags()
                                                        & ~static_cast<uint32_t>(type));
                    StrStore text(u"Failed to load inserter configuration file \"");
                    text << fileName << u"\".\n\nMake sure that the file exists and that it is in the correct format.";
                    if (errors.hasError()) {
                        StrStore reason;
                        errors.getError(reason);
                        text << u"\n\nError(s): " << reason;
                    }
                    KyTaskDialogMBW(window.owner ? window.owner() : nullptr, text.c_str(),
                                    u"Quillmark: Failed to Load Inserter Configuration",
                                    MB_SETFOREGROUND | MB_ICONERROR, u"Error loading inserter configuration file.");
                    if (window.refreshChecks) window.refreshChecks();
                }
            } else {
                toolbar = window.create(*this);
                if (!toolbar) throw Exception(u"InserterClass::update2(): 2010011800: can't create toolbar");
                // Named before restorePositions runs, since QMainWindow identifies toolbars by
                // object name when it saves and restores its state.
                toolbar->setObjectName(QString::fromStdU16String(toolbarName.c_str()));
                toolbar->setWindowTitle(QString::fromStdU16String(caption.c_str()));
                ticlass::ConstructMenu2(toolbar, items, window.menus);
                if (!(flags & NoRestore) && window.restorePositions) window.restorePositions();
            }
        }
        // Runs after the positions are restored, so the bit has the last word on visibility. After
        // a failed load there is still no toolbar.
        if (toolbar) toolbar->setVisible(shown);
    }
    if ((flags & Destroy) && toolbar) {
        if (window.savePositions) window.savePositions();
        // Closing the toolbar would clear its bit; the bits stay as they were.
        const uint32_t kept = KyTagSettings::textInserterFlags();
        QToolBar* old = toolbar;
        // Cleared before hiding and deleting, so code reached from those calls finds no toolbar
        // instead of a dying one.
        toolbar = nullptr;
        old->hide();
        delete old;
        KyTagSettings::setTextInserterFlags(kept);
        if (window.menusDestroyed) window.menusDestroyed();
    }
    // After Destroy in the same call the pointer is null and this does nothing.
    if ((flags & Hide) && toolbar) toolbar->hide();
}

std::shared_ptr<PointerArrayManagerT<InserterClass>> InserterClass::makeList()
{
    auto list = std::make_shared<PointerArrayManagerT<InserterClass>>(true);
    // The index is both the row and the list position. File names are not set here; update with
    // flag 0x1 supplies the defaults.
    for (size_t i = 0; i < std::size(Rows); ++i)
        list->setPointerNew(new InserterClass(Rows[i].type, Rows[i].caption, Rows[i].name, Rows[i].toolbarName), i,
                            true, 0);
    return list;
}

void InserterClass::install()
{
    // The last hook returns pointers into the inserter itself, so it needs a non-null inserter and
    // the pointers last only as long as that inserter does.
    volatileclass::setInserterHooks({&InserterClass::makeList, &InserterClass::update,
                                     [](InserterClass* inserter, const StrStore*& name) {
                                         name = &inserter->name;
                                         return &inserter->fileName;
                                     }});
}
