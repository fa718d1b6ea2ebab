/*
 * Copies the program settings from one object to another, converts the editor font to and from a
 * KyFont, and looks up clipboard tags. The font is held in two places, name and style in
 * editorFont and the size in editorFontSize, so the font methods join and split them. The tag
 * look-up uses a list parsed from clipboardWatchTags, and an empty list means "not parsed yet".
 */
#include "prgconfigclass.h"

#include "prgclass.h"

prgconfigclass::prgconfigclass() : clipboardWatchArray(std::make_unique<StringArrayStore>()) {}

prgconfigclass::~prgconfigclass() = default;

prgconfigclass& prgconfigclass::operator=(const prgconfigclass& other)
{
    if (&other == this) return *this;
    editorFont.assign(other.editorFont);
    flags40 = other.flags40;
    printFlags = other.printFlags;
    rightMargin = other.rightMargin;
    docChangeAction = other.docChangeAction;
    saveLineEnds = other.saveLineEnds;
    focusTime = other.focusTime;
    defaultFileExtension = other.defaultFileExtension;
    tabWidth = other.tabWidth;
    indentWidth = other.indentWidth;
    editorFontSize = other.editorFontSize;
    scratchPad1File = other.scratchPad1File;
    scratchPad2File = other.scratchPad2File;
    browserPreviewExtensions = other.browserPreviewExtensions;
    browserScriptGetSourceFile = other.browserScriptGetSourceFile;
    openColorURL = other.openColorURL;
    backgroundColor = other.backgroundColor;
    fontColor = other.fontColor;
    lineNumberColor = other.lineNumberColor;
    selectedLineBgColor = other.selectedLineBgColor;
    focusLineBgColor = other.focusLineBgColor;
    noExtensionFileTypeID = other.noExtensionFileTypeID;
    autoUpdateFolder = other.autoUpdateFolder;
    const bool sameTags = clipboardWatchTags.getLength() == other.clipboardWatchTags.getLength()
                          && clipboardWatchTags.match(other.clipboardWatchTags.c_str(), true);
    if (!sameTags) {
        clipboardWatchTags = other.clipboardWatchTags;
        // Must go with the new text: isInClipboardWatchArray fills only an empty list, so a list
        // left filled would go on answering for the old tags.
        clipboardWatchArray->clear();
    }
    return *this;
}

void prgconfigclass::getMemoFont(const void*, KyFont* font, unsigned int flags) const
{
    if (!font) return;
    font->size = editorFontSize;
    font->name = editorFont.name;
    font->style = editorFont.style;
    if (flags & 0x1) {
        const prgclass* program = prg;
        const bool styled = program && program->styleInUse != 0;
        // Flags 0x3 give fontColor; flags 0x1 give it only without a style. The last branch needs
        // no null test, since styled is true only with a program.
        font->color = (flags & 0x2) || !styled ? fontColor : program->getSystemColor(KyFont::WindowTextColor);
    }
}

void prgconfigclass::setMemoFont(const void*, const KyFont* font, unsigned int flags)
{
    if (!font) return;
    editorFont.name = font->name;
    editorFont.style = font->style;
    if (flags & 0x1) editorFontSize = font->size;
}

bool prgconfigclass::isInClipboardWatchArray(const StrStore& tag)
{
    // Text that yields no pieces, such as a lone comma, leaves the list empty and is split again
    // on the next call.
    if (clipboardWatchArray->getCount() == 0 && clipboardWatchTags.getLength() > 0)
        clipboardWatchArray->setArrayFromString_Append(
            clipboardWatchTags.c_str(), u',',
            StringArrayStore::SplitDropEmpty | StringArrayStore::SplitSkipSeparatorRuns | StringArrayStore::SplitTrim);
    return clipboardWatchArray->isStringInArray(tag, 0) != 0;
}
