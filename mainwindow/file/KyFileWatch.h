// KyFileWatch: notices at once when another program changes the file of an open document while the
// editor is in front, and then runs the window's file-change check (as activating the window does).
//
// The desktop's file watch (QFileSystemWatcher, inotify) watches each open local document's file
// and its folder; the folder shows a file replaced by a rename (as editors and build tools save),
// after which the new file is watched again. Files it cannot watch (a name that is not UTF-8, the
// system's watch limit, more than WatchLimit files) are looked at every FileCheckInterval instead,
// only the current document, as the check would. A change heard while another program is in front
// waits for the activation's check. User-interface thread only.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "KyFormContext.h"

class KyFileFeature;
class fileinfoclass;

class KyFileWatch : public QObject {
public:
    // Above this many files the folders and files are not watched: the check's own look is enough.
    static constexpr size_t WatchLimit = 256;
    // How soon after a change the check runs (changes come in bursts: write, rename, attributes).
    static constexpr int SettleMs = 100;

    KyFileWatch(KyFileFeature& file, KyFormContext context);

    // Starts the timers (once the window's commands exist).
    void start();
    // Watches the open documents' files as they are now (cheap when nothing changed).
    void sync();
    // The files watched now, and those looked at by polling.
    bool isWatched(const QString& path) const;
    // A change was heard: the documents of that file (or folder) are looked at again now.
    void changed(const QString& path, bool folder);
    // The check that a heard change starts (null: the window's check over all documents). A seam for
    // tests.
    std::function<void()> onChange;
    // How many checks heard changes started.
    int checksStarted = 0;

private:
    // The timers' way to the check: a queued call, so that its questions wait in no timer callback.
    void queueCheck();
    void runCheck();
    void poll();
    bool windowInFront() const;

    KyFileFeature& file;
    KyFormContext context;
    QFileSystemWatcher watcher;
    QTimer settle;
    QTimer pollTimer;
    std::map<QString, int> files;   // watched file -> documents
    std::set<QString> folders;
    std::set<fileinfoclass*> polled;
    std::vector<std::pair<fileinfoclass*, QString>> known;   // what the last sync saw
    bool checking = false;
    bool checkQueued = false;
};
