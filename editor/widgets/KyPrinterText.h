// The editor's own text form of a printer's settings (stored as PrinterOptionsV1101): one
// "name=value" line per setting after the line "QMVPrinterSettings 1". Texts escape "\" and line
// breaks as "\\", "\n" and "\r"; numbers are written in the C locale.
//
// Reading is strict: a missing first line, an unknown name, a malformed number or a value out of
// range makes the whole text unreadable and leaves the printer as it was.
//
// Include the library's headers before this one (Qt defines "slots" as a macro).
#pragma once

#include <QString>

class QPrinter;

QString KyPrinterSettingsToText(const QPrinter& printer);
bool KyPrinterSettingsFromText(QPrinter& printer, const QString& text);
