// The engine's dialogs, from the Qt library beside the engine (QxeDialogsApi.h), loaded when a
// dialog is first asked for.
#pragma once

#include "QxeDialogsApi.h"

#include "qxeapi.h"

#include <cstdint>
#include <string>

namespace qxe {

struct Dialogs {
    QxeDialogsReadyFn ready;
    QxeDialogsOptionsFn options;
    QxeDialogsEditFn edit;
    QxeDialogsFileFn file;
    QxeDialogsAboutFn about;
    QxeDialogsAskFn ask;
};

// The dialogs when they can be shown, else null. With make, a process without a QApplication gets
// one (null where there is no display, said on standard error); without make, only a process that
// has a QApplication has dialogs (the engine asks no one in a process without a user interface).
const Dialogs* engineDialogs(bool make);
// A file name the user chooses (save: to write), in UTF-8 bytes; empty when none was chosen or
// there is no user interface.
std::string chooseFile(QXEOwner owner, bool save, const char* title, const char* filter, const std::string& start);

// The spy variant shows no dialogs: it answers as a process without a user interface, and its
// options dialog and configuration editor as closed without a change.
void setDialogsOff();
bool dialogsAreOff();

}  // namespace qxe
