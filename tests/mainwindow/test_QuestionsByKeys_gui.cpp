// The questions that can lose work, shown as the user meets them: the editor's own task dialog
// offscreen, answered with Return, Escape and access keys, and the file on disk and the editor's
// text looked at afterwards. "Save changes?" on Ctrl+W and on Close All, the confirmation of
// "Save N&one", "Reload document?" for a file changed by another program (with and without unsaved
// edits) and File > Reload of an edited document. Return never loses the user's text.
#include "../editor/TaskDialogKeys.h"
#include "DocumentTabsTestSupport.h"

#include "KyFakeServices.h"
#include "prgconfigclass.h"

#include <filesystem>

using namespace coretest;
namespace fs = std::filesystem;

namespace {

// Drives the questions through the shown window: a test opens a document, usually edits it, queues
// the answering keys in a TaskDialogKeys, sets off the question and then compares the box, the
// editor's text and the file on disk. The keys have to be queued before the trigger, because the
// box is already answered when the trigger returns. This marker goes in front of the document's
// text, so a file that begins with it was saved and a document that begins with it kept its edits.
// The cases of a table share one window, so each ends by closing its documents without a question.
constexpr const char* Typed = "<!-- typed -->";
constexpr int DocChangeAsk = 1;
// The tab click's check with Cancel: offers Reload All and No Prompts.
constexpr unsigned int CheckWithCancel =
    KyFileFeature::CheckOfferCancel | KyFileFeature::CheckGoOnWithOthers | KyFileFeature::CheckOfferNoPrompts;

class QuestionsByKeys : public mwtest::DocumentTabsTest {
protected:
    void SetUp() override
    {
        DocumentTabsTest::SetUp();
        ASSERT_TRUE(program->readRegistryInfo());
        makeShownForm();
        // The start-up stages have to be over before a test sends keys; the wait gives up after
        // ten seconds.
        ASSERT_TRUE(mwtest::runUntil([this] { return form->isStartupComplete(); }, 10000));
        // Set after the settings have been read, so that the test's choice is the one in force
        // when a check runs.
        program->configRecord->docChangeAction = DocChangeAsk;
    }
    std::string path(const std::string& name) const { return (sandbox.sandbox.root / "docs" / name).string(); }
    // Writes the file first and then opens it in a tab. The result is null when no tab of the
    // first pane holds the path, so callers assert on it before use.
    fileinfoclass* open(const std::string& name, const std::string& text)
    {
        writeDocument(name, text);
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path(name)).c_str()), 0) << name;
        return byName(name);
    }
    fileinfoclass* byName(const std::string& name) const
    {
        // Compares whole paths, not tab captions, and looks in the first pane only; a tab without
        // a document is passed over.
        for (int i = 0; i < tabs(1)->count(); ++i)
            if (fileinfoclass* document = documentAt(1, i))
                if (u8(document->path) == path(name)) return document;
        return nullptr;
    }
    // Edits the document directly, without key events: "<p>one</p>\n" becomes "<!-- typed
    // --><p>one</p>\n" while the file keeps the old text. A failing ASSERT here leaves only this
    // helper, and the calling test goes on.
    static void type(fileinfoclass* document)
    {
        document->editDoc->insertText(0, KyWide::fromUtf8(Typed));
        ASSERT_TRUE(document->editDoc->isModified());
    }
    static std::string text(const fileinfoclass* document) { return u8(document->editDoc->text()); }
    void pressInEditor(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        form->activateWindow();
        // The shortcut is sent to the editor widget as a key event, so the focus is put there
        // first, as it would be for a user at work.
        form->LMDEdit1->setFocus();
        QTest::keyClick(form->LMDEdit1, key, modifiers);
    }
    // Drops the edits of a case without a box; a question at this point would find no key waiting
    // for it.
    void closeEverythingUnasked() { form->closeAllFiles(KyFileFeature::CloseAllWithoutAsking | KyFileFeature::CloseAllNoRefill); }
    std::vector<std::string> captions(const KyMessageBoxContent& box) const
    {
        std::vector<std::string> out;
        for (const KyMessageBoxButton& button : box.buttons) out.push_back(u8(button.caption));
        return out;
    }
    static std::string defaultCaption(const KyMessageBoxContent& box)
    {
        // The box names its default button by id, so the caption is looked up. An id that fits no
        // button gives an empty string, which fails the comparison with the expected caption.
        for (const KyMessageBoxButton& button : box.buttons)
            if (button.id == box.defaultButton) return u8(button.caption);
        return "";
    }
    // A change by another program, seen by the next check.
    void changeOnDisk(const std::string& name, const std::string& text)
    {
        writeDocument(name, text);
        // One step past the interval, so the next check looks at the file again instead of
        // counting as too early.
        clock.advance(fileinfoclass::FileCheckInterval + 1);
    }

    // Time moves only when a test advances it, which lets the check interval pass without waiting.
    KyFakeClock clock;
};

using Key = TaskDialogKeys::Key;

// ---- "Save changes?" ----

TEST_F(QuestionsByKeys, SaveChangesOnCtrlWByReturnEscapeAndAccessKeys)
{
    const std::string original = "<p>one</p>\n";
    // The two flags are independent: Alt+N closes the tab and still leaves the file as it was.
    const struct {
        const char* what;
        Key key;
        bool closed;
        bool written;
    } cases[] = {
        {"Return saves", {Qt::Key_Return}, true, true},
        {"Escape cancels", {Qt::Key_Escape}, false, false},
        {"Alt+S saves", {Qt::Key_S, Qt::AltModifier}, true, true},
        {"Alt+N closes unsaved", {Qt::Key_N, Qt::AltModifier}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new recorder for each case, so shown holds the boxes of this case alone.
        TaskDialogKeys keys;
        fileinfoclass* document = open("one.html", original);
        ASSERT_NE(document, nullptr);
        type(document);
        keys.press(c.key.key, c.key.modifiers);
        pressInEditor(Qt::Key_W, Qt::ControlModifier);
        ASSERT_EQ(keys.shown.size(), 1u);
        const KyMessageBoxContent& box = keys.shown[0].box;
        EXPECT_EQ(u8(box.mainInstruction), "Save changes?");
        EXPECT_EQ(captions(box), (std::vector<std::string>{"&Save", "Do&n't Save", "Cancel"}));
        EXPECT_EQ(keys.keysLeftOpen, 0);
        // Looked up again by name, because a closed document's pointer must not be used any more;
        // below, the pointer is read only when the document stayed open.
        EXPECT_EQ(byName("one.html") == nullptr, c.closed);
        // After Return the file reads "<!-- typed --><p>one</p>\n"; after Escape or Alt+N it is
        // still "<p>one</p>\n".
        EXPECT_EQ(readFile(path("one.html")), (c.written ? std::string(Typed) : "") + original);
        if (!c.closed) {
            EXPECT_TRUE(document->editDoc->isModified());
            EXPECT_EQ(text(document), Typed + original);
        }
        closeEverythingUnasked();
    }
}

TEST_F(QuestionsByKeys, SaveChangesOnCloseAllOfSeveralDocuments)
{
    // The box count includes the confirmation of Save None, so that choice makes two boxes, while
    // Save All settles both documents in one. In "Don't Save, then Escape" b.html is already
    // closed when the question about a.html is cancelled, which leaves only a.html.
    const struct {
        const char* what;
        std::vector<Key> keys;
        size_t boxes;
        bool aWritten, bWritten;
        std::vector<std::string> left;   // open afterwards, by name
    } cases[] = {
        // b is asked first (from the last tab); Return saves each.
        {"Return, Return", {{Qt::Key_Return}, {Qt::Key_Return}}, 2, true, true, {}},
        {"Escape cancels at the first", {{Qt::Key_Escape}}, 1, false, false, {"a.html", "b.html"}},
        {"Don't Save, then Escape", {{Qt::Key_N, Qt::AltModifier}, {Qt::Key_Escape}}, 2, false, false, {"a.html"}},
        {"Save All", {{Qt::Key_A, Qt::AltModifier}}, 1, true, true, {}},
        // Save None asks again; Return there keeps every document and its text.
        {"Save None, Return", {{Qt::Key_O, Qt::AltModifier}, {Qt::Key_Return}}, 2, false, false, {"a.html", "b.html"}},
        {"Save None, Escape", {{Qt::Key_O, Qt::AltModifier}, {Qt::Key_Escape}}, 2, false, false, {"a.html", "b.html"}},
        {"Save None, Yes", {{Qt::Key_O, Qt::AltModifier}, {Qt::Key_Y, Qt::AltModifier}}, 2, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TaskDialogKeys keys;
        for (const char* name : {"a.html", "b.html"}) {
            // The first letter of the name goes into the text, giving "<p>a</p>" and "<p>b</p>",
            // so contents saved to the wrong file would show.
            fileinfoclass* document = open(name, std::string("<p>") + name[0] + "</p>\n");
            ASSERT_NE(document, nullptr) << name << " is not open in the first pane";
            type(document);
        }
        // The keys are used in this order, the first for the first box.
        for (const Key& key : c.keys) keys.press(key.key, key.modifiers);
        pressInEditor(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(keys.shown.size(), c.boxes);
        EXPECT_EQ(keys.keysLeftOpen, 0);
        EXPECT_EQ(captions(keys.shown[0].box),
                  (std::vector<std::string>{"&Save", "Do&n't Save", "Save &All", "Save N&one", "Cancel"}));
        EXPECT_EQ(defaultCaption(keys.shown[0].box), "&Save");
        // The row's name selects these checks, so a renamed Save None row would silently lose
        // them. Index 1 exists because these rows expect two boxes and the count was asserted
        // above.
        if (std::string(c.what).rfind("Save None", 0) == 0) {
            EXPECT_EQ(u8(keys.shown[1].box.mainInstruction), "Save no documents and lose all changes?");
            EXPECT_EQ(defaultCaption(keys.shown[1].box), "&No");
        }
        EXPECT_EQ(readFile(path("a.html")), (c.aWritten ? std::string(Typed) : "") + "<p>a</p>\n");
        EXPECT_EQ(readFile(path("b.html")), (c.bWritten ? std::string(Typed) : "") + "<p>b</p>\n");
        // Collected in the fixed order a, b, whatever the order of the tabs, to match the way the
        // table is written.
        std::vector<std::string> left;
        for (const char* name : {"a.html", "b.html"})
            if (fileinfoclass* document = byName(name)) {
                left.push_back(name);
                EXPECT_EQ(text(document).rfind(Typed, 0), 0u) << name << ": the edits stay";
            }
        EXPECT_EQ(left, c.left);
        closeEverythingUnasked();
    }
}

// ---- "Reload document?" ----

TEST_F(QuestionsByKeys, ReloadOfAnUnchangedDocumentByReturnEscapeAndAccessKeys)
{
    // Escape and Alt+N both keep the old text and differ only in the later check: No settles this
    // change, while Cancel leaves it open to be asked about again.
    const struct {
        const char* what;
        Key key;
        bool reloaded;
        int laterCheck;   // 1: the same change is asked about again
    } cases[] = {
        {"Return reloads", {Qt::Key_Return}, true, 0},
        {"Escape cancels", {Qt::Key_Escape}, false, 1},
        {"Alt+Y reloads", {Qt::Key_Y, Qt::AltModifier}, true, 0},
        {"Alt+N keeps", {Qt::Key_N, Qt::AltModifier}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TaskDialogKeys keys;
        fileinfoclass* document = open("r.html", "<p>before</p>");
        ASSERT_NE(document, nullptr);
        // The case's name becomes the new content, so each case has a text on disk that differs
        // from "<p>before</p>" and from the other cases.
        changeOnDisk("r.html", std::string("<p>") + c.what + "</p>");
        keys.press(c.key.key, c.key.modifiers);
        form->file().checkForFileTimeChange(CheckWithCancel, nullptr);
        ASSERT_EQ(keys.shown.size(), 1u);
        const KyMessageBoxContent& box = keys.shown[0].box;
        EXPECT_EQ(u8(box.mainInstruction), "Reload document?");
        EXPECT_EQ(defaultCaption(box), "&Yes");
        // Nothing is unsaved here, so the box carries no warning about lost changes.
        EXPECT_TRUE(box.footer.empty());
        EXPECT_EQ(text(document), c.reloaded ? std::string("<p>") + c.what + "</p>" : "<p>before</p>");
        EXPECT_EQ(readFile(path("r.html")), std::string("<p>") + c.what + "</p>") << "the file stays as written";
        // The clock has to move on once more, or the second check would fall within the interval
        // of the first.
        clock.advance(fileinfoclass::FileCheckInterval + 1);
        EXPECT_EQ(form->file().checkForFileTimeChange(KyFileFeature::CheckReportOnly, nullptr), c.laterCheck);
        closeEverythingUnasked();
    }
}

TEST_F(QuestionsByKeys, ReloadOfAnEditedDocumentKeepsTheEditsOnReturnAndSaysTheyWouldBeLost)
{
    // Only the last row reloads: the edits go after two deliberate answers, and every other path
    // through the boxes keeps them.
    const struct {
        const char* what;
        std::vector<Key> keys;
        size_t boxes;
        bool reloaded;
    } cases[] = {
        {"Return keeps", {{Qt::Key_Return}}, 1, false},
        {"Escape cancels", {{Qt::Key_Escape}}, 1, false},
        {"Alt+N keeps", {{Qt::Key_N, Qt::AltModifier}}, 1, false},
        // Yes asks once more before the edits go; Return there keeps them too, Alt+R reloads.
        {"Yes, then Return", {{Qt::Key_Y, Qt::AltModifier}, {Qt::Key_Return}}, 2, false},
        {"Yes, then Don't Reload", {{Qt::Key_Y, Qt::AltModifier}, {Qt::Key_N, Qt::AltModifier}}, 2, false},
        {"Yes, then Reload", {{Qt::Key_Y, Qt::AltModifier}, {Qt::Key_R, Qt::AltModifier}}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TaskDialogKeys keys;
        fileinfoclass* document = open("e.html", "<p>before</p>");
        ASSERT_NE(document, nullptr);
        type(document);
        const std::string onDisk = std::string("<p>") + c.what + "</p>";
        changeOnDisk("e.html", onDisk);
        for (const Key& key : c.keys) keys.press(key.key, key.modifiers);
        // The window's activation queues a check of its own, which an idle pass inside the box runs:
        // it must not ask about the same change in a box over this one.
        program->runtime.addCommand(u"-CheckForFileTimeChange", 0);
        form->file().checkForFileTimeChange(CheckWithCancel, nullptr);
        // Had the queued check opened a box of its own, this count would be higher than the
        // table's.
        ASSERT_EQ(keys.shown.size(), c.boxes);
        EXPECT_EQ(keys.keysLeftOpen, 0);
        const KyMessageBoxContent& box = keys.shown[0].box;
        EXPECT_EQ(u8(box.mainInstruction), "Reload document?");
        EXPECT_EQ(captions(box),
                  (std::vector<std::string>{"&Yes", "&No", "Reload &All", "Reload All (No &Prompts)", "Cancel"}));
        // The default depends on the edits: "&Yes" for an unchanged document, "&No" as soon as a
        // reload would cost the user text.
        EXPECT_EQ(defaultCaption(box), "&No");
        EXPECT_EQ(u8(box.footer), "The changes will be lost if the document is reloaded.");
        EXPECT_EQ(box.footerIcon, KyMessageBoxIcon::Warning);
        if (c.boxes > 1) {
            EXPECT_EQ(defaultCaption(keys.shown[1].box), "Do&n't Reload");
        }
        EXPECT_EQ(text(document), c.reloaded ? onDisk : Typed + std::string("<p>before</p>"));
        // A reloaded document counts as unmodified, while a kept one must stay modified so that
        // closing it still asks.
        EXPECT_EQ(document->editDoc->isModified(), !c.reloaded);
        EXPECT_EQ(readFile(path("e.html")), onDisk) << "the file stays as written";
        closeEverythingUnasked();
    }
}

TEST_F(QuestionsByKeys, FileReloadOfAnEditedDocumentKeepsTheEditsOnReturn)
{
    // The file does not change in this test; only the typed text is at stake. One box is enough
    // even for reloading, unlike the second confirmation after Yes above.
    const struct {
        const char* what;
        Key key;
        bool reloaded;
    } cases[] = {
        {"Return keeps", {Qt::Key_Return}, false},
        {"Escape cancels", {Qt::Key_Escape}, false},
        {"Alt+N keeps", {Qt::Key_N, Qt::AltModifier}, false},
        {"Alt+R reloads", {Qt::Key_R, Qt::AltModifier}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TaskDialogKeys keys;
        fileinfoclass* document = open("f.html", "<p>on disk</p>");
        ASSERT_NE(document, nullptr);
        type(document);
        keys.press(c.key.key, c.key.modifiers);
        form->file().FileReloadClick();
        ASSERT_EQ(keys.shown.size(), 1u);
        EXPECT_EQ(captions(keys.shown[0].box), (std::vector<std::string>{"&Reload", "Do&n't Reload", "Cancel"}));
        EXPECT_EQ(defaultCaption(keys.shown[0].box), "Do&n't Reload");
        EXPECT_EQ(text(document), c.reloaded ? "<p>on disk</p>" : Typed + std::string("<p>on disk</p>"));
        // The same in every case, since neither reloading nor keeping writes the edits to disk.
        EXPECT_EQ(readFile(path("f.html")), "<p>on disk</p>");
        closeEverythingUnasked();
    }
}

}  // namespace

QM_GUI_TEST_MAIN()
