#include "KyHtmlLexer.h"

#include "KyHtmlKeywords.h"

const char* KyHtmlLexer::keywords(int set) const
{
    // Set 1 is HTML's elements and attributes; the others (scripts, SGML) stay the control's.
    return set == 1 ? KyHtmlKeywords::list() : QsciLexerHTML::keywords(set);
}
