// Removing the user's file associations of this program: only our desktop entries and our ids in
// the mimeapps.list files go; other programs' entries and other lines stay; a second run finds
// nothing left and reports that not all were removed.
#include "ProgramTestSupport.h"

#include "DashXStuff.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace coretest;

namespace {

// Opened in binary so the comparison sees the exact bytes, line ends included. A file that cannot
// be opened reads as an empty string, which none of the expected texts below equals.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A line whose ids are all ours goes together with its newline, while its section header stays
// even when nothing is left under it. In a mixed list the other ids keep their order and the
// closing semicolon. Comment lines stay, and so does quillmark.desktop, because an id must match
// ours in full.
TEST(DashXStuff, MimeAppsLinesLoseOnlyOurIds)
{
    struct Case {
        const char* text;
        const char* expected;
        bool changed;
    };
    const Case cases[] = {
        {"[Default Applications]\ntext/html=brightfold-quillmark-edit.desktop\n", "[Default Applications]\n", true},
        {"[Added Associations]\ntext/html=firefox.desktop;brightfold-quillmark-validate.desktop;other.desktop;\n",
         "[Added Associations]\ntext/html=firefox.desktop;other.desktop;\n", true},
        {"[Added Associations]\ntext/css=brightfold-quillmark-edit.desktop;brightfold-quillmark-validate.desktop;"
         "\ntext/plain=gedit.desktop;",
         "[Added Associations]\ntext/plain=gedit.desktop;", true},
        {"# brightfold-quillmark-edit.desktop\n[Default Applications]\ntext/html=quillmark.desktop\n",
         "# brightfold-quillmark-edit.desktop\n[Default Applications]\ntext/html=quillmark.desktop\n", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        // Starts false for each case, so a true can only come from this call and not from the case
        // before.
        bool changed = false;
        EXPECT_EQ(DashXStuff::removeEntriesFromMimeApps(c.text, changed), c.expected) << c.text;
        EXPECT_EQ(changed, c.changed) << c.text;
    }
}

TEST(DashXStuff, RemovesOurEntriesAndTheirListLinesAndNothingElse)
{
    ProgramSandbox sandbox;
    namespace fs = std::filesystem;
    const fs::path data = sandbox.sandbox.path("data");
    const fs::path config = sandbox.sandbox.path("config");
    // Must be set before the call under test, which is expected to find the first mimeapps.list
    // through it.
    sandbox.sandbox.env.set("XDG_CONFIG_HOME", config.string());
    fs::create_directories(data / "applications");
    fs::create_directories(config);
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete on disk before anything is deleted.
    for (const char* name : {"brightfold-quillmark-edit.desktop", "brightfold-quillmark-validate.desktop", "firefox.desktop"})
        std::ofstream(data / "applications" / name) << "[Desktop Entry]\n";
    // The two lists cover both outcomes: here the line survives with firefox.desktop, in the data
    // folder the whole line has to go.
    std::ofstream(config / "mimeapps.list")
        << "[Default Applications]\ntext/html=brightfold-quillmark-edit.desktop;firefox.desktop;\n";
    std::ofstream(data / "applications" / "mimeapps.list") << "[Added Associations]\ntext/css=brightfold-quillmark-validate.desktop;\n";

    EXPECT_TRUE(DashXStuff::deleteAssociationsFromRegistry(nullptr, true));
    EXPECT_FALSE(fs::exists(data / "applications" / "brightfold-quillmark-edit.desktop"));
    EXPECT_FALSE(fs::exists(data / "applications" / "brightfold-quillmark-validate.desktop"));
    EXPECT_TRUE(fs::exists(data / "applications" / "firefox.desktop"));
    EXPECT_EQ(readAll(config / "mimeapps.list"), "[Default Applications]\ntext/html=firefox.desktop;\n");
    EXPECT_EQ(readAll(data / "applications" / "mimeapps.list"), "[Added Associations]\n");
    // Fatal on purpose, since back() on an empty vector is undefined.
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes.back().mainInstruction), "Success!");

    EXPECT_FALSE(DashXStuff::deleteAssociationsFromRegistry(nullptr, true)) << "nothing of ours is left";
    EXPECT_EQ(u8(sandbox.boxes.boxes.back().mainInstruction), "Not all associations removed.");
    // With false as the second argument the result is still returned but no box is added, so the
    // count stays at the two boxes of the earlier calls.
    EXPECT_FALSE(DashXStuff::deleteAssociationsFromRegistry(nullptr, false));
    EXPECT_EQ(sandbox.boxes.boxes.size(), 2u) << "the -x command reports nothing";
}

}  // namespace
