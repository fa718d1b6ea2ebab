// What the main window's print commands use of the program object: the run-time state's printer
// (made on first use from the stored settings), its page-header template and the print preview
// window's stored placement. User-interface thread only.
//
// Include the library's headers before this one (Qt defines "slots" as a macro).
#pragma once

#include <QString>

class QPrinter;
class StrStoreEx;

// The program's printer; throws Exception when there is no program object or no printer can be made.
QPrinter* KyProgramPrinter();
// The page header, "Page [Page] of [PagesCount] - [Title]" unless the program gives another.
QString KyPrinterPageHeader();
// The stored placement of the print preview window; null without a program object.
StrStoreEx* KyPrintPreviewPlacement();
