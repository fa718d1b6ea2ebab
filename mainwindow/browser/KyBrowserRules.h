// The integrated browser's decisions that need no window: which documents and targets can be
// previewed, what a page-source script answered, whether the browser already shows a preview copy,
// the panel's caption for a page title, the one-a-second limit of automatic refreshes and the
// answer to a page's new-window request. Pure functions, tested alone.
#pragma once

#include "KyWebView.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace KyBrowserRules {

// The default extensions a preview accepts (the setting "BrowserPreviewExtensions").
constexpr const char16_t* DefaultPreviewExtensions = u"htm,html,cfm,cfml,php,php3,php4,shtm,shtml,txt,xhtml";
// The script that reads the live page source when no script file is set: the doctype (as the page
// declared it) and the document element; its answer is percent-encoded.
constexpr const char* DefaultSourceScript =
    "encodeURIComponent((document.doctype ? new XMLSerializer().serializeToString(document.doctype) + \"\\n\" : \"\")"
    " + document.documentElement.outerHTML)";

// Whether the extension (without dot) is in the comma-separated list, ignoring case and spaces.
bool extensionListed(const QString& list, const QString& extension);
// A document: its extension listed, or not a local file (untitled, or from the web).
bool canPreviewDocument(const QString& list, const QString& extension, bool localFile);
// A target path or address: a listed extension; a local path that is not listed only when it is a
// folder; anything else (an address) always.
bool canPreviewTarget(const QString& list, const QString& target);

// The page source from a script's answer: nothing when the script failed or its answer is not
// JSON; a JSON string gives its text, any other JSON value its JSON text. Only the default
// script's answer is percent-decoded (a script of the user's returns the source as it is).
std::optional<QString> decodeScriptResult(int errorCode, const QString& resultJson, bool percentEncoded);
// Wraps a script so that the page answers one JSON text: {"ok":true,"value":<last value>} or
// {"ok":false,"error":"..."}; unwrapScriptAnswer turns that into (error code, value JSON).
QString wrapScript(const QString& script);
std::pair<int, QString> unwrapScriptAnswer(const QString& answer);

// Whether the browser's location is the local file of the target (file URL against path).
bool locationShowsTarget(const QUrl& location, const QString& target);
// The address box's text for a target: a local path as a file URL.
QString addressText(const QString& target);
// The URL to navigate to for a target (a local path becomes a file URL).
QUrl targetUrl(const QString& target);

// Whether a page at pageUrl may load the local file at requestUrl as a part of it (a style sheet,
// an image, a script, a frame, a script's read): only a file inside the page's folder or below it,
// both taken with their links resolved, so that a link inside the folder leads nowhere outside it.
// Requests that are no local files, and those of pages that are no local files (the engine keeps
// web pages from local files itself), are no matter of this rule and are allowed.
bool pageMayLoad(const QUrl& pageUrl, const QUrl& requestUrl);

// The panel's caption for a page title (an "&" shown as it is), the program's name after it.
QString panelCaption(const QString& title);
// The same for a page at an address: the browser gives a page without a title of its own its
// address (or its file's name) as the title, which is no title.
QString panelCaption(const QString& title, const QUrl& page);

// Automatic refreshes: at most one a second.
class ReloadThrottle {
public:
    static constexpr int64_t MinimumGapMs = 1000;
    // True (and the time recorded) when a refresh may start at now.
    bool start(int64_t nowMs);

private:
    bool valid = false;
    int64_t last = 0;
};

// Identical script answers within this time are taken once.
class DuplicateFilter {
public:
    static constexpr int64_t WindowMs = 500;
    bool isRepeat(const QString& answer, int64_t nowMs);

private:
    QString previous;
    int64_t previousMs = INT64_MIN / 2;
};

// The new-window question's answer (IDYES, IDNO, IDCANCEL, other) as the control's choice.
KyWebView::NewWindow newWindowChoice(int answer);

}  // namespace KyBrowserRules
