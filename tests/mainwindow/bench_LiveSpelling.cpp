// Live spelling of a 1 MB page (markup, a few thousand distinct words, one word in fifty
// misspelt) against the hunspell program listing the misspelt words of the same page
// (`hunspell -l -H -d en_US`). The goal: live spelling takes at most 1.5 times the program.
//
// live_ms: from making the spell checker (its dictionary loads on the first word) until every line
// of an edit view showing the page is checked and marked, slices run back to back; hunspell_ms: the
// program's wall time, its start and dictionary load included. Counters also give the marks and the
// words the program listed. Skipped without the hunspell program or the en_US dictionary.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../editor/GuiTestSupport.h"
#include "KyWide.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyLiveSpelling.h"
#include "KySpellChecker.h"
#include "KySpellDictionary.h"

namespace {

constexpr size_t PageBytes = 1 << 20;

// Words of the dictionary itself (no affix flags), so the page reads as real text would.
std::vector<std::string> dictionaryWords(size_t count)
{
    std::ifstream dic("/usr/share/hunspell/en_US.dic");
    std::string line;
    std::getline(dic, line);   // the count
    std::vector<std::string> words;
    std::mt19937 pick(7);
    while (std::getline(dic, line)) {
        const std::string word = line.substr(0, line.find('/'));
        bool plain = word.size() >= 2;
        for (char c : word) plain = plain && c >= 'a' && c <= 'z';
        if (plain && pick() % 8 == 0) words.push_back(word);
    }
    std::shuffle(words.begin(), words.end(), pick);
    if (words.size() > count) words.resize(count);
    return words;
}

std::string makePage()
{
    const std::vector<std::string> words = dictionaryWords(4000);
    std::mt19937 pick(11);
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Words</title></head>\n<body>\n";
    while (page.size() < PageBytes) {
        page += "<p class=\"para\">";
        for (int w = 0; w < 14; ++w) {
            std::string word = words[pick() % words.size()];
            if (pick() % 50 == 0 && word.size() > 3) std::swap(word[1], word[2]);   // a misspelling
            if (w == 5) page += "<b>" + word + "</b>";
            else page += word;
            page += w == 13 ? ".</p>\n" : " ";
        }
    }
    return page + "</body>\n</html>\n";
}

struct Setup {
    std::unique_ptr<QApplication> app = coretest::makeBenchApplication();
    std::filesystem::path file = std::filesystem::temp_directory_path() / "qm-bench-live-spelling.html";
    std::string page = makePage();
    Setup() { std::ofstream(file, std::ios::binary) << page; }
    ~Setup() { std::filesystem::remove(file); }
};

double hunspellMilliseconds(const std::filesystem::path& file, int& listed)
{
    const std::string out = file.string() + ".out";
    const auto start = std::chrono::steady_clock::now();
    const std::string command = "hunspell -l -H -d en_US < '" + file.string() + "' > '" + out + "'";
    if (std::system(command.c_str()) != 0) return -1;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::ifstream list(out);
    std::string line;
    listed = 0;
    while (std::getline(list, line)) ++listed;
    std::filesystem::remove(out);
    return ms;
}

void LiveSpellingOfAPage(benchmark::State& state)
{
    if (std::system("hunspell -v > /dev/null 2>&1") != 0 || !KySpellDictionary::open(u"/usr/share/hunspell", u"en_US")) {
        state.SkipWithError("the hunspell program or the en_US dictionary is missing");
        return;
    }
    static Setup setup;
    KyEditDocument document;
    document.setUtf8(setup.page.data(), setup.page.size());
    KyEditView view;
    view.showDocument(&document);
    double liveMs = 0, hunspellMs = 0;
    size_t marks = 0;
    int listed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        KySpellChecker checker({u"/usr/share/hunspell"}, u"");
        checker.setOptions(KySpellChecker::DefaultOptions & ~KySpellChecker::OptionDualCaps);
        KyLiveSpelling live(checker);
        live.addControl(&view);
        live.finish();
        liveMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        marks = KyLiveSpelling::marks(&view).size();
        live.removeControl(&view);
        hunspellMs = hunspellMilliseconds(setup.file, listed);
        state.ResumeTiming();
    }
    state.counters["live_ms"] = liveMs;
    state.counters["hunspell_ms"] = hunspellMs;
    state.counters["ratio"] = hunspellMs > 0 ? liveMs / hunspellMs : 0;
    state.counters["marks"] = static_cast<double>(marks);
    state.counters["hunspell_listed"] = listed;
}

}  // namespace

BENCHMARK(LiveSpellingOfAPage)->Unit(benchmark::kMillisecond)->Iterations(3);
