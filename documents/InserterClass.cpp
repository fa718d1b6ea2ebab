#include "InserterClass.h"

#include <iterator>

#include "prgclass.h"
#include "volatileclass.h"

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

// The item array comes with the inserter menus; nothing of it exists yet.
InserterClass::~InserterClass() = default;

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
        if (flags & 0x2) inserter->update2(0x1 | withoutRestore);
        if (flags & 0x10) inserter->update2(0x10 | withoutRestore);
    }
}

void InserterClass::update2(unsigned int)
{
    // The toolbars come with the inserter menus and the main window's docks.
}

std::shared_ptr<PointerArrayManagerT<InserterClass>> InserterClass::makeList()
{
    auto list = std::make_shared<PointerArrayManagerT<InserterClass>>(true);
    for (size_t i = 0; i < std::size(Rows); ++i)
        list->setPointerNew(new InserterClass(Rows[i].type, Rows[i].caption, Rows[i].name, Rows[i].toolbarName), i,
                            true, 0);
    return list;
}

void InserterClass::install()
{
    volatileclass::setInserterHooks({&InserterClass::makeList, &InserterClass::update,
                                     [](InserterClass* inserter, const StrStore*& name) {
                                         name = &inserter->name;
                                         return &inserter->fileName;
                                     }});
}
