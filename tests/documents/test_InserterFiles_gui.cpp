// Inserter files: reading the items (attributes, numbers, escapes, the second text, captions),
// hints with the engine's macros, failures with their error numbers, the menus built from the
// items, and the default files that ship with the program.
#include <QAction>
#include <QMenu>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "DocumentTestSupport.h"
#include "ErrorStore2.h"
#include "KyDynLib.h"
#include "KyErrorNumbers.h"
#include "QXEBinding.h"
#include "qxeapi.h"
#include "ticlass.h"

using namespace doctest;

namespace {

// Loads inserter files into a list of ticlass items and compares the items, their captions and
// hints, and the menus built from them with what the XML says. A test passes tags to load, which
// writes them to a file in the sandbox and has ticlass::loadArray read it into items, with
// failures reported in errors. The menu tests hand the same list to ConstructMenu2 and go back
// from an action to its item with itemOf. The hint source is static, so TearDown clears it besides
// deleting the list.
class InserterFiles : public ::testing::Test {
protected:
    void TearDown() override
    {
        // One test sets a lambda that captures its local vector by reference, which must not be
        // called after that test ends.
        ticlass::hintSource = nullptr;
        // The pointer starts as null, and deleting null does nothing, so a test that ends without
        // a list needs no special case.
        delete items;
    }
    int load(const std::string& body, bool wrapped = true)
    {
        // The name is fixed, so a second load in one test overwrites the file of the first.
        const std::string path = box.file("ins.txt");
        // With wrapped false the body is written as it stands, for tests that need a wrong root or
        // broken XML.
        writeBytes(path, wrapped ? "<?xml version=\"1.0\"?>\n<qxetaginserterconfiguration>\n" + body
                                       + "\n</qxetaginserterconfiguration>\n"
                                 : body);
        return ticlass::loadArray(items, StrStore(u16(path)), &errors);
    }
    ticlass* item(size_t i) const { return items ? items->at(i) : nullptr; }
    static std::string text(const std::unique_ptr<StrStore>& s)
    {
        // The marker keeps a text that is absent apart from one that is present but empty.
        return s ? u8(std::u16string(s->c_str(), s->getLength())) : "<none>";
    }

    DocumentSandbox box{false};
    PointerArrayManagerT<ticlass>* items = nullptr;
    ErrorStore2 errors;
};

TEST_F(InserterFiles, ARootInOtherLetterCaseIsMissing)
{
    // The result tells the failures apart: -3 for a file that parses but lacks the root, -2 for
    // one that cannot be read or parsed, 0 for success.
    EXPECT_EQ(load("<QXETagInserterConfiguration><tag caption=\"x\"/></QXETagInserterConfiguration>", false), -3);
    EXPECT_EQ(errors.getErrorNumber(), KyErr::InserterNoRoot);
    StrStore message;
    errors.getError(message);
    EXPECT_NE(
        u8(std::u16string(message.c_str(), message.getLength())).find("can't find \"qxetaginserterconfiguration\" tag"),
        std::string::npos);
}

TEST_F(InserterFiles, UnreadableFilesFailWithTheReadersError)
{
    EXPECT_EQ(ticlass::loadArray(items, StrStore(u16(box.file("missing.txt"))), &errors), -2);
    EXPECT_TRUE(errors.hasError());
    // Without the reset, the error left by the missing file would satisfy the second check by
    // itself.
    errors.reset();
    EXPECT_EQ(load("<qxetaginserterconfiguration><tag caption=\"x\"", false), -2);
    EXPECT_TRUE(errors.hasError());
}

TEST_F(InserterFiles, OnlyDirectTagChildrenAreItemsAndAnEmptyRootGivesNone)
{
    // An empty root is a success with an empty list, not a null one.
    ASSERT_EQ(load(""), 0);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->size(), 0u);
    // Two items remain: "inner" sits inside another tag, "Tag" differs in letter case, "item" is
    // another name, and the comment and loose text are passed over.
    ASSERT_EQ(load("<!-- c --><tag caption=\"one\"><tag caption=\"inner\"/></tag>text<Tag caption=\"no\"/>"
                   "<item caption=\"no\"/><tag caption=\"two\"/>"),
              0);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ(text(item(0)->caption), "one");
    EXPECT_EQ(text(item(1)->caption), "two");
}

TEST_F(InserterFiles, AttributesNumbersAndEscapesAreRead)
{
    // In this raw string "\t" is a backslash and a letter, which the inserter reader turns into a
    // tab; "&amp;" is already decoded by the XML rules.
    ASSERT_EQ(load(R"(<tag inserttext="\tli&amp;\r"/>
<tag flags="20" caption="sep"/>
<tag flags="16" inserttext="a"/>
<tag command="2" caption="Reload"/>
<tag command="2" image="41" caption="R2"/>
<tag command=" -3x" flags="abc" inserttext="x\qy\\z\"/>
<tag inserttext="first" inserttext2="%1|" caption="c" caption="last"/>
<tag shellexecute="prog" shellparams="%1" shellflags="1"/>
<tag shiftprependtext="" prependeachline="" appendeachline="&lt;/li>" inserttext="p"/>)"),
              0);
    ASSERT_EQ(items->size(), 9u);
    // Tab and carriage return are left out of the caption made from the text.
    EXPECT_EQ(text(item(0)->caption), "li&");
    EXPECT_EQ(text(item(0)->insertText), "\tli&\r");
    // 20 is a separator that also inserts as it stands; 16 implies 2.
    EXPECT_EQ(item(1)->flags, 0x16u);
    // A separator's own caption, here "sep", gives way to "-".
    EXPECT_EQ(text(item(1)->caption), "-");
    // 16 is 0x10 and brings 2 with it, giving 0x12; in the same way the 20 above is 0x14 and
    // becomes 0x16.
    EXPECT_EQ(item(2)->flags, 0x12u);
    // A reload item shows the reload icon unless it names one.
    EXPECT_EQ(item(3)->image, ticlass::ImageReload);
    EXPECT_EQ(item(4)->image, ticlass::ImageComment);
    EXPECT_EQ(item(0)->image, 0);
    // Numbers read as their leading digits, or 0.
    EXPECT_EQ(item(5)->command, -3);
    // " -3x" gives -3: the leading space is skipped, the sign kept and reading stops at the x.
    // "abc" has no digit to begin with and gives 0.
    EXPECT_EQ(item(5)->flags, 0u);
    // Only known escapes change: "\q" stays as two characters, the doubled backslash becomes one,
    // and the lone one at the end is kept.
    EXPECT_EQ(text(item(5)->insertText), "x\\qy\\z\\");
    // The second text replaces the first; the last of two attributes counts.
    EXPECT_EQ(text(item(6)->insertText), "%1|");
    EXPECT_EQ(item(6)->state & ticlass::StateFromInsertText2, ticlass::StateFromInsertText2);
    EXPECT_EQ(text(item(6)->caption), "last");
    ASSERT_NE(item(7)->shellExecute(), nullptr);
    // With neither a caption nor a text to insert, the item is captioned with the command it runs.
    EXPECT_EQ(text(item(7)->caption), "prog");
    EXPECT_EQ(item(7)->shellFlags(), ticlass::ShellCheckExists);
    // An empty attribute counts as absent and leaves null, not an empty string.
    EXPECT_EQ(item(8)->shiftPrependText, nullptr);
    // One of the two each-line texts is enough: the prepended one is empty here, and only the
    // appended "</li>" counts.
    EXPECT_TRUE(item(8)->hasEachLineTexts());
    EXPECT_FALSE(item(0)->hasEachLineTexts());
}

TEST_F(InserterFiles, CaptionsAndHintsCarryTheShiftNote)
{
    ASSERT_EQ(load(R"(<tag caption="nbsp" shiftprependtext="&amp;nbsp;" hint="Space."/>
<tag caption="a|b"/>
<tag caption="c" hint="50%% done"/>)"),
              0);
    StrStore out;
    // The bullet marks an item that has a text for SHIFT.
    EXPECT_EQ(u8(std::u16string(item(0)->getFullCaption(out).c_str())), "\u2022 nbsp");
    const StrStore& full = item(0)->getFullHint(out);
    EXPECT_EQ(u8(std::u16string(full.c_str())), "Space. (SHIFT prepends \"&nbsp;\")");
    // Without a hint the caption serves, without its caret marks.
    EXPECT_EQ(u8(std::u16string(item(1)->getFullHint(out).c_str())), "ab");
    // A hint with "%" waits for the engine.
    EXPECT_EQ(u8(std::u16string(item(2)->getFullHint(out).c_str())), "50%% done");
    // No hint source is set in this test, so the hint keeps its doubled percent sign and is not
    // marked done, which leaves it open to be expanded later.
    EXPECT_EQ(item(2)->state & ticlass::StateHintDone, 0u);
}

TEST_F(InserterFiles, HintMacrosAskTheEngine)
{
    // Records each question in the order asked, so that the names passed and the fallback can be
    // checked as well as the final hints.
    std::vector<std::pair<int32_t, std::string>> asked;
    ticlass::hintSource = [&](int32_t id, const char16_t* name) -> const char16_t* {
        asked.emplace_back(id, u8(name));
        if (id == QXECssPropertyDescription) return u"the colour of text";
        if (id == QXECssFunctionIntro) return u"Before the content.";
        // The property intro falls through to here, and the null answer makes the hint ask for the
        // description instead.
        return nullptr;
    };
    ASSERT_EQ(load(R"(<tag caption="color: red" hint="%css_prop_intro_text%"/>
<tag caption="::before" hint="%CSS_FUNC_INTRO_TEXT%!"/>
<tag caption="c" hint="50%% done %other% x"/>
<tag caption="c" hint="keep %lone word"/>)"),
              0);
    StrStore out;
    EXPECT_EQ(u8(std::u16string(item(0)->getFullHint(out).c_str())), "color: the colour of text");
    // The macro name is matched in either letter case, and the text after it, "!", is kept.
    EXPECT_EQ(u8(std::u16string(item(1)->getFullHint(out).c_str())), "Before the content.!");
    // A doubled percent sign becomes one, while an unknown macro stays as written and puts no
    // question to the source.
    EXPECT_EQ(u8(std::u16string(item(2)->getFullHint(out).c_str())), "50% done %other% x");
    // A percent sign that is never closed drops everything from there on.
    EXPECT_EQ(u8(std::u16string(item(3)->getFullHint(out).c_str())), "keep ");
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {QXECssPropertyIntro, "color"}, {QXECssPropertyDescription, "color"}, {QXECssFunctionIntro, "before"}};
    // The names arrive bare: "color: red" is cut at the colon, and "::before" loses its leading
    // colons.
    EXPECT_EQ(asked, expected);
}

TEST_F(InserterFiles, HintMacrosGetTheRealEnginesDescriptions)
{
    KyDynLib::Handle engine = KyDynLib::load(std::string(QXE_ENGINE_DIR) + "/qxevalidatorV220-x64.so");
    ASSERT_NE(engine, nullptr) << KyDynLib::lastError();
    // The hint source stays null here, so the descriptions have to come through the functions
    // bound by this call.
    ASSERT_EQ(QXEInitializeDLLPointers(engine), 0);
    ASSERT_EQ(load(R"x(<tag caption="color: red" hint="%css_prop_intro_text%"/>
<tag caption="::before" hint="%css_func_intro_text%"/>
<tag caption=":nth-child(2n)" hint="%css_func_intro_text%"/>
<tag caption="linear-gradient(red, blue)" hint="%css_func_intro_text%"/>
<tag caption="made-up: 1" hint="[%css_prop_intro_text%]"/>)x"),
              0);
    StrStore out;
    // The caption's arguments are dropped: ":nth-child(2n)" is described as ":nth-child" and the
    // gradient as "linear-gradient()". A property the engine does not know leaves nothing between
    // the brackets.
    const std::vector<std::string> expected = {
        "color: The colour of the text.",
        "::before: Generated content before the element's content.",
        ":nth-child: An element by its position among its siblings (an+b).",
        "linear-gradient(): A gradient of colours along a straight line.",
        "[]",
    };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(u8(std::u16string(item(i)->getFullHint(out).c_str())), expected[i]);
    // The bound pointers lead into the library, so they are cleared before it is unloaded.
    QXEResetDLLPointers();
    KyDynLib::unload(engine);
}

std::vector<std::string> captions(const QList<QAction*>& actions)
{
    std::vector<std::string> out;
    for (const QAction* action : actions)
        out.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return out;
}

// Matches the caption exactly, letter case included, so "A" and "a" are different submenus; null
// when there is no such submenu.
QMenu* submenu(QMenu* menu, const char* caption)
{
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == QString::fromUtf8(caption)) return action->menu();
    return nullptr;
}

TEST_F(InserterFiles, MenusFollowTheMenuAndSubmenuPaths)
{
    ASSERT_EQ(load(R"(<tag menu="Tags" submenu="A->B" caption="b1"/>
<tag menu="Tags" submenu="A->C" caption="c1"/>
<tag menu="Tags" submenu="a->b" caption="b2"/>
<tag menu="Tags" caption="top &amp; more" shiftprependtext="x"/>
<tag menu="Tags" flags="4"/>
<tag menu="Other" caption="o"/>
<tag menu="Tags" submenu="->->A" hint="Decorates A."/>)"),
              0);
    QToolBar toolbar;
    std::vector<ticlass*> clicked;
    ticlass::MenuHooks hooks;
    // The hook receives only the action; itemOf leads back from it to the item it was built from.
    hooks.click = [&](QAction* action) { clicked.push_back(ticlass::itemOf(action)); };
    ticlass::ConstructMenu2(&toolbar, items, hooks);
    // One button for each distinct menu name, in the order the names first appear.
    ASSERT_EQ(captions(toolbar.actions()), (std::vector<std::string>{"Tags", "Other"}));
    QMenu* tags = toolbar.actions()[0]->menu();
    ASSERT_NE(tags, nullptr);
    // Paths keep letter case, so "a->b" opens a second submenu beside "A". The ampersand is
    // doubled because Qt takes a single one as the mark of a shortcut letter. The last item adds
    // no entry of its own.
    EXPECT_EQ(captions(tags->actions()), (std::vector<std::string>{"A", "a", "\u2022 top && more", "-"}));
    QMenu* a = submenu(tags, "A");
    ASSERT_NE(a, nullptr);
    // The items with "A->B" and "A->C" share one "A".
    EXPECT_EQ(captions(a->actions()), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(captions(submenu(a, "B")->actions()), (std::vector<std::string>{"b1"}));
    EXPECT_EQ(captions(submenu(a, "C")->actions()), (std::vector<std::string>{"c1"}));
    // A captionless item decorates its submenu with its hint.
    EXPECT_EQ(ticlass::itemOf(a->menuAction()), item(6));
    // trigger acts as a click would, and the hook has run by the time it returns.
    submenu(a, "C")->actions()[0]->trigger();
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], item(1));
    // Building again replaces the menus.
    ticlass::ConstructMenu2(&toolbar, items, hooks);
    // Still two buttons, not four.
    EXPECT_EQ(toolbar.actions().size(), 2);
    EXPECT_THROW(ticlass::ConstructMenu2(nullptr, items, hooks), Exception);
    EXPECT_THROW(ticlass::ConstructMenu2(&toolbar, nullptr, hooks), Exception);
}

TEST_F(InserterFiles, TheShippedFilesLoad)
{
    const std::filesystem::path shipped = std::filesystem::path(QM_TEST_DATA) / "../../documents/Inserters";
    for (const char* name : {"taginsertercfg.txt", "cssinsertercfg.txt", "phpinsertercfg.txt", "userinsertercfg.txt",
                             "javascriptinsertercfg.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(ticlass::loadArray(items, StrStore(u16((shipped / name).string())), &errors), 0);
        EXPECT_GT(items->size(), 5u);
        // Declared inside the loop, so the toolbar and its menus are gone before the next file is
        // loaded into the same list.
        QToolBar toolbar;
        // Empty hooks are allowed: the menus are built without a click handler.
        ticlass::ConstructMenu2(&toolbar, items, {});
        EXPECT_GE(toolbar.actions().size(), 1);
    }
}

// The reader takes flags in decimal: the shipped items keep the flags they are written with.
TEST_F(InserterFiles, TheShippedItemsCarryTheirFlags)
{
    const std::filesystem::path shipped = std::filesystem::path(QM_TEST_DATA) / "../../documents/Inserters";
    struct FlagCase {
        const char* file;
        const char* item;   // its caption or its whole text
        uint32_t flags;
    };
    const FlagCase cases[] = {
        {"taginsertercfg.txt", "Skeleton", ticlass::FlagXhtmlSelfClose | ticlass::FlagUtf8},
        {"taginsertercfg.txt", "<meta charset=\"utf-8\">", ticlass::FlagXhtmlSelfClose},
        {"taginsertercfg.txt", "<br>", ticlass::FlagXhtmlSelfClose},
        {"taginsertercfg.txt", "<img src=\"|\" alt=\"\">", ticlass::FlagXhtmlSelfClose},
        {"cssinsertercfg.txt", "black", ticlass::FlagAsIs | ticlass::FlagSpaceBefore},
        {"cssinsertercfg.txt", "blue", ticlass::FlagAsIs | ticlass::FlagSpaceBefore},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.item);
        ASSERT_EQ(ticlass::loadArray(items, StrStore(u16((shipped / c.file).string())), &errors), 0);
        const ticlass* found = nullptr;
        // Stops at the first item whose caption or inserted text equals the wanted string.
        for (size_t i = 0; i < items->size() && !found; ++i)
            if (text(item(i)->caption) == c.item || text(item(i)->insertText) == c.item) found = item(i);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->flags, c.flags);
    }
    // Every number in the shipped files is one the reader takes whole.
    for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
        // Opened as binary so that the bytes are searched just as they are stored.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t at = body.find("flags=\""); at != std::string::npos; at = body.find("flags=\"", at + 1)) {
            // 7 is the length of the searched text, flags=" with its quote: found at 10, the value
            // starts at 17 and runs up to the next quote.
            const size_t start = at + 7, end = body.find('"', start);
            const std::string value = body.substr(start, end - start);
            // A value such as 0x10 would load as 0, since reading stops at the x, and the item
            // would lose its flags without an error.
            EXPECT_EQ(value.find_first_not_of("0123456789"), std::string::npos)
                << entry.path().filename().string() << ": flags=\"" << value << "\"";
        }
    }
}

}  // namespace

// The toolbars and menus are widgets, which Qt allows only once a QApplication exists.
QM_GUI_TEST_MAIN()
