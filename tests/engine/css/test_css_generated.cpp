// The fixed sample of generated sheets (scripts/bench-css --write-sample): every property's valid
// value and its faults, every selector and at-rule form whole and broken, in .css files, style
// elements and style attributes, judged through the engine library as the CSS standards say.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

class CssGenerated : public ValidatorTest {
protected:
    TempDir dir;
};

struct Sheet {
    std::string id, ext;
    int64_t line;  // of the fault, from 1; 0 for a valid sheet
    std::string text;
};

std::vector<Sheet> readSheets(const std::string& path)
{
    std::vector<Sheet> sheets;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("=== ", 0) == 0) {
            std::istringstream head(line.substr(4));
            Sheet s;
            head >> s.id >> s.ext >> s.line;
            sheets.push_back(s);
        } else if (!sheets.empty()) {
            sheets.back().text += line + "\n";
        }
    }
    return sheets;
}

// The sheets known-misses.txt lists. The figure is the list's size: a line added without it fails,
// so that a new miss shows as a change of this file; mending one lowers it.
constexpr size_t KnownSheetMisses = 4;

}  // namespace

TEST_F(CssGenerated, GeneratedSheetsAreJudgedAsTheCssStandardsSay)
{
    const std::vector<Sheet> sheets = readSheets(fixture("css-generated/sheets.txt"));
    ASSERT_GE(sheets.size(), 1000u);
    std::map<std::string, std::string> known;
    std::istringstream list(readFile(fixture("css-generated/known-misses.txt")));
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line[0] != '#')
            known[line.substr(0, line.find('\t'))] = line;
    EXPECT_EQ(known.size(), KnownSheetMisses)
        << "known-misses.txt only shrinks: mend a new miss, and lower KnownSheetMisses as lines go";
    std::set<std::string> ids;
    int n = 0;
    for (const Sheet& s : sheets) {
        ids.insert(s.id);
        const int64_t results = validateFile(configuration, dir.write("s" + std::to_string(n++) + "." + s.ext, s.text),
                                             QXEModeErrorsOnly);
        ASSERT_GT(results, 0) << s.id;
        std::ostringstream errors;
        bool near = false;
        // The miss as scripts/bench-css --write-sample words it: the engine's error nearest the fault (the
        // first of those as near), or on a valid one its first error.
        std::string miss;
        int64_t nearest = -1;
        for (const Msg& m : readMessages(results))
            if (m.type == QXETypeError) {
                const std::string text = KyWide::toUtf8(m.text);
                const int64_t distance = std::llabs(m.line - s.line);
                if (nearest < 0 || (s.line && distance < nearest)) {
                    nearest = distance;
                    miss = s.line ? " (nearest: line " + std::to_string(m.line) + ": \"" + text + "\")"
                                 : "false error: \"" + text + "\"";
                }
                errors << "\n  " << m;
                near = near || std::llabs(m.line - s.line) <= 1;
            }
        QXEFreeHandle(results, QXEFreeOne);
        if (s.line)
            miss = "no error within a line of the fault" + miss;
        const bool right = s.line ? near : errors.str().empty();
        // A listed miss says what the engine does, so that a line written by hand must be a real one.
        if (!right && known.count(s.id)) {
            EXPECT_EQ(known[s.id], s.id + "\t" + miss) << "its line in known-misses.txt";
        }
        if (!right && !known.count(s.id))
            ADD_FAILURE() << s.id << ": "
                          << (s.line ? "no error within a line of line " + std::to_string(s.line) : "errors on a valid sheet")
                          << errors.str();
        if (right && known.count(s.id))
            ADD_FAILURE() << s.id << " is judged right now: remove its line from known-misses.txt";
    }
    for (const auto& [id, line] : known)
        EXPECT_TRUE(ids.count(id)) << "a known miss of no sheet: " << line;
}
