// The program information: the lines users copy for support (Help > Copy Program Info to
// Clipboard, and the debug log at start-up).
#include "GlobalConfigClass.h"
#include "KyDateTime.h"
#include "QXEBinding.h"
#include "StrStore.h"
#include "KyHelpSettings.h"

#include "KyEditDocument.h"
#include "KyEditView.h"

#include "KyHelpFeature.h"

#include <QApplication>
#include <QMainWindow>
#include <QStyle>
#include <QSysInfo>

#include <string>

namespace {

// The name brings its own colon and space, and may begin with a line break that ends an unfinished
// line before it. Exactly one line break follows the value.
void line(std::u16string& out, const char16_t* name, const std::u16string& value)
{
    out += name;
    out += value;
    out += u'\n';
}

// A null pointer becomes an empty value, so that a text the engine does not have leaves its label
// in place instead of stopping the report.
std::u16string programInfoText(const char16_t* value)
{
    return value ? std::u16string(value) : std::u16string();
}

std::u16string programInfoText(const QString& value)
{
    return value.toStdU16String();
}

}  // namespace

// The text is collected in a local string and handed over in one step at the end, which replaces
// whatever out held. Values that cannot be had mostly leave an empty or fixed text after their
// label, while a few optional lines are left out altogether.
void KyHelpFeature::getProgramInfo(StrStore& out)
{
    std::u16string info;
    line(info, u"PROGRAM NAME: ", u"Quillmark Orvane");
    line(info, u"VERSIONSTRING: ", u"2022");
    line(info, u"VERSIONINTERNALSTRING: ", u"22.0300");
    // This line is built without a closing line break. The break at the start of the
    // DLLVERSIONSTRING label below ends it, so the two must stay together.
    info += u"PLATFORM: ";
    info += programInfoText(GlobalConfigClass::getPlatform());
    // Checked once and used for both engine values, so the report also works when the engine could
    // not be bound.
    const bool engine = QXEIsBound();
    line(info, u"\nDLLVERSIONSTRING: ", engine ? programInfoText(QXEGetString3W(QXEGlobalTextProgramInfo)) : std::u16string());
    // A value of -1 stands for no configuration. The engine is asked for the configuration's
    // version only from 0 upwards; otherwise the line has an empty value.
    const int64_t configuration = engine ? KyHelpSettings::editorConfiguration() : -1;
    line(info, u"CONFIGFILEVERSION: ",
         configuration >= 0 ? programInfoText(QXEGetStringW(configuration, QXEConfigTextVersion)) : std::u16string());
    StrStore date;
    StrStore time;
    line(info, u"DATE: ", programInfoText(TimeDateClass::getDate(date, nullptr, nullptr).c_str()));
    line(info, u"TIME: ", programInfoText(TimeDateClass::getTime(time, nullptr, nullptr).c_str()));
    line(info, u"EUREKALOG: ", u"NO");
    info += u"PORTABLE MODE: NOT AVAILABLE\n";
    // The toolkit stands where the internet and dialog components were named.
    line(info, u"Qt: v", programInfoText(QString::fromLatin1(qVersion())));
    line(info, u"WebConnectionType: ", u"Unknown");
    line(info, u"ComputerName: ", programInfoText(QSysInfo::machineHostName()));
    const KyHelpSettings::ProgramFolders program = KyHelpSettings::programFolders();
    line(info, u"OSVersion: ", program.osVersion);
    const QString osName = QSysInfo::prettyProductName();
    // QSysInfo can answer "Unknown" for a system it does not recognise. The line is then left out,
    // as the OSVersion line above still stands.
    if (!osName.isEmpty() && osName != u"Unknown") line(info, u"OSName: ", programInfoText(osName));
    line(info, u"PixelsPerInch: ", programInfoText(QString::number(context.frame.mainWindow().logicalDpiX())));
    // Appears only when a style other than 0 is in use and the application has a style object to
    // name.
    if (KyHelpSettings::styleInUse() != 0 && QApplication::style()) line(info, u"ActiveStyle: ", programInfoText(QApplication::style()->name()));
    // The previous line has already ended, so the leading break makes a blank line before the
    // heading. startupStage1 removes it from the log's copy.
    info += u"\n--- ADVANCED ---\nAPP DATA FOLDER: ";
    // Each label here starts with the break that ends the value before it, and the last break
    // closes the block for the line that follows.
    info += program.appData + u"\nDOC FOLDER: " + program.documentation + u"\nINSTALL FOLDER: " + program.install
            + u"\nWINDOWS TEMP FOLDER: " + program.temporary + u"\nMESSAGEWINDOWNAME: " + program.messageWindowName
            + u'\n';
    line(info, u"WB SOURCE FILENAME: ", u"(NA)");
    // A recorded update file is what counts as ready, so the file name is printed below exactly
    // when this line says true.
    const bool ready = !program.updateFile.empty();
    line(info, u"ISUPDATEREADYTOINSTALL: ", ready ? u"true" : u"false");
    line(info, u"UPDATEFOLDER: ", program.updateFolder);
    if (ready) line(info, u"UPDATEFILENAME: ", program.updateFile);
    // At start-up there may be no active pane yet, or a pane without a document. Both scheme lines
    // are then left out.
    if (const KyEditView* pane = context.parts.activeEdit; pane && pane->editDocument()) {
        line(info, u"ActiveEdit->ActiveColorScheme: ", pane->editDocument()->colorScheme());
        line(info, u"ActiveEdit->ActiveSyntaxScheme: ", pane->editDocument()->syntaxScheme());
    }
    const GlobalConfigClass* log = GlobalConfigClass::debugLogger();
    line(info, u"DEBUG LOG FILENAME: ", log ? programInfoText(log->getDebugLogFilename().c_str()) : u"(not enabled)");
    out.setString(info.c_str());
}
