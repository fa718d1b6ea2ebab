// The sender's side of the editor hand-over, as far as this build has an editor.
#include "QMVCmdEditor.h"

#include "KyMessageBox.h"
#include "KyWide.h"
#include "cmdvolatileclass.h"

void* QMVCmdFindEditorWindow(const char16_t*)
{
    return nullptr;
}

void* QMVCmdUpdateEditorWindow()
{
    cmdvolatileclass& state = *cmdvolatile;
    const StrStore* line = state.msgWindowLine;
    const StrStore* process = state.msgWindowProcess;
    const StrStore* name = line && line->length ? line : process && process->length ? process : nullptr;
    state.editorMessageWindow = QMVCmdFindEditorWindow(name ? name->c_str() : nullptr);
    return state.editorMessageWindow;
}

int SendMessageToEditor(const char16_t* text, unsigned int flags)
{
    (void)text;
    cmdvolatileclass& state = *cmdvolatile;
    if (QMVCmdUpdateEditorWindow())
        return 0;
    if (flags & 0x1) {
        state.update(2);
        StrStore message(u"Could not open \"");
        message << state.editorPath.c_str() << u"\".";
        state.error(nullptr, message.c_str(), u"Quillmark: Could Not Open Editor", MB_SETFOREGROUND | MB_ICONERROR,
                    u"Can't open editor.", nullptr);
        return -1;
    }
    // Waiting for an editor (flag 0x2) is pointless while none can run.
    return -1;
}

namespace {

int handOverOptionsFile(StrStore& file, const char16_t* option)
{
    if (file.length == 0)
        return 0;
    StrStore text(option);
    text << u" \"" << file.c_str() << u"\"";
    if (SendMessageToEditor(text.c_str(), 0x1) < 0)
        return -1;
    file.reset();
    return 1;
}

}  // namespace

int SendMessageToEditor_VEO()
{
    return handOverOptionsFile(cmdvolatile->veoFile, u"-veofile");
}

int SendMessageToEditor_BWO()
{
    return handOverOptionsFile(cmdvolatile->bwoFile, u"-bwofile");
}

bool open_InEditor(const StrStore& text, unsigned int flags)
{
    StrStore quoted(u"\"");
    if ((flags & 0x1) && KyWide::nicmp(text.c_str(), u"http:", 5) != 0 && KyWide::nicmp(text.c_str(), u"https:", 6) != 0)
        quoted << u"http://";
    quoted << text.c_str() << u"\"";
    return SendMessageToEditor(quoted.c_str(), 0x1) >= 0;
}
