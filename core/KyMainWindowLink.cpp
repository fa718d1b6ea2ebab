/*
 * Holds one window pointer together with the id of the thread that set it, both under one mutex; a
 * lookup from another thread gets null.
 */
#include "KyMainWindowLink.h"

#include <mutex>
#include <thread>

namespace {
std::mutex linkLock;
KyMainWindowLink* mainWindow = nullptr;
std::thread::id mainWindowThread;
}  // namespace

void KySetMainWindowLink(KyMainWindowLink* link)
{
    std::lock_guard<std::mutex> hold(linkLock);
    mainWindow = link;
    mainWindowThread = std::this_thread::get_id();
}

KyMainWindowLink* KyGetMainWindowLink()
{
    std::lock_guard<std::mutex> hold(linkLock);
    return mainWindow && mainWindowThread == std::this_thread::get_id() ? mainWindow : nullptr;
}
