// fileinfoextraclass: one fetch through the HTTP client, its log, progress window and completion.
#include "fileinfoextraclass.h"

#include "GlobalConfigClass.h"
#include "KyClock.h"
#include "KyDownloadLimits.h"
#include "KyHttpClient.h"
#include "KyMainWindowStatus.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "qxeapi.h"

#include "TUpdateCheckForm.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Runs one web fetch for a record from start to finish. openFromWeb clears what the last fetch
// left, puts up a progress window, fills a request with event callbacks and starts the transfer.
// The callbacks write the log and collect header lines, cookies and redirects on the record until
// the transfer's completion stores the answer in run and calls requestDone. That reports success
// or failure, has openFromWebFinish set the status bar and StateDone, and then settles who owns
// the record. With StateModeWait openFromWeb stays in a local event loop until StateDone and the
// caller keeps the record; otherwise onFetched takes it or it deletes itself.
constexpr const char16_t* FailedCaption = u"Quillmark: Open From The Web Failed";

std::u16string text(const std::string& bytes)
{
    return KyWide::fromUtf8(bytes);
}

// QUrl does the encoding when the address parses and has a scheme. Otherwise just the control
// characters are escaped, so a line feed (0x0A) becomes "%0A" and 0x7f becomes "%7F", while the
// rest passes through unchanged.
std::u16string sentForm(const std::u16string& address)
{
    const QUrl parsed(QString::fromStdU16String(address));
    if (parsed.isValid() && !parsed.scheme().isEmpty()) return parsed.toString(QUrl::FullyEncoded).toStdU16String();
    std::u16string out;
    for (char16_t c : address) {
        if (c < 0x20 || c == 0x7f)
            out += KyWide::format(u"%%%02X", static_cast<int>(c));
        else
            out += c;
    }
    return out;
}

// Null when there is no main window status or no active form, or when a chain of progress windows
// ends without a parent; the callers pass that on as the owner.
QWidget* mainOwner()
{
    KyMainWindowStatus* status = KyGetMainWindowStatus();
    QWidget* owner = status ? status->activeForm() : nullptr;
    // Another fetch's progress window goes when its fetch ends, and takes its children with it (a
    // dialog still open over this fetch among them): the window that owns it owns this one.
    while (dynamic_cast<TUpdateCheckForm*>(owner)) owner = owner->parentWidget();
    return owner;
}

}  // namespace

// Held through run and replaced as a whole by the next openFromWeb. The window is a QPointer
// because it may be destroyed while the fetch still runs, so each use has to test it first.
struct fileinfoextraclass::FetchRun {
    KyHttp::Transfer transfer;
    KyHttp::Response answer;
    QPointer<TUpdateCheckForm> window;
    // Lives as long as this fetch of the record: a late answer to a question finds it gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// The delete has to stand below the definition of FetchRun: where the type is merely declared, its
// members' destructors would not run.
void fileinfoextraclass::FetchRunDeleter::operator()(FetchRun* fetch) const
{
    delete fetch;
}

// Null or an empty type counts as not binary, so an answer that names no type is let through.
bool fileinfoextraclass::isBinaryMediaType(const char16_t* type)
{
    std::u16string t = fileinfoextraclass::mediaTypeOf(type ? type : u"");
    for (char16_t& c : t) c = KyWide::toLower(c);
    auto starts = [&t](std::u16string_view p) { return t.compare(0, p.size(), p) == 0; };
    // The size test comes first because t.size() - p.size() is unsigned and would wrap for a type
    // shorter than the suffix.
    auto ends = [&t](std::u16string_view p) { return t.size() >= p.size() && t.compare(t.size() - p.size(), p.size(), p) == 0; };
    // Must stay ahead of the prefix tests below: "image/svg+xml" is editable text and would
    // otherwise be caught by "image/".
    if (t.empty() || starts(u"text/") || ends(u"+xml") || ends(u"+json")) return false;
    if (starts(u"image/") || starts(u"audio/") || starts(u"video/") || starts(u"font/")) return true;
    for (const char16_t* binary : {u"application/octet-stream", u"binary/octet-stream", u"application/pdf",
                                   u"application/zip", u"application/gzip", u"application/x-gzip",
                                   u"application/x-tar", u"application/x-7z-compressed", u"application/vnd.rar",
                                   u"application/wasm", u"application/ogg", u"application/vnd.ms-fontobject",
                                   u"application/x-font-ttf", u"application/font-woff", u"application/x-msdownload",
                                   u"application/x-executable", u"application/msword", u"application/vnd.ms-excel"})
        if (t == binary) return true;
    return starts(u"application/vnd.openxmlformats-");
}

TUpdateCheckForm* fileinfoextraclass::getProgressForm() const
{
    return run ? run->window.data() : nullptr;
}

// Null and quiet fetches are dropped before the log as well as the window. Without a window the
// line still goes into progressLog.
void fileinfoextraclass::addProgressLine(const char16_t* line)
{
    if (!line || (flags & FlagQuiet)) return;
    progressLog.emplace_back(line);
    if (TUpdateCheckForm* window = getProgressForm()) window->addLine(line);
}

// Hands the answer's charset, content type and header lines to an engine job. Empty values are
// left out rather than set as empty, and header lines go one call each, in the order they arrived;
// after a redirect these are the lines of the last answer alone.
void fileinfoextraclass::setQXEJobStuff(int64_t job) const
{
    if (!QXEIsBound()) return;
    if (charset && charset->getLength() > 0) QXESetStringW(job, QXEJobTextCharset, charset->c_str());
    if (contentType.getLength() > 0) QXESetStringW(job, QXEJobTextContentType, contentType.c_str());
    for (const std::u16string& line : headerLines) QXESetStringW(job, QXEJobTextHeaderLine, line.c_str());
}

void fileinfoextraclass::openFromWebAbort_ByUser()
{
    if (!run || !run->transfer.running()) return;
    // Set before abort, so that requestDone finds the flag even if the abort reports its
    // completion from inside the call. Having no running transfer makes the whole call a no-op.
    state |= StateAborted;
    run->transfer.abort();
}

int fileinfoextraclass::openFromWeb()
{
    // Has to come before anything is cleared: the running transfer lives in run and its callbacks
    // write to the fields reset below.
    if (run && run->transfer.running()) return result = FetchBusy;
    // Set or cleared on each fetch, so a record that is used again for an http address does not
    // keep the flag of an earlier https one.
    if (KyWide::nicmp(url.c_str(), u"https:", 6) == 0)
        flags |= FlagHttps;
    else
        flags &= ~FlagHttps;

    result = 0;
    reset();
    contentType.setString(u"");
    headerLines.clear();
    sslResponseMessage.setString(u"");
    const std::u16string whole = url.c_str();
    const size_t anchor = whole.rfind(u'#');
    urlNoAnchor.setString(whole.substr(0, anchor).c_str());

    const std::u16string opening = u"Opening \"" + std::u16string(urlNoAnchor.c_str()) + u"\"...";
    if (KyMainWindowStatus* status = KyGetMainWindowStatus())
        status->setStatusBarText(opening.c_str(), KyMainWindowStatus::StatusGreen);

    // A new client and window; the last fetch's window keeps its own life.
    run.reset(new FetchRun);
    run->window = new TUpdateCheckForm(mainOwner());
    if (!run->window) return result = FetchNoWindow;
    // A plain pointer back to this record. requestDone clears it when nobody takes the record,
    // before the record is deleted.
    run->window->webOrigin = this;
    // As it is sent: percent-encoded, so that no line break or control character of the address
    // reaches the title.
    std::u16string caption = sentForm(urlNoAnchor.c_str());
    // Keeps the end of a long address and at most 128 units in all: of 200 units, "..." and the
    // last 125 remain.
    if (caption.size() > 128) caption = u"..." + caption.substr(caption.size() - 125);
    run->window->setWindowTitle(QString::fromStdU16String(caption + u" - Open Progress - Quillmark"));
    run->window->MainLabel->setText(QString::fromStdU16String(opening));
    run->window->show();

    KyHttp::Request request;
    request.url = urlNoAnchor.c_str();
    request.bodyFile = bodyFile.c_str();
    request.maxBytes = KyDownloadLimits::webPageBytes();
    request.http10 = (flags & FlagHttp10) != 0;
    const StrStore userAgent = getUserAgent_NonNull();
    request.headers.push_back({"User-Agent", KyWide::toUtf8(userAgent.c_str())});
    request.headers.push_back({"Accept-Language", KyWide::toUtf8(acceptLanguage.c_str())});
    // The presence of sendStream makes the request a POST, even if its text is empty; otherwise
    // the method stays at the request's default.
    if (sendStream) {
        request.method = "POST";
        request.body = KyWide::toUtf8(sendStream->c_str());
    }
    if (flags & FlagCredentials) {
        request.sendCredentials = true;
        request.username = getUsername();
        request.password = getPassword();
    }
    if (!(flags & FlagNoCookies)) {
        // Takes the address as a parameter and captures nothing of the record. An empty header
        // means no cookies or no bound engine. The text is converted to a string of its own before
        // the engine's object is freed.
        request.cookies = [](const std::u16string& address) {
            std::string header;
            if (!QXEIsBound()) return header;
            if (void* cookies = QXEGetCookies(address.c_str())) {
                header = KyWide::toUtf8(static_cast<QXECookieObject*>(cookies)->text);
                QXEFreeObject(cookies);
            }
            return header;
        };
    }

    KyHttp::Events events;
    events.requestLine = [this](const std::string& line) { addProgressLine((u"Request> " + text(line)).c_str()); };
    // The log gets the line through redactedHeaderLine, but headerLines keeps it as received, so
    // those entries should not be copied into the log or the window.
    events.responseLine = [this](const std::string& line) {
        addProgressLine((u"Response> " + text(KyHttp::redactedHeaderLine(line))).c_str());
        if (line.rfind("HTTP/", 0) == 0) return;  // the status line starts the answer's lines
        headerLines.push_back(text(line));
    };
    events.redirect = [this](const std::u16string& location) {
        flags |= FlagRedirected;
        redirectLocation.setString(location.c_str());
        // Drops the lines of the redirecting answer; those collected from here on belong to the
        // next one.
        headerLines.clear();
        addProgressLine((u"Location> Changing to: " + location).c_str());
    };
    // The value of a cookie stays out of the log. FlagNoCookies governs both directions: no
    // cookies callback is installed for sending, and received ones are not stored here.
    events.cookie = [this](const std::string& cookie, const std::u16string& address) {
        addProgressLine(u"Cookie> [redacted]");
        if (flags & FlagNoCookies) {
            addProgressLine(u"Note> Cookie not stored because cookies are not enabled.");
        } else if (QXEIsBound()) {
            QXESetCookie(text(cookie).c_str(), address.c_str());
        }
    };
    // The exchange waits while the question is open; the question is put from the event loop, and
    // its answer reaches this record only while it lives (a Cancel of the progress window ends the
    // fetch and may delete the record meanwhile).
    events.allowPlainCredentials = [this, living = std::weak_ptr<bool>(run->alive)](
                                       const std::u16string& origin, std::function<void(bool)> answer) {
        QTimer::singleShot(0, [this, living, origin, answer] {
            // Must precede any use of this. The token goes with its FetchRun, so it expires when
            // the record is deleted and also when a new openFromWeb replaces run.
            if (living.expired()) return;
            const std::u16string question = u"The server " + origin
                                            + u" asks for the user name and password over plain http, where anyone "
                                              u"on the way can read them.\n\nSend them anyway?";
            QWidget* owner = getProgressForm() ? static_cast<QWidget*>(getProgressForm()) : mainOwner();
            const bool yes = KyTaskDialogMBW(owner, question.c_str(), u"Quillmark: Send Password?",
                                             MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND,
                                             u"Send the password unencrypted?")
                             == IDYES;
            // Checked again because the dialog ran an event loop in which the fetch may have
            // ended. In that case answer is not called at all.
            if (living.expired()) return;
            addProgressLine(yes ? u"Note> Credentials sent over plain http."
                                : u"Note> Credentials not sent over plain http.");
            answer(yes);
        });
    };

    // Looked up here for the log line; the result is not put into the request.
    const std::u16string proxy = KyHttp::proxyFor(request.url);
    addProgressLine(proxy.empty() ? u"Proxy> No proxy being used" : (u"Proxy> Using proxy '" + proxy + u"'").c_str());
    startTick = KyClock::tickCount64();
    // The answer is copied into run because requestDone and openFromWebFinish read it there.
    // requestDone has to be the last statement, since it may delete this record and the lambda's
    // captures point to it.
    run->transfer.start(request, events, [this](const KyHttp::Response& answer) {
        run->answer = answer;
        requestDone();
    });

    // requestDone does not delete a record in this mode, so state and result can still be read
    // after the loop. The timer looks for StateDone every 100 ms, and the test before exec skips
    // the loop if the fetch has already ended. User input is held back meanwhile.
    if (state & StateModeWait) {
        QEventLoop wait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &wait, [this, &wait] {
            if (state & StateDone) wait.quit();
        });
        poll.start(100);
        if (!(state & StateDone)) wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Without StateModeWait a 0 says that the fetch was started, not that it succeeded.
    return result;
}

void fileinfoextraclass::requestDone()
{
    // The exchange's own time, before any dialog below waits for the user.
    const uint64_t elapsed = KyClock::tickCount64() - startTick;
    const KyHttp::Response& answer = run->answer;
    addProgressLine(u"");
    addProgressLine(u"-- Request Done --");
    // An abort counts whether the user's flag or the client's error reports it. Status then
    // becomes -1 even if a 200 had already arrived, which rules out success below.
    const bool aborted = (state & StateAborted) || answer.error == KyHttp::Error::Aborted;
    const int status = aborted ? -1 : answer.status;
    if (answer.error != KyHttp::Error::None) addProgressLine((u"Error        = " + answer.errorText).c_str());
    if (status > 0) addProgressLine(KyWide::format(u"StatusCode   = %d", status).c_str());
    addProgressLine((u"ReasonPhrase = " + text(answer.reason)).c_str());
    if (!answer.tlsErrors.empty()) {
        sslResponseMessage.setString(answer.tlsErrors.c_str());
        addProgressLine((u"SslHandshakeRespMsg> " + answer.tlsErrors).c_str());
    }
    state &= ~StateBinaryRefused;
    QWidget* owner = getProgressForm() ? static_cast<QWidget*>(getProgressForm()) : mainOwner();

    // 200 and 304 pass, 301 and everything from 400 up fail, and so does any exchange that ended
    // with an error, whatever its status.
    const bool success = answer.error == KyHttp::Error::None && status > 0 && status <= 399 && status != 301;
    if (success) {
        const std::string* type = answer.header("Content-Type");
        const std::u16string media = type ? fileinfoextraclass::mediaTypeOf(text(*type)) : std::u16string();
        if (isBinaryMediaType(media.c_str())) {
            // A refusal leaves result at 0; this flag is what tells it apart from a document that
            // can be opened.
            state |= StateBinaryRefused;
            KyTDInfo info;
            info.setFooterInfo(u"This appears to be a media type that contains binary content. Such media types "
                               u"should not be edited or viewed in a text editor.",
                               0);
            const std::u16string refused = u"Sorry, can't open \"" + media + u"\" documents in the editor.";
            KyTaskDialogMBW(owner, u"", u"Quillmark: Open From The Web", MB_OK | MB_ICONERROR, refused.c_str(), &info);
        }
    } else {
        result = FetchFailed;
        if (TUpdateCheckForm* window = getProgressForm()) window->KyProgressDone();
        // The client's reason when it ended the exchange (too large, too many redirects, cut short),
        // else the server's.
        std::u16string message = answer.error != KyHttp::Error::None ? answer.errorText : text(answer.reason);
        if (message.empty()) message = u"[no reason given]";
        std::u16string shown;
        const std::u16string advice = u"; You may want to check your network connection and proxy settings.";
        const bool clientReason = answer.error == KyHttp::Error::TooLarge || answer.error == KyHttp::Error::Redirect
                                  || answer.error == KyHttp::Error::Content || answer.error == KyHttp::Error::Protocol;
        // A failure of the exchange is named by its cause: a status that came before it (the
        // proxy's tunnel, the head of an answer that then stalled) is not the answer's.
        if (status == -1 || clientReason) {
            shown = message;
        } else if (status > 0 && answer.error == KyHttp::Error::None) {
            // A 500 gives "Failed: 500 Internal Server Error" plus the advice. For 401, 403, 404
            // and 410 the server has answered about the resource itself, so network advice is left
            // off.
            shown = KyWide::format(u"Failed: %d ", status) + message;
            if (status != 401 && status != 403 && status != 404 && status != 410) shown += advice;
        } else {
            // Exchange errors not named above, with the advice except for TLS, whose handshake
            // text goes into the footer instead.
            shown = message;
            if (answer.error != KyHttp::Error::Tls) shown += advice;
        }
        KyTDInfo info;
        if (answer.error == KyHttp::Error::Tls && sslResponseMessage.getLength() > 0) {
            info.setFooterInfo((u"More info: " + std::u16string(sslResponseMessage.c_str())).c_str(), 0);
        } else if (status == 410) {
            info.setFooterInfo(u"An HTTP 410 response code means that the client (in this case Quillmark) was able to "
                               u"make a request to the server but the requested resource was taken away and is not "
                               u"coming back (it's permanently gone).",
                               0);
        } else if (status == 404) {
            info.setFooterInfo(u"Check the URL to make sure it is correct. An HTTP 404 response code means that the "
                               u"client (in this case Quillmark) was able to make a request to the server but the "
                               u"server was not able to find what was requested or was configured to not fulfill "
                               u"the request and could not reveal the reason why.",
                               0);
        }
        KyTaskDialogMBW(owner, u"", FailedCaption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND, shown.c_str(), &info);
    }
    addProgressLine(KyWide::format(u"Time         = %I64u ms", elapsed).c_str());
    // A copy of the pointer outside the record: onFetched may delete the record and run with it,
    // and the window still has to be told. For the same reason waiting is read into a local first.
    QPointer<TUpdateCheckForm> window = run->window;
    if (window) window->KyProgressDone();
    const bool waiting = (state & StateModeWait) != 0;
    // Has to run before onFetched, which then sees the response content type and StateDone already
    // set.
    openFromWebFinish();
    bool taken = waiting;
    // True means the handler has taken over the record. False, or no handler, leaves it to be
    // deleted at the end.
    if (!waiting) taken = onFetched ? onFetched(this) : false;
    if (window) {
        window->KyDone();
        // The record may go below; the window outlives it.
        if (!taken) window->webOrigin = nullptr;
    }
    // Nothing may touch a member after this.
    if (!taken && !waiting) delete this;
}

void fileinfoextraclass::openFromWebFinish()
{
    const KyHttp::Response& answer = run->answer;
    const std::string* type = answer.header("Content-Type");
    // A missing Content-Type is passed on as an empty text rather than skipped.
    setResponseContentType(type ? text(*type).c_str() : u"");

    std::u16string status = KyWide::format(u"Status: %d", answer.status);
    if (!answer.reason.empty()) status += u", Reason: " + text(answer.reason);
    if (charset && charset->getLength() > 0) status += u", Charset: " + std::u16string(charset->c_str());
    // A fetch the client ended (too large, cut short, malformed, aborted) failed whatever its status.
    const bool failed = answer.error != KyHttp::Error::None || result == FetchFailed;
    // Replaces the status text built above, so a 200 that was cut short does not show as "Status:
    // 200".
    if (answer.error != KyHttp::Error::None) status = u"Failed: " + answer.errorText;
    if (KyMainWindowStatus* bar = KyGetMainWindowStatus())
        bar->setStatusBarText(status.c_str(), failed || (answer.status >= 400 && answer.status <= 599)
                                                  ? KyMainWindowStatus::StatusError
                                                  : KyMainWindowStatus::StatusGreen);
    // Set last, since it ends the wait in openFromWeb.
    state |= StateDone;
}
