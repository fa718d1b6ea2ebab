// The members of volatileclass that work on the printer (qm_editor_widgets).
#include "KyException.h"
#include "KyRegistryExW.h"
#include "volatileclass.h"

#include "KyPrinterText.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>

namespace {

constexpr const char16_t* OptionsKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\Options";
constexpr const char16_t* PrinterValue = u"PrinterOptionsV1101";

// The text stays empty when the key cannot be opened, which getPrinter takes as no stored
// settings.
QString storedPrinterText()
{
    KyRegistryExW registry;
    StrStore text;
    if (registry.OpenKey(OptionsKey, true)) registry.ReadString(PrinterValue, text, 0);
    registry.CloseKey();
    return QString::fromUtf16(text.c_str(), static_cast<qsizetype>(text.getLength()));
}

}  // namespace

QPrinter* volatileclass::getPrinter()
{
    // The second pass runs only after unreadable settings were cleared, so that it can find no
    // stored text and return a default printer. The caller gets a raw pointer; the shared_ptr
    // member keeps ownership.
    for (int pass = 0; pass < 2; ++pass) {
        if (printer) return printer.get();
        std::shared_ptr<QPrinter> made;
        try {
            made = std::make_shared<QPrinter>();
        } catch (...) {
            break;
        }
        made->setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
        printerFooterTemplate.setString(u"Page [Page] of [PagesCount] - [Title]");
        const QString stored = storedPrinterText();
        // The member is set before the settings are applied because savePrinterConfig returns at
        // once while it is null, and the clearing below would not happen.
        printer = made;
        if (!stored.isEmpty() && !KyPrinterSettingsFromText(*made, stored)) {
            // Settings that cannot be read are dropped for good, and a default printer is made.
            savePrinterConfig(true);
            printer.reset();
            continue;
        }
        return printer.get();
    }
    throw Exception(u"volatileclass::GetPrinter(): printer error - can't get/create printer object - is a default "
                    u"printer available?");
}

void volatileclass::savePrinterConfig(bool clear)
{
    // If no printer was made in this session, the stored settings stay untouched at shutdown.
    if (!printer) return;
    // Clearing writes an empty string over the value; it does not delete it.
    const QString text = clear ? QString() : KyPrinterSettingsToText(*printer);
    KyRegistryExW registry;
    if (registry.OpenKey(OptionsKey, true))
        registry.WriteString(PrinterValue, reinterpret_cast<const char16_t*>(text.utf16()), 0);
    registry.CloseKey();
}

void volatileclass::onBeforeShutdown()
{
    savePrinterConfig(false);
}
