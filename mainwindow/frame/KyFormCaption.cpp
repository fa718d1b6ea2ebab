// The main window's caption text.
#include "KyEditDocument.h"
#include "QXEWrappers.h"
#include "StrStore.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "tabinfoclass.h"

#include "KyFormCaption.h"

#include <QCoreApplication>

std::optional<std::u16string> getCaptionEx(const KyCaptionState& state)
{
    if (state.shuttingDown) return std::u16string(KyShuttingDownCaption);
    if (state.givenNotShown) return std::nullopt;
    std::u16string caption;
    if (state.hasDocument) {
        caption = state.name;
        if (state.hasEditDocument) {
            if (state.modified) caption += u"**";
            if (state.readOnly) caption += u" [READ-ONLY]";
        }
    }
    if (!caption.empty()) caption += u" - ";
    caption += KyProductCaption;
    if (state.fiveMinuteTicks <= 1 && (state.flags6 & interfaceclass::Flags6OutOfDate)) caption += u" (out-of-date)";
    return caption;
}

KyCaptionState KyCaptionStateFor(const QTabBar* tabControl, const fileinfoclass* document, int64_t fiveMinuteTicks,
                                 bool shuttingDown)
{
    KyCaptionState state;
    state.shuttingDown = shuttingDown;
    state.fiveMinuteTicks = fiveMinuteTicks;
    if (prg && prg->interfaceRecord) state.flags6 = prg->interfaceRecord->flags6;
    if (shuttingDown) return state;
    if (!tabControl) {
        QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
        return state;
    }
    const fileinfoclass* shown = tabinfoclass::getFileInfoClassPtr(tabControl, -1);
    if (document && document != shown) {
        state.givenNotShown = true;
        return state;
    }
    if (!shown) return state;
    state.hasDocument = true;
    StrStore name;
    shown->getFilename(name, 0x200);
    state.name.assign(name.c_str(), name.getLength());
    if (const KyEditDocument* edit = shown->editDoc) {
        state.hasEditDocument = true;
        state.modified = edit->isModified();
        state.readOnly = edit->isReadOnly();
    }
    return state;
}

bool KyFormIsShuttingDown()
{
    return !prg || prg->runtime.exiting || QCoreApplication::closingDown();
}
