// KyHtmlLexer: the control's HTML lexer with the editor's own list of known elements and
// attributes (KyHtmlKeywords) in place of the control's older one, and a style of its own for the
// attribute syntax of script frameworks: bound and event forms such as [value], (click),
// [(ngModel)], *ngIf, #ref, @click and :href, and prefixed names such as v-if, x-on:click and
// on:click. The control's lexer draws them as unknown attributes (or [value] as a known one);
// after each pass of it the lexer draws such names again in FrameworkAttribute.
//
// The second pass runs once the control has finished styling (it refuses styles while it styles):
// before each paint of the editor, so that no frame shows the first pass's colours, and on the
// next turn of the event loop otherwise. The framework style never reaches a line end, so the
// control's lexer, which resumes from the style before a line start, never sees it as its state.
#pragma once

#include "KyQsci.h"

#include <string_view>
#include <utility>
#include <vector>

class KyHtmlLexer : public QsciLexerHTML {
public:
    // Past the styles the control's HTML lexer uses (0..127).
    static constexpr int FrameworkAttribute = 128;

    using QsciLexerHTML::QsciLexerHTML;
    const char* keywords(int set) const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    int styleBitsNeeded() const override { return 8; }
    void setEditor(QsciScintilla* editor) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Whether an attribute written so (prefix punctuation included) is a framework's syntax.
    static bool isFrameworkAttribute(std::string_view written);

private:
    // Ranges the control restyled since the last second pass.
    std::vector<std::pair<long, long>> pending;
    bool restyling = false;
    bool queued = false;
    QsciScintilla* watchedEditor = nullptr;

    void styleChanged(int position, int modificationType, int length);
    // Styles the visible text first, then runs the second pass over the pending ranges.
    void restyleBeforePaint();
    void restylePending();
    void restyleRange(long start, long end);
};
