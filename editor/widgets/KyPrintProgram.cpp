// The print commands' view of the program object.
#include "KyException.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "volatileclass.h"

#include "KyPrintProgram.h"

// Never returns null for want of a program object: that case throws.
QPrinter* KyProgramPrinter()
{
    if (!prg) throw Exception(u"KyProgramPrinter(): no program object");
    return prg->runtime.getPrinter();
}

QString KyPrinterPageHeader()
{
    const StrStore* header = prg ? &prg->runtime.printerFooterTemplate : nullptr;
    if (!header || header->getLength() == 0) return QStringLiteral("Page [Page] of [PagesCount] - [Title]");
    return QString::fromUtf16(header->c_str(), static_cast<qsizetype>(header->getLength()));
}

// Points into the program's own record, so what a caller writes there changes the stored
// placement. Also null while the program has no interface record.
StrStoreEx* KyPrintPreviewPlacement()
{
    return prg && prg->interfaceRecord ? &prg->interfaceRecord->printPreviewFormPosition : nullptr;
}
