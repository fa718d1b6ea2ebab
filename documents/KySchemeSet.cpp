// Scheme files: reading them and making the control's lexers they name.
#include "KySchemeSet.h"

#include <QFile>
#include <QXmlStreamReader>

#include "KyQsci.h"

#include "KyException.h"
#include "KyHtmlLexer.h"
#include "KyWide.h"

namespace {

// Scheme files are read by load() into a map that find() searches, and makeLexer() turns the lexer
// name a scheme carries into a new QScintilla lexer. Both kinds of scheme share the map, kept
// apart by the key's prefix: "HTML" is stored as "s:html" for syntax and "c:html" for color.
// load() fills a local scheme and stores it only after the whole file has passed, so a failed load
// leaves the earlier scheme in place.
std::u16string keyOf(const std::u16string& name, bool color)
{
    std::u16string key = color ? u"c:" : u"s:";
    for (char16_t c : name) key += KyWide::toLower(c);
    return key;
}

// A missing attribute and a colour Qt cannot parse both give an invalid colour.
QColor colourAttribute(const QXmlStreamAttributes& attributes, const char* name)
{
    const QString value = attributes.value(QLatin1String(name)).toString();
    return value.isEmpty() ? QColor() : QColor(value);
}

}  // namespace

void KySchemeSet::load(const std::u16string& name, const std::u16string& path, bool color)
{
    QFile file(QString::fromStdU16String(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(u"Cannot open the scheme file: " + file.errorString().toStdU16String());
    QXmlStreamReader xml(&file);
    Scheme scheme;
    scheme.color = color;
    bool seen = false;
    while (!xml.atEnd()) {
        // Elements are recognised by name wherever they stand; unknown ones are passed over
        // without an error.
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QStringView element = xml.name();
        if (element == QLatin1String("scheme")) {
            // A missing type attribute reads as empty and is refused as well.
            if (a.value(QLatin1String("type")) != QLatin1String(color ? "color" : "syntax"))
                throw Exception(u"The file is not a " + std::u16string(color ? u"color" : u"syntax") + u" scheme.");
            scheme.lexer = a.value(QLatin1String("lexer")).toString().toStdString();
            seen = true;
        } else if (element == QLatin1String("default")) {
            // Only a valid colour replaces the default, so a file that names just one of the two
            // keeps black text or a white background for the other.
            if (QColor c = colourAttribute(a, "fore"); c.isValid()) scheme.fore = c;
            if (QColor c = colourAttribute(a, "back"); c.isValid()) scheme.back = c;
        } else if (element == QLatin1String("caretline")) {
            scheme.caretLine = colourAttribute(a, "back");
        } else if (element == QLatin1String("selection")) {
            scheme.selection = colourAttribute(a, "back");
        } else if (element == QLatin1String("keywords")) {
            // Line breaks and runs of spaces in the list become single spaces. A child element
            // inside it is a parse error, reported after the loop.
            scheme.keywords = xml.readElementText().simplified().toStdString();
        } else if (element == QLatin1String("style")) {
            StyleColour style;
            style.style = a.value(QLatin1String("id")).toInt();
            style.fore = colourAttribute(a, "fore");
            style.back = colourAttribute(a, "back");
            // Without the attribute bold stays -1; "true" gives 1 and any other text 0.
            if (a.hasAttribute(QLatin1String("bold"))) style.bold = a.value(QLatin1String("bold")) == QLatin1String("true");
            scheme.styles.push_back(style);
        }
    }
    // The loop also ends on a parse error, so this tells a broken file from a finished one. It
    // comes before the test for a scheme so that the parser's own reason is reported.
    if (xml.hasError()) throw Exception(xml.errorString().toStdU16String());
    if (!seen) throw Exception(u"The file holds no scheme.");
    // Loading a name again overwrites the scheme in its map node, so a pointer find() gave earlier
    // then shows the new contents.
    schemes[keyOf(name, color)] = std::move(scheme);
}

const KySchemeSet::Scheme* KySchemeSet::find(const std::u16string& name, bool color) const
{
    if (name.empty()) return nullptr;
    const auto found = schemes.find(keyOf(name, color));
    return found == schemes.end() ? nullptr : &found->second;
}

QsciLexer* KySchemeSet::makeLexer(const std::string& name, QObject* parent)
{
    // Names are matched exactly, unlike scheme names: "HTML" gives null.
    if (name == "html") return new KyHtmlLexer(parent);
    if (name == "xml") return new QsciLexerXML(parent);
    if (name == "css") return new QsciLexerCSS(parent);
    if (name == "javascript") return new QsciLexerJavaScript(parent);
    if (name == "cpp") return new QsciLexerCPP(parent);
    if (name == "pascal") return new QsciLexerPascal(parent);
    if (name == "json") return new QsciLexerJSON(parent);
    if (name == "lua") return new QsciLexerLua(parent);
    if (name == "perl") return new QsciLexerPerl(parent);
    if (name == "python") return new QsciLexerPython(parent);
    if (name == "sql") return new QsciLexerSQL(parent);
    if (name == "tcl") return new QsciLexerTCL(parent);
    return nullptr;
}
