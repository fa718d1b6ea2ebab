// Messages the windows share: a failed save, a browser that cannot be made (KyWindowHelpers.h,
// "messages").
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "GlobalConfigClass.h"
#include "KyException.h"
#include "KyTaskDialogMBW.h"
#include "StrStore.h"

#include "KyWindowHelpers.h"

#include <QFileInfo>
#include <QLibraryInfo>

#include <algorithm>
#include <atomic>

void KySetSaveErrorMessage(StrStore& out, const char16_t* file, KyTDInfo& info, const Exception* e)
{
    out.setString(u"Error saving ");
    out << file << u'.';
    if (e && !e->Message.empty()) out << u"\n\nMore info: " << e->Message.c_str();
    info.setFooterInfo(u"Check the path, filename, and disk access rights (is the file read-only?, is it in use by "
                       u"another process?).",
                       0);
}

void KyWBCantCreateBrowser(QWidget* owner, const KyStuff::StringBase* detail)
{
    static std::atomic<bool> shown{false};
    if (shown.exchange(true)) return;

    std::u16string text;
    if (detail && detail->length > 0) {
        text += u"\n\nMore: ";
        text.append(detail->c_str(), detail->length);
    }
    // The browser engine runs in its helper program: whether that is installed tells the two
    // causes apart.
    const QFileInfo helper(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)
                           + QStringLiteral("/QtWebEngineProcess"));
    const char16_t* instruction;
    if (helper.isFile() && helper.isExecutable()) {
        text += u"\n\nMore: QtWebEngineProcess is available (OK)";
        instruction = u"Cannot create browser. Is the Qt WebEngine runtime installed?";
    } else {
        text += u"\n\nMore: QtWebEngineProcess cannot be loaded (ERROR)";
        instruction = u"Cannot create browser. Is the required library missing or corrupt?";
    }
    text += u"\n\nUse the link below to download and install.";
    text.erase(0, std::min(text.find_first_not_of(u"\r\n"), text.size()));

    KyTDInfo info;
    std::u16string footer = u"<a href=\"";
    footer += GlobalConfigClass::MakerWebSite;
    footer += u"/WebView2.php\">Install the Qt WebEngine runtime.</a>";
    info.setFooterInfo(footer.c_str(), KyTDInfo::TextLinksActive);
    KyTaskDialogMBW(owner, text.c_str(), u"Quillmark: Browser Error", MB_SETFOREGROUND | MB_ICONINFORMATION, instruction,
                    &info);
}
