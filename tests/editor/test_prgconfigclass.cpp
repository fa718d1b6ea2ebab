// The program configuration record: clipboard-watch tags, copying (the watch list rebuilt only
// when its text changed) and the editor font handed out and taken back.
#include "ProgramTestSupport.h"
#include "prgconfigclass.h"

using namespace coretest;

namespace {

// The tag text is split at its commas, and the list built from it is filled by a lookup, not by
// setting the text. That is why the count is read after the lookups. The empty item between the
// two commas makes no entry: three remain.
TEST(ProgramConfiguration, ClipboardWatchTagsAreTrimmedAndCompareWithoutCase)
{
    prgconfigclass config;
    config.clipboardWatchTags.setString(u" body,,head , html");
    EXPECT_TRUE(config.isInClipboardWatchArray(StrStore(u"BODY")));
    EXPECT_TRUE(config.isInClipboardWatchArray(StrStore(u"head")));
    EXPECT_TRUE(config.isInClipboardWatchArray(StrStore(u"html")));
    EXPECT_FALSE(config.isInClipboardWatchArray(StrStore(u"title")));
    EXPECT_FALSE(config.isInClipboardWatchArray(StrStore(u"")));
    EXPECT_EQ(config.clipboardWatchArray->getCount(), 3u);
}

TEST(ProgramConfiguration, CopyingRebuildsTheWatchListOnlyForNewTags)
{
    prgconfigclass config;
    // This lookup fills the list from the default tags, so that there is something to keep or to
    // drop.
    ASSERT_TRUE(config.isInClipboardWatchArray(StrStore(u"body")));
    prgconfigclass same;
    same.tabWidth = 8;
    config = same;
    EXPECT_EQ(config.tabWidth, 8);
    EXPECT_EQ(config.clipboardWatchArray->getCount(), 3u) << "an equal tag text keeps the list";

    prgconfigclass other;
    other.clipboardWatchTags.setString(u"title");
    config = other;
    // Copying a different tag text only empties the list; the next lookup fills it from the new
    // text.
    EXPECT_EQ(config.clipboardWatchArray->getCount(), 0u);
    EXPECT_TRUE(config.isInClipboardWatchArray(StrStore(u"TITLE")));
    EXPECT_FALSE(config.isInClipboardWatchArray(StrStore(u"body")));
}

TEST(ProgramConfiguration, MemoFontTakesTheStylesColourOnlyUnderAStyle)
{
    ProgramSandbox sandbox;
    prgclass& program = sandbox.make();
    // A fixed colour stands in for the system's, so the result is the same on any machine.
    prgclass::setSystemColorResolver([](int32_t) { return int32_t{0x00123456}; });
    prgconfigclass config;
    config.editorFont.name.setString(u"DejaVu Sans Mono");
    config.editorFont.style = KyFont::Bold;
    config.editorFontSize = 13;
    config.fontColor = 0x000000FF;

    KyFont font;
    config.getMemoFont(nullptr, &font, prgconfigclass::MemoFontColor);
    EXPECT_EQ(u8(font.name), "DejaVu Sans Mono");
    // The size comes from editorFontSize, which is held apart from editorFont.
    EXPECT_EQ(font.size, 13);
    EXPECT_EQ(font.style, KyFont::Bold);
    EXPECT_EQ(font.color, 0x000000FF) << "no style in use";

    program.styleInUse = 2;
    config.getMemoFont(nullptr, &font, prgconfigclass::MemoFontColor);
    EXPECT_EQ(font.color, 0x00123456);
    // The own-colour flag outranks the style that is still in use.
    config.getMemoFont(nullptr, &font, prgconfigclass::MemoFontColor | prgconfigclass::MemoFontOwnColor);
    EXPECT_EQ(font.color, 0x000000FF);
    // A null font has to be tolerated; getting past the call is the check.
    config.getMemoFont(nullptr, nullptr, prgconfigclass::MemoFontColor);
    // The resolver is static and would otherwise outlive this test.
    prgclass::setSystemColorResolver(nullptr);
}

TEST(ProgramConfiguration, SetMemoFontTakesTheSizeOnlyWithFlagOne)
{
    prgconfigclass config;
    KyFont font;
    font.name.setString(u"Liberation Mono");
    font.size = 20;
    font.style = KyFont::Italic;
    config.setMemoFont(nullptr, &font, 0);
    EXPECT_EQ(u8(config.editorFont.name), "Liberation Mono");
    EXPECT_EQ(config.editorFont.style, KyFont::Italic);
    // Without the flag the size stays at its default of 11, though the font says 20.
    EXPECT_EQ(config.editorFontSize, 11);
    config.setMemoFont(nullptr, &font, 0x1);
    EXPECT_EQ(config.editorFontSize, 20);
}

}  // namespace
