/*
 * Keeps one set of replaceable functions for the whole process and hands it out by reference, so a
 * link assigned by one caller is what later callers get. The defaults answer that nothing was
 * found or do nothing, apart from the settings read and the command processor. That processor
 * empties the program's command queue until it meets a quit command.
 */
#include "QMVEditorLinks.h"

#include "KyCommandWord.h"
#include "KyWide.h"
#include "prgclass.h"

namespace {

QMVEditorLinks defaults()
{
    // The shutdown link is left empty here, so it must be tested before use: calling an empty
    // std::function throws.
    QMVEditorLinks links;
    links.findEditorWindow = [](const StrStore*) -> void* { return nullptr; };
    links.postToEditor = [](void*, const char16_t*) { return false; };
    links.findEngineDialog = []() -> void* { return nullptr; };
    links.bringToFront = [](void*) {};
    links.readRegistryInfo = [] { return prg && prg->readRegistryInfo(); };
    links.deleteAssociations = [](QWidget*, bool) {};
    links.createMessageWindow = [](QWidget*) {};
    links.processCommands = QMVQuitOnlyConsumer;
    return links;
}

QMVEditorLinks& installed()
{
    // Built on the first call, so it does not depend on the order in which static objects of other
    // source files are initialised.
    static QMVEditorLinks links = defaults();
    return links;
}

void editorLinksDebugLog(const StrStore& text)
{
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) log->DebugLog(text.c_str());
}

}  // namespace

QMVEditorLinks& QMVGetEditorLinks()
{
    return installed();
}

void QMVResetEditorLinks()
{
    installed() = defaults();
}

void QMVQuitOnlyConsumer()
{
    // An empty queue returns before the mutex is touched, which keeps idle calls cheap.
    if (!prg || prg->runtime.commandCount() == 0) return;
    std::unique_lock<std::mutex> hold(prg->commandMutex, std::try_to_lock);
    if (!hold.owns_lock()) return;
    StrStore command;
    while (prg->runtime.takeFirstCommand(command)) {
        std::u16string rest(command.c_str(), command.getLength());
        std::u16string word;
        // A command without a word in it is dropped without a log note.
        if (!KyCommandWord::next(rest, word)) continue;
        if (word.size() >= 5 && KyWide::nicmp(word.c_str(), u"-Quit", 5) == 0) {
            prg->runtime.flags |= volatileclass::FlagQuitRequested | volatileclass::FlagQuietStart;
            break;   // the stop mark: the rest stays queued
        }
        StrStore note(u"QMVQuitOnlyConsumer(): command not handled: ");
        note << command;
        editorLinksDebugLog(note);
    }
}
