// KyHtmlLexer: the control's HTML lexer with the editor's own list of known elements and
// attributes (KyHtmlKeywords) in place of the control's older one.
#pragma once

#include "KyQsci.h"

class KyHtmlLexer : public QsciLexerHTML {
public:
    using QsciLexerHTML::QsciLexerHTML;
    const char* keywords(int set) const override;
};
