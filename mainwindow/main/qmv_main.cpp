// qmv: the editor. The arguments are joined into the one command line of the command language
// (each quoted as KyCommandWord quotes it), so that every argument reaches the editor as one word.
#include "InserterClass.h"
#include "DashXStuff.h"
#include "KyFileFeature.h"
#include "KyLinksFeature.h"
#include "KyCommandWord.h"
#include "KyConsole.h"
#include "KyPath.h"
#include "KySettingsStore.h"
#include "KyStopSignals.h"
#include "KyWide.h"

#include "BatchWizClass.h"
#include "KyBatchWizardOpener.h"
#include "KyFirstPaintProbe.h"
#include "KyWebEngineView.h"
#include "QMVEditorLinks.h"
#include "QMVStartup.h"
#include "QMVWinMain.h"
#include "TBatchWizardForm.h"
#include "TQMVQEForm.h"
#include "TQXEEditorMessageWindow.h"
#include "fileinfoextraclass.h"
#include "prgclass.h"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    // Asked for help, the editor prints its usage and starts nothing.
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::string_view(argv[i]) == "--help") {
            KyConsole::writeStandardOutput(QMVEditorUsage());
            return KyConsole::flushStandardOutput() == 0 ? 0 : 1;
        }
    std::u16string arguments;
    for (int i = 1; i < argc; ++i)
        // As bytes: a file name that is not UTF-8 reaches the editor (or a running one) unchanged.
        KyCommandWord::append(arguments, KyPath::fromBytes(argv[i] ? argv[i] : ""));
    std::u16string processCommandLine = KyCommandWord::quote(KyWide::fromUtf8(argc > 0 && argv[0] ? argv[0] : "qmv"));
    if (!arguments.empty()) processCommandLine += u" " + arguments;

    InserterClass::install();
    // The integrated browser on Qt WebEngine (set up before the application exists).
    KyWebEngineView::install();
    // Documents open from the web through the HTTP client.
    KyFileFeature::webFetcher = [](fileinfoextraclass* origin) { return origin->openFromWeb(); };
    // The Links tab checks a new result's links by itself when the interface option asks for it.
    KyLinksFeature::automaticChecksAllowed = true;
    KySetBatchWizardMaker(&TBatchWizardForm::showBatchWizard);
    // Before wWinMain makes the program object, which makes its Batch Wizard options through these.
    BatchWizClass::install();
    TQXEEditorMessageWindow::installEditorLinks();
    QMVGetEditorLinks().deleteAssociations = [](QWidget* window, bool showResult) {
        DashXStuff::deleteAssociationsFromRegistry(window, showResult);
    };
    // The first run stores hundreds of defaults while reading: in one commit, not one per value.
    QMVGetEditorLinks().readRegistryInfo = [] {
        if (!prg) return false;
        std::optional<KySettingsStore::Batch> batch;
        try {
            if (prg->settingsStore) batch.emplace(*prg->settingsStore);
        } catch (const KySettingsError&) {
            // A damaged store: the reading reports it and goes on with the defaults.
        }
        return prg->readRegistryInfo();
    };
    const int exitCode = wWinMain(arguments, processCommandLine, [] {
        KyFirstPaintProbe::installIfAsked();
        TQMVQEForm::deferResultsSheets = true;
        TQMVQEForm::quitWithWindow = true;
        auto* form = new TQMVQEForm();
        // SIGTERM, SIGINT and SIGHUP end the editor as closing its window does (preview copies removed).
        static std::atomic<bool> stopRequested{false};
        form->quitOnStopSignals(KyStopSignals::installNotifying(&stopRequested));
        return form;
    });
    // Ended by a stop signal: the status a shell reports for it.
    if (const int signal = KyStopSignals::received(); signal > 0) return 128 + signal;
    // Exit statuses are 8 bits; the editor's codes all fit.
    return exitCode >= 0 && exitCode <= 255 ? exitCode : 255;
}
