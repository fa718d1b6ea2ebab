// readRegistryInfo plus writeToRegistry on a filled store against the same number of bare settings
// store reads and writes: one readValue and one writeValue of every value of the editor's keys.
// Both run alternately in one sandbox, so that both see the same machine load; the counters give
// each one's median, the ratio of the medians (goal: at most 1.5) and the number of values.
#include "../editor/ProgramTestSupport.h"
#include "InserterClass.h"
#include "KySettingsStore.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"
#include "toolsclass.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

const std::u16string Product = u"Software\\Brightfold\\Quillmark v4";

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Every value the two operations read or write: the product key's three, the run counter, and all
// values of the editor's setting keys (the file-dialog filter list beside the two filters left out).
std::vector<std::pair<std::u16string, std::u16string>> editorValues(KySettingsStore& store)
{
    std::vector<std::pair<std::u16string, std::u16string>> out;
    for (const char16_t* name : {u"InstallDirV220-x64", u"FirstTimeAfterInstallEditorV220", u"AppStyle"})
        out.emplace_back(Product, name);
    out.emplace_back(Product + u"\\Editor", u"ProgramRuns");
    for (const char16_t* key : {u"\\Editor\\Interface", u"\\Editor\\Options", u"\\Editor\\Tools"}) {
        std::vector<std::u16string> names;
        store.valueNames(HKEY_CURRENT_USER, Product + key, names);
        for (const std::u16string& name : names) out.emplace_back(Product + key, name);
    }
    for (const char16_t* name : {u"ShellListFileFilter", u"ShellListFileFilter2"})
        out.emplace_back(Product + u"\\Editor\\Shell\\FileFilters", name);
    return out;
}

void BM_EditorSettingsAgainstBareStore(benchmark::State& state)
{
    InserterClass::install();
    coretest::ProgramSandbox sandbox;
    prgclass& program = sandbox.make();
    // Fill the store: every value, the ones that are not created included.
    program.readRegistryInfo();
    program.interfaceRecord->selectedFolder.setString(u"/srv/www");
    program.configRecord->autoUpdateFolder.setString(u"/var/tmp/updates");
    program.toolSettings->lastToolFile.setString(u"/srv/www/index.html");
    program.writeToRegistry();

    std::shared_ptr<KySettingsStore> store = KySettingsStore::forUser();
    const auto values = editorValues(*store);
    std::vector<double> editor, bare;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        const bool ok = program.readRegistryInfo() && program.writeToRegistry();
        const double e = since(start);

        start = Clock::now();
        KySettingsValue value;
        for (const auto& [key, name] : values) {
            store->readValue(HKEY_CURRENT_USER, key, name, value);
            store->writeValue(HKEY_CURRENT_USER, key, name, value);
        }
        const double b = since(start);
        if (!ok) {
            state.SkipWithError("the settings could not be read or written");
            break;
        }
        state.SetIterationTime(e);
        editor.push_back(e);
        bare.push_back(b);
    }
    if (editor.empty()) return;
    state.counters["values"] = static_cast<double>(values.size());
    state.counters["editor_ms"] = 1000 * median(editor);
    state.counters["bare_store_ms"] = 1000 * median(bare);
    state.counters["ratio"] = median(editor) / median(bare);
    volatileclass::setInserterHooks({});
}
BENCHMARK(BM_EditorSettingsAgainstBareStore)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
