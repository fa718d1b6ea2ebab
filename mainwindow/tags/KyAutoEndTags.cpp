// The editor views' command hooks and the automatic end tags.
#include "KyTagsFeature.h"

#include <vector>

#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditFeature.h"
#include "KyFindTagClass.h"
#include "KyInsertHTMLText.h"
#include "KyLineTools.h"
#include "KyStatusBar.h"
#include "KyTagSettings.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "fileinfoclass.h"
#include "qxeapi.h"

namespace {

constexpr const char16_t* CaretInTag = u"The caret cannot be in a tag when auto-inserting end tags.";
constexpr const char16_t* NoOpenElement = u"Unable to auto-insert end tag. Can a valid end tag be here?";

class DocumentLines : public KyTextLines {
public:
    explicit DocumentLines(const KyEditDocument& document) : document(document) {}
    int64_t lineCount() const override { return document.lineCount(); }
    std::u16string lineText(int64_t index) const override { return document.line(index); }

private:
    const KyEditDocument& document;
};

// Where the caret stands: outside tags, in an end tag whose name is still empty ("</" just before
// it), or in any other tag. Tags are looked for on the caret's line.
enum class CaretPlace { Outside, EmptyEndTag, InTag };

CaretPlace caretPlace(const std::u16string& before)
{
    const size_t lt = before.rfind(u'<');
    const size_t gt = before.rfind(u'>');
    if (lt == std::u16string::npos || (gt != std::u16string::npos && gt > lt)) return CaretPlace::Outside;
    const char16_t next = lt + 1 < before.size() ? before[lt + 1] : 0;
    if (next == u'/') return lt + 2 == before.size() ? CaretPlace::EmptyEndTag : CaretPlace::InTag;
    return KyFindTagClass::isLetter(next) ? CaretPlace::InTag : CaretPlace::Outside;
}

// The offset of the nearest "<script" start tag (any case) before offset, or -1.
int64_t scriptStartBefore(const std::u16string& all, int64_t offset)
{
    for (int64_t i = std::min<int64_t>(offset, static_cast<int64_t>(all.size())) - 1; i >= 0; --i) {
        if (all[static_cast<size_t>(i)] != u'<' || static_cast<size_t>(i) + 7 > all.size()) continue;
        if (KyWide::nicmp(all.c_str() + i + 1, u"script", 6) != 0) continue;
        const char16_t after = static_cast<size_t>(i) + 7 < all.size() ? all[static_cast<size_t>(i) + 7] : 0;
        if (!KyFindTagClass::isTagNameChar(after)) return i;
    }
    return -1;
}

// Whether the engine's list of elements calls an element void: it never gets an end tag, whatever
// the end-tag list holds. Without an engine nothing is known to be void.
bool engineCallsVoid(const std::u16string& name)
{
    if (!QXEIsBound() || !QXEGetInteger4EZW) return false;
    const int64_t configuration = KyTagSettings::engineConfiguration();
    return configuration >= 0 && QXEGetInteger4EZW(configuration, QXENameKnownElement, name.c_str()) > 0
           && QXEGetInteger4EZW(configuration, QXENameHasEndTag, name.c_str()) == 0;
}

}  // namespace

void KyTagsFeature::TagsInsertAutoEndTagClickWork(QObject* sender, unsigned int flags)
{
    KyEditView* view = context.frame.focusedEditView();
    if (!view || !view->editDocument()) return;
    const KyEditDocument& document = *view->editDocument();
    const std::u16string all = document.text();
    const int64_t caret = view->cursorOffset();
    int64_t line = document.lineFromOffset(caret);
    int64_t column = caret - document.lineStart(line);
    if (!(flags & EndTagAfterSlash)) {
        switch (caretPlace(document.line(line).substr(0, static_cast<size_t>(column)))) {
        case CaretPlace::EmptyEndTag: flags |= EndTagAfterSlash; break;
        case CaretPlace::InTag:
            context.frame.setStatusBarText(CaretInTag, KyStatusBar::Red | KyStatusBar::Beep);
            return;
        case CaretPlace::Outside: break;
        }
    }
    // The "</" just typed is not a tag of its own.
    if (flags & EndTagAfterSlash) column = std::max<int64_t>(column - 2, 0);
    const DocumentLines lines(document);
    // The scan starts on the character before the caret; at a line's start (-1) that is the end of
    // the line above, never the tag that starts at the caret.
    auto scanner = std::make_unique<KyFindTagClass>(lines, static_cast<uint32_t>(line), column - 1);
    std::vector<std::u16string> closed;
    const int64_t configuration = QXEIsBound() ? KyTagSettings::engineConfiguration() : -1;
    for (;;) {
        if (!scanner->findBackwards_Tag()) break;
        const std::u16string name = scanner->tagName;
        if (scanner->isEndTag()) {
            if (name.size() == 6 && KyWide::sameNoCase(name, u"script")) {
                // A script's content holds no tags: on before its start tag.
                const int64_t at = document.lineStart(scanner->line) + scanner->rightColumn;
                const int64_t start = scriptStartBefore(all, at);
                if (start <= 0) break;
                const int64_t startLine = document.lineFromOffset(start);
                const int64_t startColumn = start - document.lineStart(startLine);
                scanner = std::make_unique<KyFindTagClass>(lines, static_cast<uint32_t>(startLine), startColumn - 1);
                continue;
            }
            if (!name.empty()) closed.insert(closed.begin(), name);
            continue;
        }
        if (scanner->isSelfClosing()) continue;
        auto found =
            std::find_if(closed.begin(), closed.end(), [&](const std::u16string& c) { return KyWide::sameNoCase(c, name); });
        if (found != closed.end()) {
            closed.erase(found);
            continue;
        }
        // Without an engine the end-tag list says which elements have an end tag.
        const bool hasEndTag = configuration >= 0 && QXEGetInteger4EZW
                                   ? QXEGetInteger4EZW(configuration, QXENameHasEndTag, name.c_str()) != 0
                                   : etcclass::isInArray(endTags, name.c_str(), name.size()) != nullptr;
        if (!hasEndTag) continue;
        const std::u16string text = (flags & EndTagAfterSlash) ? name + u">" : u"</" + name + u">";
        KyInsertHTMLTextEx(context, text.c_str(), u"", nullptr, 0);
        if (flags & EndTagAfterSlash) typeOver = TypeOver{view->editDocument(), view->cursorOffset(), text};
        recordRepeatLast(sender);
        return;
    }
    context.frame.setStatusBarText(NoOpenElement, KyStatusBar::Red | KyStatusBar::Beep);
}

void KyTagsFeature::LMDEdit1BeforeCommand(KyEditView& view, EditorCommand& command, char16_t& arg, bool& allow)
{
    if (!typeOver.rest.empty()) {
        // The completed end tag's next character, typed where the caret stands after it: taken as
        // typed over. Anything else ends the typing over.
        const bool over = command == sedChar && arg == typeOver.rest.front() && !view.hasSelection()
                          && view.editDocument() == typeOver.document && view.cursorOffset() == typeOver.at;
        if (over) {
            typeOver.rest.erase(0, 1);
            allow = false;
            return;
        }
        typeOver = TypeOver();
    }
    if (!view.hasSelection()) return;
    // "To the previous indent" speaks of one line: a selection over lines is indented as a block.
    int64_t from = 0, to = 0;
    view.selectionOffsets(from, to);
    const KyEditDocument* document = view.editDocument();
    const bool oneLine = document && document->lineFromOffset(from) == document->lineFromOffset(to);
    const bool smart = KyTagSettings::smartIndent() && oneLine;
    if (command == sedTab || command == sedIndent || command == sedIndentToPrevIndent) {
        if (KyTagSettings::useTabCharacter()) {
            if (context.features.edit)
                context.features.edit->lines.invokeEditorLinesCommand(&view, u"\t", KyLinesPrefix);
            allow = false;
            return;
        }
        command = smart ? sedIndentToPrevIndent : sedIndent;
    } else if (command == sedUnIndent || command == sedUnIndentToPrevIndent) {
        command = smart ? sedUnIndentToPrevIndent : sedUnIndent;
    }
}

void KyTagsFeature::typeEndTag(KyEditView& view)
{
    KyEditDocument* document = view.editDocument();
    if (!document) return;
    const int64_t caret = view.cursorOffset();
    const int64_t line = document->lineFromOffset(caret);
    const int64_t column = caret - document->lineStart(line);
    if (column < 1) return;
    const std::u16string before = document->line(line).substr(0, static_cast<size_t>(column - 1));
    if (before.empty() || before.back() == u'>' || before.back() == u'-') return;
    size_t last = before.find_last_not_of(u" \t");
    if (last != std::u16string::npos && before[last] == u'/') return;
    const size_t lt = before.rfind(u'<');
    if (lt == std::u16string::npos) return;
    size_t end = lt + 1;
    while (end < before.size() && KyWide::isAsciiAlnum(before[end]))
        ++end;
    if (end < before.size() && !KyWide::isSpace(before[end]) && before[end] != u'>') return;
    const std::u16string name = before.substr(lt + 1, end - lt - 1);
    if (!etcclass::isInArray(endTags, name.c_str(), name.size()) || engineCallsVoid(name)) return;
    view.executeCommand(sedStr, 0, u"</" + name + u">");
    view.setCursorOffsetRaw(caret);
}

void KyTagsFeature::markDocumentChanged()
{
    if (!context.tabs.getCurrentTabControl()) return;
    if (fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr()) document->setDocChanged2();
}

void KyTagsFeature::LMDEdit1AfterCommand(KyEditView& view, EditorCommand command, char16_t arg)
{
    if (context.frame.shuttingDown()) return;
    switch (command) {
    case sedMove:
    case sedCopy:
    case sedSelectAll:
        typedChars.clear();
        typeOver = TypeOver();
        return;
    case sedChar:
        if (arg == 0) break;
        if (arg == u'/' && KyTagSettings::autoCompleteEndTags() && context.frame.focusedEditView() == &view
            && !typedChars.empty() && typedChars.back() == u'<')
            TagsInsertAutoEndTagClickWork(&view, EndTagAfterSlash);
        else if (arg == u'>' && KyTagSettings::autoTypeEndTags())
            typeEndTag(view);
        typedChars += arg;
        break;
    case sedBackspaceOrUnindent:
        if (!typedChars.empty()) typedChars.pop_back();
        break;
    default: break;
    }
    markDocumentChanged();
}
