// The main window's list of the documents open at shut-down, which the next start reopens.
#include "KyRegistryExW.h"
#include "StrStore.h"
#include "StringArrayStore.h"
#include "prgclass.h"
#include "prgconfigclass.h"

#include "fileinfoclass.h"
#include "tabinfoclass.h"

#include "KyEditorPane.h"
#include "KyFileFeature.h"

#include <QTabBar>

#include <memory>

void KyFileFeature::saveLastOpenFiles(unsigned int flags)
{
    if (!prg || !prg->configRecord || !(prg->configRecord->flags40 & prgconfigclass::Flags40ReopenDocuments)) return;
    QTabBar* tabs = context.parts.pane1 ? context.parts.pane1->tabs : nullptr;
    if (!tabs) return;

    StringArrayStore list;
    for (int i = 0; i < tabs->count(); ++i) {
        fileinfoclass* document = tabinfoclass::getFileInfoClassPtr(tabs, i);
        if (!document || !document->localFile || document->path.getLength() == 0) continue;
        long long index = -1;
        // At the end, uncut: every open document is listed.
        // The code page the file was last written or read in.
        const codepage_t written = document->sourceCodePage > 0 ? document->sourceCodePage : document->codePage;
        if (list.addStringEx2(document->path.c_str(), 1, &index, 0x60) == 1 && index >= 0 && written > 0)
            list.setIntOption(index, LastOpenFilesCodePageOption, static_cast<int>(written));
    }
    // An unchanged list costs no write: the five-minute timer asks every time.
    if (lastOpenFilesSaved && *lastOpenFilesSaved == list) return;

    KyRegistryExW own;
    KyRegistryExW* registry = prg->registry ? prg->registry : &own;
    // A list that could not be stored is tried again at the next call.
    if (!list.writeToRegistry(registry, HKEY_CURRENT_USER, LastOpenFilesKey, LastOpenFilesCount,
                              (flags & LastOpenFilesKeepKeyOpen) ? 0x3 : 0x1))
        return;
    lastOpenFilesSaved = std::make_unique<StringArrayStore>(list);
}
