/*
 * Answers the browser's yes-or-no and text questions from its arguments, and in a few cases from
 * the disk. Preview checks reduce a target to its extension and compare that with a list. Scripts
 * go out through wrapScript(), and unwrapScriptAnswer() turns the page's reply into an error code
 * and JSON text, the form decodeScriptResult() takes. The free functions keep no state;
 * ReloadThrottle and DuplicateFilter remember their last call and get the time from the caller.
 */
#include "KyBrowserRules.h"

#include "KyMessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

namespace KyBrowserRules {

namespace {

QString extensionOf(const QString& target)
{
    // The last dot of the last path segment, before any query or fragment of an address.
    QString path = target;
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    // An absolute path is not cut, because "?" and "#" are legal in Linux file names:
    // "/w/a#1.html" gives "html". The address "page.php?v=1.2" is cut to "page.php" and gives
    // "php" rather than "2".
    if (cut >= 0 && !QFileInfo(target).isAbsolute()) path.truncate(cut);
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot in a folder name does not count: "/a.b/readme" has its dot at 2 and its slash at 4, so
    // the result is empty. With neither, both are -1 and the result is empty too.
    return dot > slash ? path.mid(dot + 1) : QString();
}

bool isLocalPath(const QString& target)
{
    // A relative path such as "docs/a.html" fails both tests and is treated as an address by
    // canPreviewTarget().
    return target.startsWith(u'/') || target.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

QString localPathOf(const QString& target)
{
    return target.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ? QUrl(target).toLocalFile() : target;
}

}  // namespace

bool extensionListed(const QString& list, const QString& extension)
{
    // Without this, an empty entry in a list such as "htm,,html" would match a file that has no
    // extension.
    if (extension.isEmpty()) return false;
    for (const QString& entry : list.split(u','))
        if (entry.trimmed().compare(extension, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool canPreviewDocument(const QString& list, const QString& extension, bool localFile)
{
    return extensionListed(list, extension) || !localFile;
}

bool canPreviewTarget(const QString& list, const QString& target)
{
    if (target.isEmpty()) return false;
    if (isLocalPath(target)) {
        const QString path = localPathOf(target);
        if (extensionListed(list, extensionOf(path))) return true;
        return QFileInfo(path).isDir();
    }
    return true;
}

std::optional<QString> decodeScriptResult(int errorCode, const QString& resultJson, bool percentEncoded)
{
    if (errorCode != 0) return std::nullopt;
    // A bare value is wrapped in an array so that strings and numbers parse as JSON too.
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + resultJson.toUtf8() + QByteArray("]"), &error);
    // The size test rejects what only parses thanks to the added brackets: an empty answer becomes
    // an array of 0 values, and "1,2" an array of 2.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    const QJsonValue value = document.array().at(0);
    if (value.isNull() || value.isUndefined()) return std::nullopt;
    QString text = value.isString() ? value.toString() : resultJson;
    // Runs after the JSON escapes are gone; the bytes are then read as UTF-8, so "%C3%A9" becomes
    // one "é".
    if (percentEncoded) text = QUrl::fromPercentEncoding(text.toUtf8());
    return text;
}

QString wrapScript(const QString& script)
{
    // The script is handed over as a JSON string and evaluated, so that its last statement's value
    // is the answer whatever the script's form.
    const QString literal =
        QString::fromUtf8(QJsonDocument(QJsonArray{script}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    // The form (0,eval) evaluates in the global scope, so the script cannot touch the wrapper's
    // variables. An undefined value is turned into null because JSON.stringify would drop the key.
    // Stringifying sits inside the try, so a value that cannot be written as JSON is reported as
    // an error too.
    return QStringLiteral("(function(){try{var v=(0,eval)(%1);return JSON.stringify({ok:true,value:v===undefined?null:v});}"
                          "catch(e){return JSON.stringify({ok:false,error:String(e)});}})()")
        .arg(literal);
}

std::pair<int, QString> unwrapScriptAnswer(const QString& answer)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {1, QStringLiteral("the page gave no answer")};
    const QJsonObject object = document.object();
    // A missing or non-boolean "ok" reads as false and so counts as a failure.
    if (!object.value(QLatin1String("ok")).toBool()) return {1, object.value(QLatin1String("error")).toString()};
    const QJsonValue value = object.value(QLatin1String("value"));
    return {0, QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)};
}

bool locationShowsTarget(const QUrl& location, const QString& target)
{
    if (!location.isLocalFile() || target.isEmpty()) return false;
    // Linux file names differ by case, so the comparison keeps it.
    return QDir::cleanPath(location.toLocalFile()) == QDir::cleanPath(localPathOf(target));
}

QString addressText(const QString& target)
{
    if (!target.startsWith(u'/')) return target;
    const QUrl url = QUrl::fromLocalFile(target);
    return url.isValid() ? url.toString() : target;
}

QUrl targetUrl(const QString& target)
{
    // fromLocalFile() keeps "#" and "?" as part of the file name; parsed as an address, the path
    // would end there.
    if (target.startsWith(u'/')) return QUrl::fromLocalFile(target);
    return QUrl::fromUserInput(target);
}

bool pageMayLoad(const QUrl& pageUrl, const QUrl& requestUrl)
{
    if (!requestUrl.isLocalFile() || !pageUrl.isLocalFile()) return true;
    // The folder is the one the page's own path names; if the page file is itself a link, its
    // target's folder is not used.
    const QString folder = QFileInfo(QFileInfo(pageUrl.toLocalFile()).absolutePath()).canonicalFilePath();
    const QString file = QFileInfo(requestUrl.toLocalFile()).canonicalFilePath();
    // A file that does not exist (or a folder that does not) has nothing to give.
    if (folder.isEmpty() || file.isEmpty()) return false;
    // The closing slash keeps siblings out: "/w/site" must not admit "/w/site2/a.css". The root
    // folder already ends with one.
    return file.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

QString panelCaption(const QString& title)
{
    if (title.isEmpty()) return QStringLiteral("Web Browser Window");
    // A dock's title takes no mnemonic: an "&" shows as itself.
    return title + QStringLiteral(" - Quillmark Orvane");
}

QString panelCaption(const QString& title, const QUrl& page)
{
    bool addressOnly = false;
    if (!page.isEmpty()) {
        const QString withoutScheme = page.toString(QUrl::RemoveScheme);
        for (const QString& form : {page.toString(), page.toDisplayString(), withoutScheme,
                                    withoutScheme.startsWith(QStringLiteral("//")) ? withoutScheme.mid(2) : withoutScheme,
                                    page.isLocalFile() ? page.toLocalFile() : QString(), page.fileName()})
            addressOnly = addressOnly || (!form.isEmpty() && title == form);
    }
    return panelCaption(addressOnly ? QString() : title);
}

bool ReloadThrottle::start(int64_t nowMs)
{
    // A refused call leaves the recorded time alone, so steady requests still get through: calls
    // at 0, 400, 900 and 1000 give true, false, false, true.
    if (valid && nowMs - last < MinimumGapMs) return false;
    valid = true;
    last = nowMs;
    return true;
}

bool DuplicateFilter::isRepeat(const QString& answer, int64_t nowMs)
{
    const bool repeat = answer == previous && nowMs - previousMs < WindowMs;
    // Recorded for repeats as well, so the window slides: the same answer at 0, 400 and 800 is a
    // repeat both times after the first, although 800 is beyond 500.
    previous = answer;
    previousMs = nowMs;
    return repeat;
}

KyWebView::NewWindow newWindowChoice(int answer)
{
    switch (answer) {
    case IDYES: return KyWebView::NewWindow::Here;
    case IDNO: return KyWebView::NewWindow::Popup;
    case IDCANCEL: return KyWebView::NewWindow::Cancel;
    default: return KyWebView::NewWindow::Untouched;
    }
}

}  // namespace KyBrowserRules
