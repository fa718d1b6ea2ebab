// KyLinksFeature: opening the Links list's links: the results popup's link items, a link opened in
// a new tab of the editor (its file, or its page through the open pipeline's download), in the
// integrated browser or by the desktop's program.
#include "KyLinksFeature.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QTreeWidget>
#include <QUrl>

#include <functional>

#include "AddNewFileTabArgsClass.h"
#include "EditorLinkStore.h"
#include "KyBrowserFeature.h"
#include "KyFileFeature.h"
#include "KyFormCommands.h"
#include "KyMainWindowStatus.h"
#include "KyMenuIcons.h"
#include "KyOptionsSettings.h"
#include "KyResultsViews.h"
#include "KyServices.h"
#include "KyTaskDialogMBW.h"
#include "KyURL.h"
#include "KyWide.h"
#include "TResultsWindow.h"
#include "fileinfoextraclass.h"
#include "interfaceclass.h"

namespace {

// Has to stay equal to the absolute address column that the list's other actions read, column 2
// counted from the caption as 0.
constexpr int OpenColumnAbsolute = 2;

// The single %s takes the link's address when openOutside formats the question.
const char16_t* const OpenQuestion =
    u"The link \"%s\" is not a web or e-mail address. Open it with the desktop's program for it anyway? "
    u"Programs are never started from a link.";

bool startsWith(const std::u16string& text, const char16_t* prefix)
{
    const size_t n = std::char_traits<char16_t>::length(prefix);
    return text.size() >= n && KyWide::nicmp(text.c_str(), prefix, n) == 0;
}

bool isHttp(const std::u16string& address)
{
    return startsWith(address, u"http://") || startsWith(address, u"https://");
}

// Without a '#', find gives npos and substr then returns the whole address.
std::u16string withoutAnchor(const std::u16string& address)
{
    return address.substr(0, address.find(u'#'));
}

// A folder answers false here although it exists, so linkFilePath does not settle on a folder when
// it tries a plus sign as a blank.
bool isFile(const std::u16string& path)
{
    const QFileInfo file(QString::fromStdU16String(path));
    return file.exists() && !file.isDir();
}

// The local path of a file: URL or a percent-encoded absolute path; empty when it names none.
std::u16string decodedPath(const std::u16string& name, bool plusIsBlank)
{
    // Each plus sign becomes "%20" for the decoding below to turn into a blank. The search goes on
    // three characters later, behind the inserted text: in "a+b" the plus at 1 gives "a%20b" and
    // the next search starts at 4, the "b".
    std::u16string text = name;
    if (plusIsBlank)
        for (size_t at = text.find(u'+'); at != std::u16string::npos; at = text.find(u'+', at + 3))
            text.replace(at, 1, u"%20");
    StrStore work(text.c_str());
    if (startsWith(text, u"file:")) {
        if (!KyURL::createPathFromUrl(work)) return {};
    } else {
        // A bare path has no scheme to take off, so it is only decoded. Plus signs still present
        // here are literal ones.
        work.percentDecode_utf8(StrStore::PercentDecodeKeepPlus);
    }
    return work.c_str();
}

}  // namespace

// Gives the local path for a file: address or one that starts with "/", and an empty text for the
// rest. A plus sign may stand for a blank or for itself: "/d/a+b.html" gives "/d/a b.html" if that
// file exists, else "/d/a+b.html". The second reading is not tested, so the path returned may name
// a folder or nothing on disk.
std::u16string KyLinksFeature::linkFilePath(const std::u16string& address)
{
    const std::u16string name = withoutAnchor(address);
    if (!startsWith(name, u"file:") && !startsWith(name, u"/")) return {};
    const std::u16string blank = decodedPath(name, true);
    if (!blank.empty() && isFile(blank)) return blank;
    return decodedPath(name, false);
}

// Only the first selected row counts. An empty address in the result means that there is nothing
// to open, and the callers test for that.
KyLinksFeature::LinkToOpen KyLinksFeature::selectedLinkToOpen() const
{
    LinkToOpen link;
    QTreeWidget* links = list();
    const QList<QTreeWidgetItem*> selected = links ? links->selectedItems() : QList<QTreeWidgetItem*>();
    if (selected.isEmpty() || selected.first()->columnCount() <= OpenColumnAbsolute) return link;
    const QTreeWidgetItem* row = selected.first();
    link.address = row->text(OpenColumnAbsolute).toStdU16String();
    // A row may have no place, or a place without a link record; the result then has the address
    // alone, with no credentials and no agent.
    const auto* place = static_cast<const EditorLinkStore_Loc*>(KyResultsViews::rowData(row));
    const EditorLinkStore_Main* record = place ? place->link : nullptr;
    if (!record) return link;
    // The name and the password are tested one by one, since a record marked as having credentials
    // may lack either.
    if (record->flags & EditorLinkStore_Main::FlagCredentials) {
        link.credentials = true;
        if (record->username) link.username = record->username->c_str();
        if (record->password) link.password = record->password->c_str();
    }
    if (const char16_t* agent = record->getAgent_ForLinkCheck()) link.agent = agent;
    return link;
}

// ---- the popup's items ----

bool KyLinksFeature::insertLinkItems(QMenu* menu)
{
    // The selection is read once, when the items are made: the editor and browser items keep this
    // link even if the selection changes later. The copy item reads the selection again when it is
    // clicked.
    const LinkToOpen link = selectedLinkToOpen();
    const std::u16string& address = link.address;
    // A bracketed text stands where a link has no address.
    if (!menu || address.empty() || (address.front() == u'[' && address.back() == u']')) return false;
    const interfaceclass* settings = KyOptionsSettings::interfaceRecord();
    const bool integrated = settings && (settings->flags5 & interfaceclass::Flags5BrowserControls);
    // Borrows the icon of the window's own command of that name; a command that is not found gives
    // an item without an icon.
    auto iconOf = [this](const char16_t* item) {
        QAction* action = commands ? commands->find(item) : nullptr;
        return action ? action->icon() : QIcon();
    };
    struct Item {
        const char* name;
        const char* caption;
        QIcon icon;
        const char* hint;
        std::function<void()> run;
    };
    const Item items[] = {
        {"ResultsPopupMenuOpenLink", "Open Link in &Editor", KyMenuIconSet::icon("document-open"),
         "Open the selected link in the editor.", [this, link] { openInEditor(link); }},
        {"ResultsPopupMenuOpenLinkInBrowser", "Open Link in &Browser", iconOf(u"ViewBrowserBtn"),
         integrated ? "Open the selected link in the integrated web browser."
                    : "Open the selected link in an external viewer or web browser.",
         [this, address] { openInBrowser(address); }},
        {"ResultsPopupCopyLinkToClipboard", "Copy Li&nk to Clipboard", iconOf(u"EditCopy"),
         "Copy the absolute URL of the selected link to the clipboard.", [this] { ResultsPopupCopyLinkToClipboardClick(); }},
    };
    // The new items all go in front of the action that was first before, so they keep the order of
    // the array. In an empty menu this is null, and insertAction then appends.
    QAction* top = menu->actions().value(0);
    for (const Item& item : items) {
        auto* action = new QAction(item.icon, QString::fromUtf8(item.caption), menu);
        action->setObjectName(QString::fromLatin1(item.name));
        action->setStatusTip(QString::fromUtf8(item.hint));
        action->setToolTip(QString::fromUtf8(item.hint));
        // The mark tells the added items, and the separator below, from the menu's own actions.
        action->setProperty("linkItem", true);
        // The action is also the connection's context, so the connection ends with it. The
        // handlers hold a pointer to this feature, which therefore has to outlive the menu's
        // items.
        QObject::connect(action, &QAction::triggered, action, item.run);
        menu->insertAction(top, action);
    }
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    separator->setProperty("linkItem", true);
    menu->insertAction(top, separator);
    return true;
}

// With no row selected the address is empty, and openInEditor returns without a message.
void KyLinksFeature::ResultsPopupMenuOpenLinkClick() { openInEditor(selectedLinkToOpen()); }

void KyLinksFeature::ResultsPopupMenuOpenLinkInBrowserClick() { openInBrowser(selectedLinkToOpen().address); }

// ---- in the editor ----

void KyLinksFeature::openInEditor(const LinkToOpen& link)
{
    KyFileFeature* file = context.features.file;
    if (context.frame.shuttingDown() || !file || link.address.empty()) return;
    // A path decides for the local file before the scheme is looked at. A file: address from which
    // no path can be made goes on to the scheme test and ends in its message.
    const std::u16string path = linkFilePath(link.address);
    if (!path.empty()) {
        // Only a folder is turned away here; a path with nothing behind it still goes to
        // addNewFileTab.
        if (QFileInfo(QString::fromStdU16String(path)).isDir()) {
            setStatus(u"A folder does not open in the editor.", KyMainWindowStatus::StatusError);
            return;
        }
        AddNewFileTabArgsClass request;
        request.set_filename(path.c_str());
        request.flags = AddNewFileTabArgsClass::FlagFetchWeb;
        file->addNewFileTab(request);
        return;
    }
    // Only pages come through the download; other schemes have nothing the editor can fetch.
    if (!isHttp(link.address)) {
        setStatus(u"Only web (http, https) and file links open in the editor.", KyMainWindowStatus::StatusError);
        return;
    }
    auto* origin = new fileinfoextraclass();
    // An anchor is a place within the page and no part of an HTTP request, so it is left out of
    // the address to fetch.
    origin->url.setString(withoutAnchor(link.address).c_str());
    if (link.credentials) {
        origin->flags |= fileinfoextraclass::FlagCredentials;
        origin->setUsername(link.username.c_str());
        origin->setPassword(link.password.c_str());
    }
    if (!link.agent.empty()) origin->setAgent(link.agent.c_str());
    AddNewFileTabArgsClass request;
    request.set_fiecptr(origin);
    request.flags = AddNewFileTabArgsClass::FlagDownloadJob;
    file->addNewFileTab(request);
    // The download takes the record; one the pipeline never reached is still ours.
    if (request.fiecptr == origin) delete origin;
}

// ---- in a browser ----

void KyLinksFeature::openInBrowser(const std::u16string& address)
{
    // An empty address comes from an empty selection and is ignored without a message.
    if (context.frame.shuttingDown() || address.empty()) return;
    interfaceclass* settings = KyOptionsSettings::interfaceRecord();
    KyBrowserFeature* browser = context.features.browser;
    const QString target = QString::fromStdU16String(address);
    const std::u16string path = linkFilePath(address);
    const QString local = QString::fromStdU16String(path);
    // Web addresses can always be shown; a local path only if the browser feature says that it can
    // preview it. The feature is tested for null before it is asked.
    const bool browsable = isHttp(address) || (!path.empty() && browser && browser->WBCanPreview(nullptr, &local, KyBrowserFeature::CanPreviewPath));
    // Whatever fails this test, such as a mailto: link or a window set to use external browsers,
    // goes to openOutside below.
    if (browser && browsable && settings && (settings->flags5 & interfaceclass::Flags5BrowserControls)) {
        settings->flags2 &= ~interfaceclass::Flags2PreviewMode;
        browser->WBUpdateForPreviewMode();
        // WBGoButtonClick takes no address, so the text has to be in the combo box before the
        // click.
        browser->WBSetOpenComboText(target);
        browser->WBGoButtonClick();
        // Where no browser control can run, the desktop's browser takes the link.
        if (browser->edgeBrowser()) return;
    }
    openOutside(address);
}

void KyLinksFeature::openOutside(const std::u16string& address)
{
    if (address.empty()) return;
    // Another scheme or a file could start a program the desktop has for it: the user decides, and
    // a program is never handed over.
    const auto ask = [this, &address] {
        // The lambda refers to the caller's address and does not copy it, so it may be called only
        // while openOutside is running.
        const std::u16string question = KyWide::format(OpenQuestion, address.c_str());
        return KyTaskDialogMBW(&context.frame.mainWindow(), question.c_str(), u"Quillmark: Open Link?",
                               MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND, u"Open this link?")
               == IDYES;
    };
    // Only a refusal is reported in the status bar; the other results pass without a message.
    if (KyLauncher::current().open(address, ask) == KyLauncher::Result::Refused)
        setStatus(u"A program is not opened from a link.", KyMainWindowStatus::StatusError);
}
