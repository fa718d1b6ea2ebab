// The engine's dialogs, from the Qt library beside the engine (QxeDialogsApi.h), loaded when a
// dialog is first asked for.
#pragma once

#include "QxeDialogsApi.h"

#include "qxeapi.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qxe {

struct Dialogs {
    QxeDialogsReadyFn ready;
    QxeDialogsOptionsFn options;
    QxeDialogsEditFn edit;
    QxeDialogsFileFn file;
    QxeDialogsAboutFn about;
    QxeDialogsAskFn ask;
    QxeDialogsConvertFn convert;
    QxeDialogsTellFn tell;
};

// The dialogs when they can be shown, else null. With make, a process without a QApplication gets
// one (null where there is no display, said on standard error); without make, only a process that
// has a QApplication has dialogs, asked on its thread (the engine asks no one in a process without
// a user interface, nor from a worker thread).
const Dialogs* engineDialogs(bool make);
// A file name the user chooses (save: to write), in UTF-8 bytes; empty when none was chosen or
// there is no user interface.
std::string chooseFile(QXEOwner owner, bool save, const char* title, const char* filter, const std::string& start);

// Says what went wrong with something the user asked for, where there is a user interface.
void tellUser(QXEOwner owner, const char* title, const std::string& text);

// Asks for the encoding (code page and byte-order mark) and line ends (QXEConvertLineEnd) to
// convert the file to; the values given are the dialog's start. 1 chosen (the values set), 0
// cancelled, -1 nobody to ask (no Qt application, not on its thread, no dialogs library): the
// job's values stand, as for qmvcmd and the Batch Wizard's threads.
int32_t askConvertFormat(std::u16string_view file, int32_t& codePage, int32_t& byteOrderMark, int32_t& lineEnd);

// The spy variant answers the options dialog, the configuration editor, About, the file choices
// and the question before HTML Tidy as a process without a user interface (its options dialog and
// configuration editor as closed without a change). The convert tool still asks in a Qt
// application: the window's tests of the conversion answer that dialog through the spy.
void setDialogsOff();
bool dialogsAreOff();

}  // namespace qxe
