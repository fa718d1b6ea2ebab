// File > Open and Open with Encoding (a multi-select file dialog, or the encoding dialog, with the
// offer to create a missing file) and files dropped on the main window. Each chosen file becomes
// one request of the open pipeline; the last one is selected.
#include "KyFile.h"
#include "KyFileOps.h"
#include "KyPath.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "StrStore.h"
#include "WindowControl.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

#include "KyEditView.h"
#include "KyServices.h"

#include "AddNewFileTabArgsClass.h"
#include "KyFileFeature.h"
#include "KyFormCommands.h"
#include "KyQtText.h"
#include "KySaveDialog.h"
#include "KyStatusBar.h"
#include "TFileEncodingDlg.h"

#include <QAction>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>

#include <string>
#include <vector>

namespace {

using Args = AddNewFileTabArgsClass;

// The requests of all but the last file: not selected, no browser preview.
constexpr unsigned int NotLastFlags = Args::FlagNoSelect | Args::FlagNoPreview;
// From this many files on, the hourglass shows while they open.
constexpr size_t HourglassFrom = 4;
// After the question about many dropped files, every fifth file tells its progress.
constexpr size_t ProgressEvery = 5;
// The main tabs that show the editors beside the browser.
constexpr int MainTabVerticalSplit = KySelectTabFlags::MainTabVerticalSplit;
constexpr int MainTabHorizontalSplit = KySelectTabFlags::MainTabHorizontalSplit;

// The name with its quotation marks taken off (the encoding dialog's path edit may hold them).
std::u16string unquoted(std::u16string name)
{
    if (name.size() >= 2 && name.front() == u'"' && name.back() == u'"') return name.substr(1, name.size() - 2);
    return name;
}

std::u16string folderOf(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos) return {};
    return slash ? path.substr(0, slash) : std::u16string(u"/");
}

// A dropped item's file name as the file system spells it: the URL's path bytes, so that a name
// that is not UTF-8 survives (QUrl::toLocalFile would turn its bytes into U+FFFD).
std::u16string localName(const QUrl& url)
{
    if (!url.isLocalFile()) return {};
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return KyPath::fromBytes(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// The main window takes the desktop's dropped files.
class DropTarget : public QObject {
public:
    DropTarget(QMainWindow& window, KyFileFeature& file) : QObject(&window), file(file) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        (void)watched;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (!hasLocalFiles(drag)) return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!hasLocalFiles(drop)) return false;
            std::vector<std::u16string> names;
            for (const QUrl& url : drop->mimeData()->urls())
                if (std::u16string name = localName(url); !name.empty()) names.push_back(std::move(name));
            drop->acceptProposedAction();
            file.OnDragDrop(names);
            return true;
        }
        default: return false;
        }
    }

private:
    // Addresses and text are the editor's to take.
    static bool hasLocalFiles(const QDropEvent* drag)
    {
        if (!drag->mimeData() || !drag->mimeData()->hasUrls()) return false;
        for (const QUrl& url : drag->mimeData()->urls())
            if (url.isLocalFile()) return true;
        return false;
    }

    KyFileFeature& file;
};

}  // namespace

void KyFileFeature::installDropTarget()
{
    QMainWindow& shown = context.frame.mainWindow();
    shown.setAcceptDrops(true);
    auto* target = new DropTarget(shown, *this);
    shown.installEventFilter(target);
    // The editor views take dropped text themselves; dropped files open as documents there too.
    for (KyEditView* view : {context.parts.LMDEdit1, context.parts.LMDEdit2})
        if (view) view->viewport()->installEventFilter(target);
}

void KyFileFeature::FileOpenClick(QObject* sender)
{
    FileOpenClickAuxEx(sender, nullptr, nullptr, -1, 0);
}

void KyFileFeature::FileOpenClickAuxEx(QObject* sender, const char16_t* folder, const char16_t* filename,
                                       codepage_t codepage, unsigned int flags)
{
    if (isShuttingDown() || !context.frame.isStartupComplete() || !ui()) return;
    interfaceclass& settings = *ui();
    if (flags & OpenClearShiftTip) displayshiftencodingtip = false;
    bool withEncoding = (flags & OpenAskEncoding) != 0;
    const bool encodingItem = commands && sender && sender == commands->find(u"FileOpenWithEncoding");
    if (!withEncoding && (encodingItem || KyKeyState::current().isShiftDown())) {
        withEncoding = true;
        displayshiftencodingtip = false;
    }

    if (filename && *filename && !folderOf(filename).empty())
        settings.lastOpenFileFolder.setString(folderOf(filename).c_str());
    else if (folder && *folder)
        settings.lastOpenFileFolder.setString(folder);
    // The folder the first shell window shows is the next best start.
    if (settings.lastOpenFileFolder.getLength() == 0) settings.lastOpenFileFolder = settings.selectedFolder;

    KyDialogs::FileRequest request;
    request.title = u"Select File or Files to Open";
    request.folder = settings.lastOpenFileFolder.c_str();
    for (size_t i = 0; i < settings.fileFilters.size(); ++i)
        if (const StrStore* entry = settings.fileFilters.getStrStorePtr(static_cast<long long>(i));
            entry && entry->getLength())
            request.filters.push_back(KySaveDialog::qtFilter(entry->c_str()));
    request.filterIndex = openFilterIndex > 0 ? openFilterIndex : settings.filterIndexWeb;
    request.multiple = true;
    if (filename) request.fileName = filename;

    QMainWindow& owner = context.frame.mainWindow();
    std::vector<std::u16string> chosen;
    if (withEncoding) {
        const bool existed = fileEncodingDlg != nullptr;
        if (!fileEncodingDlg) fileEncodingDlg = new TFileEncodingDlg(&owner);
        fileEncodingDlg->setWindowTitle(QStringLiteral("Open File with Encoding"));
        if (existed) fileEncodingDlg->move(owner.geometry().center() - fileEncodingDlg->rect().center());
        fileEncodingDlg->openFiles.clear();
        if (filename && *filename) fileEncodingDlg->openFiles.push_back(filename);
        std::u16string name;
        bool autodetect = codepage < 0;
        if (!fileEncodingDlg->ExecuteOpen(&request, name, codepage, autodetect)) return;
        if (autodetect) codepage = -1;
        // Several files chosen by browsing leave a note in the path edit, not a name: they all open.
        if (fileEncodingDlg->openFiles.size() > 1 && fileEncodingDlg->edPath->isReadOnly())
            chosen = fileEncodingDlg->openFiles;
        else if (!name.empty())
            chosen.push_back(unquoted(name));
    } else if (!KyDialogs::current().openFile(&owner, request, chosen)) {
        return;
    }

    WindowControl hourglass(1, &owner);
    QTabBar* mainTabs = context.parts.MainTabControl;
    if (mainTabs && context.parts.MainPageControl && mainTabs->currentIndex() != MainTabVerticalSplit
        && mainTabs->currentIndex() != MainTabHorizontalSplit) {
        context.parts.MainPageControl->setCurrentIndex(0);
        mainTabs->setCurrentIndex(0);
    }
    if (owner.isVisible()) owner.repaint();

    const size_t n = chosen.size();
    if (n >= HourglassFrom) hourglass.setCursor(WindowControl::Hourglass);
    openFilterIndex = request.filterIndex;
    if (n > 0) settings.lastOpenFileFolder.setString(folderOf(chosen.front()).c_str());

    const std::u16string extension =
        options() ? std::u16string(options()->defaultFileExtension.c_str()) : std::u16string();
    const RefusalsTogether together(*this, n > 1);
    for (size_t i = 0; i < n; ++i) {
        std::u16string name = chosen[i];
        if (!extension.empty()) {
            const StrStore extended = StrStore::appendDefaultFileExtension(name.c_str(), extension.c_str(), 1);
            name = extended.c_str();
        }
        unsigned int requestFlags = 0;
        // Only a missing file is offered to be made; a folder or an unreadable file is refused by
        // the pipeline with its reason.
        if (KyPath::fileKind(name.c_str()) == KyFileTarget::Kind::Missing && KyFile::refusalReasonFor(name.c_str()).empty()) {
            std::u16string shown = name;
            for (size_t at = 0; (at = shown.find(u'\n', at)) != std::u16string::npos; at += 2) shown.replace(at, 1, u"\\n");
            const std::u16string text = u"Cannot open the file \"" + shown
                                        + u"\".\n\nThe file may not exist. Do you want to create this file?";
            if (KyTaskDialogMBW(&owner, text.c_str(), u"Quillmark: Can't Open File", MB_YESNO | MB_ICONQUESTION,
                                u"Can't open file. Create it?")
                != IDYES)
                continue;
            // A file that cannot be made is reported by the pipeline's load failure.
            KyFileOps::createNewFile(name.c_str());
            requestFlags |= Args::FlagNoValidation;
        }
        AddNewFileTabArgsClass open;
        open.set_filename(name.c_str());
        open.codepage = codepage;
        open.codepageChosen = withEncoding;
        open.filterindex = request.filterIndex;
        open.flags = requestFlags | (i + 1 < n ? NotLastFlags : 0u)
                     | ((flags & OpenFromRecentList) ? Args::FlagFromRecentList : 0u);
        addNewFileTab(open);
        if (isShuttingDown()) return;
    }
    checkNumDocumentsOpen();
}

void KyFileFeature::OnDragDrop(const std::vector<std::u16string>& names)
{
    if (isShuttingDown()) return;
    QMainWindow& owner = context.frame.mainWindow();
    WindowControl hourglass(1, &owner);
    owner.raise();
    owner.activateWindow();
    const size_t n = names.size();
    const bool asked = n > DropAskAbove;
    bool open = true;
    if (asked) {
        const std::u16string instruction = u"Open " + KyWide::format(u"%I64u", static_cast<unsigned long long>(n))
                                           + u" files?";
        open = KyTaskDialogMBW(&owner, u"Just making sure because that's a lot of files.", u"Quillmark: Open Files?",
                               MB_OKCANCEL | MB_ICONQUESTION, instruction.c_str())
               == IDOK;
    }
    if (open) {
        if (n >= HourglassFrom) hourglass.setCursor(WindowControl::Hourglass);
        const RefusalsTogether together(*this, n > 1);
        for (size_t i = 1; i <= n; ++i) {
            const std::u16string& name = names[i - 1];
            if (KyPath::directoryExists(name.c_str())) continue;
            if (!asked || i % ProgressEvery == 0) {
                const size_t slash = name.find_last_of(u'/');
                const std::u16string progress = u"[" + KyWide::format(u"%I64u", static_cast<unsigned long long>(i))
                                                + u"<>" + KyWide::format(u"%I64u", static_cast<unsigned long long>(n))
                                                + u"] " + name.substr(slash == std::u16string::npos ? 0 : slash + 1);
                owner.setWindowTitle(KyWindowTitleText(QString::fromStdU16String(progress)));
                context.frame.setStatusBarText(progress.c_str(), 0);
            }
            AddNewFileTabArgsClass request;
            request.set_filename(name.c_str());
            request.flags = i < n ? NotLastFlags : 0u;
            addNewFileTab(request);
            if (isShuttingDown()) return;
        }
    }
    context.frame.updateCaption();
    checkNumDocumentsOpen();
}
