// KyWindowMessages: what the main window does with the events of its own and of the application:
// its first and later shows, resizes, the end of a move or resize, activation, density changes and
// status hints; the mouse's side buttons anywhere in the application; the clipboard watch; and the
// steps the window defers to itself until the event loop turns.
//
// Deferred steps are queued calls on this object (postMessage): no other process and no other
// window can send them. The side buttons and the form events are seen through one application event
// filter; the clipboard watch follows QClipboard::dataChanged while the editor option asks for it
// (Qt tells every watcher itself: there is no chain of viewers to keep). Files dropped on the window
// are the open commands' to take.
//
// Side buttons (Qt::BackButton is the first, Qt::ForwardButton the second). In the editing area
// (the focus inside the editors' sheet or the results pages): the first goes to the next message,
// the second to the previous one; with Ctrl the first selects the previous document tab and the
// second the next one, both wrapping at the ends of the row. Elsewhere they move the integrated
// browser back and forward when it exists and its window is shown. A press that acts is consumed.
//
// User-interface thread only. Include the library's headers before this one.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>

#include "KyFormContext.h"
#include "StrStore.h"

class QDockWidget;
class QMouseEvent;
class QWidget;
struct KyClipboardClassification;

class KyWindowMessages : public QObject {
public:
    // The steps the window posts to itself.
    enum class WindowMessage {
        BrowserBack,
        BrowserForward,
    };
    // The end of a move or resize: this long without another.
    static constexpr int MoveSettleMs = 500;
    // Sizes update_DPI scales from 96 DPI.
    static constexpr int ShellSplitterWidth = 7;
    static constexpr int ShellTreeItemHeight = 21;
    // A docked Message Window wider than 9/10 of the window's width is cut to 3/4 of it.
    static constexpr double MessageWindowMostWidth = 0.9;
    static constexpr double MessageWindowCutWidth = 0.75;

    explicit KyWindowMessages(const KyFormContext& context);
    ~KyWindowMessages() override;
    KyWindowMessages(const KyWindowMessages&) = delete;
    KyWindowMessages& operator=(const KyWindowMessages&) = delete;

    // ---- deferred steps ----
    // Queues the step; it runs once the event loop turns (not while the window is shutting down).
    void postMessage(WindowMessage message);
    void WndProc(WindowMessage message);

    // ---- what later parts of the window plug in (null: the part does not exist) ----
    // The integrated browser's back (-1) and forward (1).
    std::function<void(int direction)> browserNavigate;
    // A shell panel's tree goes up one folder; false when the panel has no tree.
    std::function<bool(QDockWidget* panel)> shellTreeGoUp;

    // ---- the application's and the window's events ----
    // A side-button press; true when it acted (the press is consumed then).
    bool AppMessage(QMouseEvent* event);
    void OnHint(const QString& hint);
    void OnActivateApp();
    void FormActivate();
    void FormShow();
    void FormResize();
    // Re-applies the density-dependent sizes.
    void update_DPI();
    // The window was moved or resized and then left alone: its placement is remembered.
    void saveFormPosition();
    const StrStore& lastHint() const { return lastHintText; }

    // ---- clipboard watch ----
    // Watches the clipboard while the editor option asks for it, else stops.
    void updateChain();
    void removeFromChain();
    bool isWatchingClipboard() const { return clipboardWatched; }
    // A clipboard change: opens a copied document (see KyClipboardClassifier.h).
    void OnDrawClipboard();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The focus lies in the editors' sheet or the results pages.
    bool inEditingArea() const;
    bool isReady() const;
    // The current tab row selects the tab step (-1 or 1) from its selected one, wrapping.
    void stepTab(int step);
    // The side button elsewhere: the browser step, posted; false when nothing was posted.
    bool postBrowserStep(WindowMessage message);
    void openFromClipboard(const KyClipboardClassification& found);
    // Queues the check of the open documents' file times, once.
    void queueFileTimeCheck();
    void watchScreen();

    KyFormContext context;
    QWidget* window;
    StrStore lastHintText;
    QTimer moveSettled;
    bool shownOnce = false;
    bool clipboardWatched = false;
    QMetaObject::Connection clipboardConnection;
    QPointer<QObject> watchedScreenWindow;
    QMetaObject::Connection screenDensityConnection;
};
