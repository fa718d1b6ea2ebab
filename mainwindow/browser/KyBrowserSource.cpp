// Reading the live page source (the DOM) back into the "WB Source" document after each completed
// navigation, and selecting that document.
#include "KyBrowserFeature.h"
#include "KyStatusBar.h"

#include "KyMainWindowStatus.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "KyBrowserSettings.h"

#include "KyBrowserPanel.h"
#include "KyFileFeature.h"
#include "KyValidateFeature.h"
#include "KyEditDocument.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

// getFileInfoClassPtr: find the browser-source document or open one; only find it.
constexpr unsigned int SourceFindOrOpen = 0x1;
constexpr unsigned int SourceFindOnly = 0x3;

}  // namespace

// Results: 4 without settings or while shutting down, 3 when the panel is not shown, 1 when the
// navigation is not done and no wait was asked for, -3 when the view has no address, and 0
// otherwise. The first two tests come before the throw, so a missing view is an error only while
// the panel could be in use.
int KyBrowserFeature::WBDocumentComplete(unsigned int flags)
{
    if (!settings() || context.frame.shuttingDown()) return 4;
    if (!view) throw std::runtime_error("TQMVQEForm::WBDocumentComplete(): WB is nullptr");
    if (!isShown()) return 3;
    wbDocumentCompleteFlags = flags;
    if (!(flags & DocCompleteNavigated)) {
        if (!(flags & DocCompleteWait)) return 1;
        waitForBrowser(2000);
        // The view is tested again after the wait, since it may be gone by then and is used below.
        if (!view) return 0;
    }
    const QString url = view->location().toString();
    if (url.isEmpty()) return -3;
    // Stored before the source is requested: the script's answer comes through a callback, and
    // WBDocumentComplete2() takes the document's base address from here.
    wbLocationURL = url;
    WBSetOpenComboText(url);
    // A preview shows a document of the editor: its source is that document already.
    if (!isPreviewMode()) WBUpdateWBSourceTab();
    return 0;
}

// Picks the script and passes it to the view; the answer goes through EdgeBrowser1ExecuteScript()
// to WBDocumentComplete2(). A script file that is set but does not exist falls back to the
// default, while one that cannot be read or is empty ends the update and leaves the source
// document unchanged.
void KyBrowserFeature::WBUpdateWBSourceTab()
{
    if (!view) return;
    QString script = QString::fromLatin1(KyBrowserRules::DefaultSourceScript);
    bool isDefault = true;
    const QString file = QString::fromStdU16String(KyBrowserSettings::sourceScriptFile());
    if (!file.isEmpty()) {
        if (QFileInfo::exists(file)) {
            QFile in(file);
            if (!in.open(QIODevice::ReadOnly)) {
                status(QStringLiteral("Error reading browser script file: ") + file, KyStatusBar::Red | KyStatusBar::Beep);
                return;
            }
            script = QString::fromUtf8(in.readAll());
            if (script.isEmpty()) return;
            isDefault = false;
        } else {
            status(QStringLiteral("\"%1\" does not exist; using default script to get browser source instead.").arg(file),
                   KyStatusBar::Red | KyStatusBar::Beep);
        }
    }
    lastScriptWasDefault = isDefault;
    view->executeScript(script, [this, isDefault](int errorCode, const QString& resultJson) {
        // Set again from the captured value, because another run with a different script may have
        // changed the member in the meantime. It decides whether this answer is percent-decoded.
        lastScriptWasDefault = isDefault;
        EdgeBrowser1ExecuteScript(errorCode, resultJson);
    });
}

void KyBrowserFeature::EdgeBrowser1ExecuteScript(int errorCode, const QString& resultJson)
{
    // A failed script leaves the source document as it is (an error text is no page source).
    if (errorCode != 0) return;
    // Compares the raw answer before decoding. Failed scripts have already returned, so they never
    // displace the remembered answer.
    if (duplicateAnswers.isRepeat(resultJson, clock())) return;
    const std::optional<QString> source = KyBrowserRules::decodeScriptResult(errorCode, resultJson, lastScriptWasDefault);
    if (!source) return;
    WBDocumentComplete2(source->toStdString());
}

// Returns -1 without the file feature, -2 when no source document can be had, and 0 otherwise; a
// failed load is reported in the status bar and does not change the result.
int KyBrowserFeature::WBDocumentComplete2(const std::string& source)
{
    KyFileFeature* files = context.features.file;
    if (!files) return -1;
    auto missing = [this] {
        context.frame.displayMessage(u"WBDocumentComplete2(): fileinfo is nullptr", u"Quillmark: Error",
                                     KyMainWindowStatus::MessageError, u"fileinfo is nullptr", nullptr);
        return -2;
    };
    fileinfoclass* document = files->getFileInfoClassPtr(SourceFindOrOpen);
    if (!document) return missing();
    if (document->editDoc && document->editDoc->isModified()) {
        // The user's edits stay in an ordinary document; a fresh one takes the page.
        document->set_basehref(u"", false);
        document->localFile = false;
        // Has to come before the second lookup, which would otherwise find this same document
        // again and load the page over the user's edits.
        document->setWBSource(false);
        document->editDoc->setModified(true);
        document->update();
        document = files->getFileInfoClassPtr(SourceFindOrOpen);
        if (!document) return missing();
    }
    fileinfoclass::LoadArgsClass args;
    // Only a pointer to the caller's string, which stays valid for the load() below.
    args.stream = &source;
    if (document->load(args) < 0) {
        QString text = QStringLiteral("Error loading browser source.");
        if (document->loadError.getLength())
            text += QStringLiteral(" More: %1.").arg(QString::fromStdU16String(document->loadError.c_str()));
        status(text, KyStatusBar::Red);
    }
    const std::u16string base = wbLocationURL.toStdU16String();
    document->set_basehref(base.c_str(), false);
    files->setFileSaved(document);
    fileinfoclass::updateOpenDocuments(document, fileinfoclass::OpenRowsRefresh | fileinfoclass::OpenRowsSort);
    context.frame.updateCaption();
    interfaceclass* s = settings();
    // True only with automatic validation on and preview mode off: with both set, the masked value
    // holds two bits and differs from the one compared.
    if (s
        && (s->flags2 & (interfaceclass::Flags2PreviewMode | interfaceclass::Flags2AutoValidate))
               == interfaceclass::Flags2AutoValidate) {
        // The source tab is selected first because ValidateIt() is given no document, only the
        // request for the active one.
        WBViewSourceAux(SourceIfNotCurrent | SourceNoActivate);
        if (context.features.validate)
            context.features.validate->ValidateIt(nullptr, nullptr, -1,
                                                  KyValidateFeature::ValidateActive | KyValidateFeature::ValidateJumpFlag);
    }
    return 0;
}

void KyBrowserFeature::WBViewSourceAux(unsigned int flags)
{
    KyFileFeature* files = context.features.file;
    if (!files) return;
    fileinfoclass* current = context.tabs.getActiveFileInfoClassPtr();
    // With SourceIfNotCurrent, a browser-source document that is already active is left alone,
    // without a lookup or a new selection.
    if ((flags & SourceIfNotCurrent) && current && (current->state & fileinfoclass::FIS_BROWSER_SOURCE)) return;
    fileinfoclass* source = files->getFileInfoClassPtr((flags & SourceExistingOnly) ? SourceFindOnly : SourceFindOrOpen);
    if (!source) return;
    // Of the caller's flags only this bit is passed on, so it must mean the same to selectTab();
    // the others steer this method alone.
    unsigned int selectFlags = flags & SourceNoActivate;
    // The hiding setting applies only to calls limited to an existing document; a call that may
    // open one selects the tab without the hide flags.
    if ((flags & SourceExistingOnly) && settings() && (settings()->flags4 & interfaceclass::Flags4HideSourceTab))
        selectFlags |= KyFormTabs::SelectHide | KyFormTabs::SelectWhileNested;
    context.tabs.selectTab(nullptr, source, selectFlags, nullptr);
}
