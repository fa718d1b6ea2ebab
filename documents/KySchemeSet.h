// KySchemeSet: the colour and syntax schemes read from the scheme files of the parser table.
//
// A scheme file is XML of our own. A colour scheme names the default text, background, caret-line
// and selection colours; a syntax scheme names a lexer of the editor control ("html", "css", ...;
// none for types the control has no lexer for) and colours for some of its style numbers:
//   <scheme type="color"><default fore="#000000" back="#FFFFFF"/><caretline back="#FCFFCE"/>
//     <selection back="#C0C0FF"/></scheme>
//   <scheme type="syntax" lexer="html"><style id="1" fore="#000080" bold="true"/></scheme>
// A lexer of the control that has no lexer class (such as "vbscript") takes its keywords from a
// <keywords> element.
// The master edit document holds the set; every other document shares it. User-interface thread.
#pragma once

#include <QColor>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QsciLexer;
class QObject;

class KySchemeSet {
public:
    struct StyleColour {
        int style = 0;
        QColor fore;   // invalid: unchanged
        QColor back;
        int bold = -1; // -1 unchanged, 0 normal, 1 bold
    };
    struct Scheme {
        bool color = false;
        std::string lexer;          // syntax schemes: the lexer's name; empty for none
        std::string keywords;       // for lexers without a lexer class: their first keyword list
        QColor fore{Qt::black};     // colour schemes
        QColor back{Qt::white};
        QColor caretLine;
        QColor selection;
        std::vector<StyleColour> styles;
    };

    // Reads one scheme file (path in UTF-16) under a name; throws Exception with the reason when
    // the file cannot be read or is not a scheme of that type.
    void load(const std::u16string& name, const std::u16string& path, bool color);
    // The scheme of a name (compared without regard to case), or null.
    const Scheme* find(const std::u16string& name, bool color) const;
    size_t size() const { return schemes.size(); }

    // A new lexer for a lexer name, owned by parent; null for an unknown or empty name.
    static QsciLexer* makeLexer(const std::string& name, QObject* parent);

private:
    std::map<std::u16string, Scheme> schemes;   // key: "c:" or "s:" and the lower-case name
};
