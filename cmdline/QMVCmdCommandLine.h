// The interpreter of the processor: one command line (the process's own, or a line of a command
// file) with its leading options, one command and its argument.
#pragma once

#include <cstddef>
#include <optional>

#include "StrStore.h"

class QWidget;

// Runs one command line. flags 0x1: a line of a command file (the process's -veofile and -bwofile
// are kept; -msgwindow and -inifile apply to the line only). True when the command was recognised
// and succeeded; failures have been reported and may have set the return code.
bool runArgs(QWidget* owner, const char16_t* text, unsigned int flags);
// The line runner of the FastCGI responder: a request's command line runs as a line of a command
// file without an owner window.
bool runArgs_RequestLine(const char16_t* text);

// The fields of a command word after its letter: separated by commas, each optionally quoted with
// " or ' (then it may hold commas and blanks); an empty field counts as missing.
class runArgs2 {
public:
    explicit runArgs2(const StrStore& fieldsText) : text(fieldsText) {}
    // The next field (nullopt when missing or when there are no more); false after the last.
    bool next(std::optional<StrStore>& field);

private:
    StrStore text;
    size_t at = 0;
    bool ended = false;
};

// 1 when a dialog was brought to the front, -1 otherwise; which 0x1 the validator options dialog,
// 0x2 the configuration editor.
int CheckForDialogBox(unsigned int which);
void SetDialogFocus(unsigned int which);
void* KyGetWindowHandle(unsigned int which);

// The -F command: runs the lines of a command file. flags 0x1 go on after a failing line, 0x2 no
// dialogs (and no question) for the rest of the run.
bool runCommandFile(QWidget* owner, const StrStore& file, unsigned int flags);
