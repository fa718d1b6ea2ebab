// The interpreter of the processor: one command line (the process's own, or a line of a command
// file) with its leading options, one command and its argument.
#pragma once

#include <cstddef>
#include <optional>

#include "StrStore.h"

class QWidget;

// Runs one command line. RunArgsCommandFileLine: a line of a command file (the process's -veofile
// and -bwofile are kept; -msgwindow and -inifile apply to the line only). True when the command
// was recognised and succeeded; failures have been reported and may have set the return code.
constexpr unsigned int RunArgsCommandFileLine = 0x1;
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

// 1 when a dialog was brought to the front, -1 otherwise; which names the dialog.
constexpr unsigned int DialogValidatorOptions = 0x1;
constexpr unsigned int DialogConfigurationEditor = 0x2;
int CheckForDialogBox(unsigned int which);
void SetDialogFocus(unsigned int which);

// The -F command: runs the lines of a command file (its flags come from the command's field).
constexpr unsigned int CommandFileGoOnAfterFailure = 0x1;
constexpr unsigned int CommandFileNoDialogs = 0x2;   // and no question, for the rest of the run
bool runCommandFile(QWidget* owner, const StrStore& file, unsigned int flags);
