// The entry points of the engine: configurations, their files and their dialogs.
#include "QxeEngine.h"

#include "QxeEntryHelpers.h"

#include "QxeDialogs.h"
#include "QxeFiles.h"
#include "QxeHelp.h"
#include "QxeImpl.h"
#include "QxeHelpTables.h"
#include "QxeLinkCheck.h"
#include "QxePathMapping.h"
#include "QxeProfiles.h"
#include "QxeText.h"

#include <tidy/tidy.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <set>

namespace qxe {

// ---------------------------------------------------------------------------------------------
// Configurations

namespace {

constexpr const char* ConfigurationFiles = "Validator configurations (*.qxecfg);;All files (*)";
constexpr const char* TidyProfileFiles = "HTML Tidy configurations (*.cfg *.tidyrc *.txt);;All files (*)";

// One operation on a configuration, under its lock.
struct ConfigOperation {
    QXEOwner owner;
    Config& c;
    std::unique_lock<std::mutex>& lock;
    std::u16string name;

    // A file dialog runs without the configuration's lock: the editor's timers call the engine meanwhile.
    std::string chooseUnlocked(bool save, const char* title, const char* filter, const std::string& start)
    {
        lock.unlock();
        std::string chosen = chooseFile(owner, save, title, filter, start);
        lock.lock();
        return chosen;
    }

    std::string configPath()
    {
        std::u16string path = c.s.text(QXEConfigTextFile);
        if (path.empty()) {
            path = pathFromBytes(defaultConfigFile(name));
            c.s.texts[QXEConfigTextFile] = path;
        }
        return pathBytes(path);
    }

    // The loaded values, keeping the texts that say which configuration this is.
    void take(Settings loaded, std::initializer_list<int32_t> keep)
    {
        for (int32_t k : keep)
            if (c.s.texts.count(k))
                loaded.texts[k] = c.s.texts[k];
        c.s = std::move(loaded);
        c.modified = false;
        c.loaded = true;
    }

    int32_t loadChosen()
    {
        const std::string chosen = chooseUnlocked(false, "Load Configuration", ConfigurationFiles, configPath());
        if (chosen.empty())
            return 0;
        Settings loaded = defaultSettings();
        std::u16string error;
        if (!readSettings(chosen, loaded, error)) {
            lock.unlock();
            tellUser(owner, "Quillmark: Configuration Not Loaded", toUtf8(error));
            return QXEFailRun;
        }
        // The user's own file is upgraded in memory and written only when they save it.
        (void)upgradeStoredSettings(loaded);
        loaded.texts[QXEConfigTextFile] = pathFromBytes(chosen);
        take(std::move(loaded), {QXEConfigTextName, QXEConfigTextOptionsFile});
        return 1;
    }

    int32_t load()
    {
        std::string path;
        const bool optionsFile = c.kind == QXEKindBatchWizardConfiguration && !c.s.text(QXEConfigTextOptionsFile).empty();
        if (optionsFile) {
            path = pathBytes(c.s.text(QXEConfigTextOptionsFile));
        } else {
            const bool named = !c.s.text(QXEConfigTextFile).empty();
            path = configPath();
            if (!named && (!fileExists(path) || !settingsFileUsable(path))) {
                // First use: the default configuration is written out so that it can be edited.
                // Where it cannot be (a folder the user cannot write), the defaults serve from
                // memory all the same.
                Settings fresh = defaultSettings();
                fresh.texts[QXEConfigTextFile] = c.s.text(QXEConfigTextFile);
                fresh.texts[QXEConfigTextName] = name;
                c.s = fresh;
                c.modified = false;
                c.loaded = true;
                (void)writeSettings(path, c.s, SettingsPart::Configuration);
                return 0;
            }
        }
        Settings loaded = defaultSettings();
        std::u16string error;
        if (!readSettings(path, loaded, error))
            return QXEFailRun;
        const bool upgraded = upgradeStoredSettings(loaded);
        take(std::move(loaded), {QXEConfigTextFile, QXEConfigTextName, QXEConfigTextOptionsFile});
        // The upgrade is recorded at once, so that it runs once: a choice made after it stays.
        if (upgraded && !optionsFile)
            (void)writeSettings(path, c.s, SettingsPart::Configuration);
        return 0;
    }

    // The configuration under a name the user chooses, which it keeps from then on.
    int32_t saveAs()
    {
        const std::string chosen = chooseUnlocked(true, "Save Configuration As", ConfigurationFiles, configPath());
        if (chosen.empty())
            return 0;
        if (!writeSettings(chosen, c.s, SettingsPart::Configuration))
            return QXEFailRun;
        c.s.texts[QXEConfigTextFile] = pathFromBytes(chosen);
        c.modified = false;
        return 1;
    }

    // The current Tidy profile, as libtidy's configuration file, for another program.
    int32_t exportTidyProfile()
    {
        const std::string profile = tidyProfilesFileFor(c.s.text(QXEConfigTextTidyProfile));
        std::string bytes;
        if (profile.empty() || !readFileBytes(profile, bytes))
            return QXEFailRun;
        const std::string chosen = chooseUnlocked(true, "Export Tidy Profile", TidyProfileFiles,
                                                  profile.substr(profile.rfind('/') + 1));
        if (chosen.empty())
            return 0;
        return writeFileReplacing(chosen, bytes) ? 1 : QXEFailRun;
    }

    // A libtidy configuration file becomes a profile of that name, once libtidy takes it.
    int32_t importTidyProfile()
    {
        const std::string chosen = chooseUnlocked(false, "Import Tidy Profile", TidyProfileFiles, "");
        if (chosen.empty())
            return 0;
        lock.unlock();
        return qxe::importTidyProfile(chosen) ? 1 : QXEFailRun;
    }
};

}  // namespace

int32_t impl_QXEHTMLConfiguration(QXEOwner owner, int64_t configuration, int32_t operation)
{
    auto c = handles().config(configuration);
    if (!c)
        return QXEFailBadHandle;
    std::unique_lock<std::mutex> lock(c->m);
    ConfigOperation op{owner, *c, lock, c->s.text(QXEConfigTextName)};
    switch (operation) {
    case QXEConfigOpLoadChosen:
        if (engineDialogs(false))
            return op.loadChosen();
        return op.load();  // nobody to ask: the configuration's own file again
    case QXEConfigOpLoad:
        return op.load();
    case QXEConfigOpSave:
        if (!writeSettings(op.configPath(), c->s, SettingsPart::Configuration))
            return QXEFailRun;
        c->modified = false;
        return 0;
    case QXEConfigOpExitCheck:
        // No one to ask: unsaved changes are saved, and the exit goes on.
        if (c->modified && writeSettings(op.configPath(), c->s, SettingsPart::Configuration))
            c->modified = false;
        return QXEExitAllowed;
    case QXEConfigOpReloadTidyProfiles:
        reloadTidyProfiles();
        return 0;
    case QXEConfigOpSaveAs:
        return op.saveAs();
    case QXEConfigOpExport:
        return op.exportTidyProfile();
    case QXEConfigOpImport:
        return op.importTidyProfile();
    default:
        return QXEFailBadId;
    }
}

int32_t impl_QXEReadFromRegistry(int64_t configuration, int32_t)
{
    auto c = handles().config(configuration);
    if (!c)
        return QXEFailBadHandle;
    std::lock_guard<std::mutex> lock(c->m);
    const std::string path = registryFile(c->s.text(QXEConfigTextName));
    if (!fileExists(path) || !settingsFileUsable(path))
        return 0;
    Settings stored;
    std::u16string error;
    if (!readSettings(path, stored, error))
        return QXEFailRun;
    if (stored.texts.count(QXEConfigTextFile))
        c->s.texts[QXEConfigTextFile] = stored.texts[QXEConfigTextFile];
    return 0;
}

int32_t impl_QXEWriteToRegistry(QXEOwner, int64_t configuration, int32_t)
{
    auto c = handles().config(configuration);
    if (!c)
        return QXEFailBadHandle;
    std::lock_guard<std::mutex> lock(c->m);
    return writeSettings(registryFile(c->s.text(QXEConfigTextName)), c->s, SettingsPart::Registry) ? 0 : QXEFailRun;
}

namespace {

// The configuration handle's file loaded, when it never was (qmvcmd opens the dialogs first).
void loadOnce(QXEOwner owner, int64_t configuration)
{
    bool loaded = true;
    if (auto c = handles().config(configuration)) {
        std::lock_guard<std::mutex> lock(c->m);
        loaded = c->loaded;
    }
    if (!loaded)
        (void)impl_QXEHTMLConfiguration(owner, configuration, QXEConfigOpLoad);
}

// The lines of the settings that the options dialog shows.
std::string optionLines(const Settings& s)
{
    std::string out;
    for (int32_t word : {QXEConfigWordExtended, QXEConfigWordAccessibility, QXEConfigWordCSS, QXEConfigWordTidyMessages,
                         QXEConfigWordNsgmls, QXEConfigWordPHP, QXEConfigWordJavaScriptLint, QXEConfigWordSEO,
                         QXEConfigWordJSLint, QXEConfigWordMobile, QXEConfigWordJSHint, QXEConfigWordSecurity,
                         QXEConfigWordNetwork, QXEConfigWordLogging})
        out += "flag." + std::to_string(word) + "=" + std::to_string(s.flag(word)) + "\n";
    for (int32_t id : {QXEConfigIntFastResponseMs, QXEConfigIntSlowResponseMs, QXEConfigIntLinkThreads,
                       QXEConfigIntMaxErrors})
        out += "int." + std::to_string(id) + "=" + std::to_string(s.integer(id, 0)) + "\n";
    for (int32_t id : {QXEConfigTextPathMappings, QXEConfigTextTimeFormat, QXEConfigTextDateFormat,
                       QXEConfigTextLinkHostConnections})
        out += "text." + std::to_string(id) + "=" + settingsEscape(s.text(id)) + "\n";
    return out;
}

struct Collected {
    std::string text;
    bool given = false;
};

void collect(void* context, const char* utf8)
{
    auto* c = static_cast<Collected*>(context);
    c->text = utf8 ? utf8 : "";
    c->given = true;
}

const char* checkConfiguration(void*, const char* utf8)
{
    thread_local std::string why;
    Settings parsed;
    std::u16string error;
    if (parseSettings(utf8 ? std::string_view(utf8) : std::string_view(), parsed, error, true))
        return nullptr;
    why = toUtf8(error);
    return why.c_str();
}

}  // namespace

std::string chooseFile(QXEOwner owner, bool save, const char* title, const char* filter, const std::string& start)
{
    const Dialogs* d = engineDialogs(false);
    if (!d)
        return {};
    Collected chosen;
    if (d->file(uint64_t(owner), save ? 1 : 0, title, filter, start.c_str(), collect, &chosen) != QxeDialogYes)
        return {};
    return chosen.text;
}

// The dialogs library and the loaded configuration a dialog of the engine works on; without either,
// `failure` holds the entry point's answer (no dialogs where they are switched off: 0).
namespace {
std::shared_ptr<Config> dialogConfiguration(QXEOwner owner, int64_t configuration, const Dialogs*& d, int32_t& failure)
{
    failure = QXEFailBadHandle;
    if (!handles().config(configuration))
        return nullptr;
    d = engineDialogs(true);
    if (!d) {
        failure = dialogsAreOff() ? 0 : QXEFailRun;
        return nullptr;
    }
    loadOnce(owner, configuration);
    return handles().config(configuration);
}
}  // namespace

int32_t impl_QXEOpenConfigurationEditor(QXEOwner owner, int64_t configuration, int32_t)
{
    const Dialogs* d = nullptr;
    int32_t failure = 0;
    auto c = dialogConfiguration(owner, configuration, d, failure);
    if (!c)
        return failure;
    std::string path, text;
    {
        std::lock_guard<std::mutex> lock(c->m);
        std::u16string file = c->s.text(QXEConfigTextFile);
        if (file.empty())
            file = pathFromBytes(defaultConfigFile(c->s.text(QXEConfigTextName)));
        path = pathBytes(file);
        if (!settingsFileUsable(path))
            return QXEFailRun;
        if (!readFileBytes(path, text))
            text = settingsText(c->s, SettingsPart::Configuration);
    }
    // The dialog runs without the configuration's lock: the editor's timers call the engine meanwhile.
    Collected edited;
    const int32_t answer = d->edit(uint64_t(owner), "Quillmark: Validator Engine Configuration", path.c_str(),
                                   text.c_str(), checkConfiguration, collect, &edited);
    if (answer != QxeDialogYes || !edited.given)
        return 0;
    if (!writeFileReplacing(path, edited.text, ReplacedFile::Settings))
        return QXEFailRun;
    {
        std::lock_guard<std::mutex> lock(c->m);
        c->s.texts[QXEConfigTextFile] = pathFromBytes(path);
    }
    return impl_QXEHTMLConfiguration(owner, configuration, QXEConfigOpLoad) < 0 ? QXEFailRun : 1;
}

int32_t impl_QXEOpenValidatorOptions(QXEOwner owner, int64_t configuration, int32_t flags)
{
    const Dialogs* d = nullptr;
    int32_t failure = 0;
    auto c = dialogConfiguration(owner, configuration, d, failure);
    if (!c)
        return failure;
    std::string values;
    {
        std::lock_guard<std::mutex> lock(c->m);
        values = optionLines(c->s);
    }
    Collected chosen;
    if (d->options(uint64_t(owner), flags, values.c_str(), collect, &chosen) != QxeDialogYes || !chosen.given)
        return 0;
    Settings changed;
    std::u16string error;
    if (!parseSettings("# Validator engine settings 1\n" + chosen.text, changed, error, true))
        return QXEFailRun;
    std::lock_guard<std::mutex> lock(c->m);
    for (const auto& [word, value] : changed.flags)
        c->s.flags[word] = value;
    for (const auto& [id, value] : changed.ints)
        c->s.ints[id] = value;
    // Of the texts, the dialog edits the path mappings, the date and time pictures and the
    // connections to the user's hosts (checked by the dialog, and again here).
    if (const auto mappings = changed.texts.find(QXEConfigTextPathMappings); mappings != changed.texts.end()) {
        c->s.texts[QXEConfigTextPathMappings] = mappings->second;
        notePathMappingSource(c, true);
    }
    for (int32_t id : {QXEConfigTextTimeFormat, QXEConfigTextDateFormat})
        if (const auto picture = changed.texts.find(id); picture != changed.texts.end() && !picture->second.empty())
            c->s.texts[id] = picture->second;
    std::u16string problem;
    if (const auto hosts = changed.texts.find(QXEConfigTextLinkHostConnections);
        hosts != changed.texts.end() && parseHostConnections(hosts->second, problem))
        c->s.texts[QXEConfigTextLinkHostConnections] = hosts->second;
    c->modified = true;
    // Saved at once, as the editor's own options are.
    std::u16string file = c->s.text(QXEConfigTextFile);
    if (file.empty())
        file = pathFromBytes(defaultConfigFile(c->s.text(QXEConfigTextName)));
    if (writeSettings(pathBytes(file), c->s, SettingsPart::Configuration))
        c->modified = false;
    return 1;
}

}  // namespace qxe
