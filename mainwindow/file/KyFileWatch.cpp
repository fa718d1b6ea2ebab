// The watch of the open documents' files.
#include "KyPath.h"
#include "prgclass.h"

#include "fileinfoclass.h"

#include "KyFileFeature.h"
#include "KyFileWatch.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QScopedValueRollback>

namespace {

// The check a heard change runs: all documents (as the option allows), with Cancel and the offer
// to reload all without prompts, as the activation's check.
constexpr unsigned int HeardCheckFlags =
    KyFileFeature::CheckAllDocuments | KyFileFeature::CheckOfferNoPrompts | KyFileFeature::CheckGoOnWithOthers;

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

}  // namespace

KyFileWatch::KyFileWatch(KyFileFeature& file, KyFormContext context) : file(file), context(context)
{
    settle.setSingleShot(true);
    settle.setInterval(SettleMs);
    pollTimer.setInterval(static_cast<int>(fileinfoclass::FileCheckInterval));
}

void KyFileWatch::start()
{
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, this,
                     [this](const QString& path) { changed(path, false); });
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, this,
                     [this](const QString& path) { changed(path, true); });
    QObject::connect(&settle, &QTimer::timeout, this, [this] { queueCheck(); });
    QObject::connect(&pollTimer, &QTimer::timeout, this, [this] { poll(); });
    pollTimer.start();
}

bool KyFileWatch::isWatched(const QString& path) const
{
    return watcher.files().contains(path);
}

void KyFileWatch::sync()
{
    if (context.frame.shuttingDown()) return;
    std::vector<std::pair<fileinfoclass*, QString>> now;
    PointerArrayManagerT<fileinfoclass>& documents = context.frame.openDocuments();
    now.reserve(documents.size());
    for (size_t i = 0; i < documents.size(); ++i) {
        fileinfoclass* document = documents.at(i);
        if (!document || !document->localFile || document->path.getLength() == 0) continue;
        // A name that is not UTF-8 has no QString form: it is polled.
        const QString path = KyPath::hasEscapedBytes(document->path.c_str())
                                 ? QString()
                                 : QString::fromUtf16(document->path.c_str());
        now.emplace_back(document, path);
    }
    if (now == known) return;
    known = std::move(now);

    files.clear();
    polled.clear();
    std::set<QString> wantedFolders;
    for (const auto& [document, path] : known) {
        if (path.isEmpty()) {
            polled.insert(document);
            continue;
        }
        ++files[path];
        wantedFolders.insert(folderOf(path));
    }
    if (files.size() > WatchLimit) {
        for (const auto& entry : known) polled.insert(entry.first);
        files.clear();
        wantedFolders.clear();
    }

    const QStringList watchedFiles = watcher.files();
    for (const QString& path : watchedFiles)
        if (!files.count(path)) watcher.removePath(path);
    const QStringList watchedFolders = watcher.directories();
    for (const QString& folder : watchedFolders)
        if (!wantedFolders.count(folder)) watcher.removePath(folder);
    folders.clear();
    for (const QString& folder : wantedFolders)
        if (watcher.directories().contains(folder) || (QFileInfo(folder).isDir() && watcher.addPath(folder)))
            folders.insert(folder);
    for (const auto& [document, path] : known) {
        if (path.isEmpty() || !files.count(path) || watcher.files().contains(path)) continue;
        // A file that is gone shows again through its folder; one the system cannot watch is polled.
        if (QFileInfo::exists(path) && !watcher.addPath(path)) polled.insert(document);
        if (!QFileInfo::exists(path) && !folders.count(folderOf(path))) polled.insert(document);
    }
}

void KyFileWatch::changed(const QString& path, bool folder)
{
    if (context.frame.shuttingDown()) return;
    // A document closed since the last idle pass is freed (a box of Close All runs the loop that
    // brings this): the open documents are read again before any of them is touched.
    sync();
    bool ours = false;
    for (const auto& [document, name] : known) {
        if (name.isEmpty() || (folder ? folderOf(name) != path : name != path)) continue;
        ours = true;
        // A file replaced by a rename is a new file: the watch follows the name.
        if (!watcher.files().contains(name) && QFileInfo::exists(name)) watcher.addPath(name);
        // The check looks at it now, however recently it looked.
        document->lastFileCheck = 0;
    }
    if (!ours) return;
    file.forgetFileIdentities();
    settle.start();
}

bool KyFileWatch::windowInFront() const
{
    return QApplication::activeWindow() == &context.frame.mainWindow() && !QApplication::activeModalWidget();
}

void KyFileWatch::queueCheck()
{
    // The check may ask: not inside the timer's callback, but as a call of its own from the event
    // loop (a watch gone with the window takes its queued call with it).
    if (checkQueued) return;
    checkQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            checkQueued = false;
            runCheck();
        },
        Qt::QueuedConnection);
}

void KyFileWatch::runCheck()
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    // In the background the activation's check comes later; a dialog shown now would wait for it too.
    if (!windowInFront() || checking) return;
    const QScopedValueRollback<bool> once(checking, true);
    ++checksStarted;
    if (onChange) {
        onChange();
        return;
    }
    file.checkForFileTimeChange(HeardCheckFlags, nullptr);
}

void KyFileWatch::poll()
{
    sync();
    if (polled.empty() || !windowInFront() || !context.frame.isStartupComplete()) return;
    fileinfoclass* current = context.tabs.getActiveFileInfoClassPtr();
    if (!current || !polled.count(current)) return;
    if (current->hasFileTimeChangedEx(0) != 1) return;
    current->lastFileCheck = 0;
    queueCheck();
}
