// Scripts in the engine's runs: script documents, and the scripts inside a page.
#include "QxeJsRun.h"

#include "QxeFileCache.h"
#include "QxeFiles.h"
#include "QxeJs.h"
#include "QxeJsLint.h"
#include "QxeText.h"

#include <algorithm>

namespace qxe {

namespace {

// How many errors a check may still report, and what a message must be to be kept.
struct ScriptFilter {
    const Settings& s;
    int32_t mode;
    int64_t errorsLeft;

    bool keep(const js::JsMessage& j, Message& m)
    {
        const std::string_view rule = std::string_view(j.rule).substr(3);  // past "js."
        int row = js::lintRuleRow(rule);
        if (row < 0)
            row = js::lintRuleRow(rule.substr(0, 5) == "early" ? "early" : rule.substr(0, 8) == "encoding" ? "encoding" : "syntax");
        m.id = js::lintRule(row).messageId;
        if (auto it = s.idEnabled.find(m.id); it != s.idEnabled.end() && it->second == 0)
            return false;
        m.type = j.error ? QXETypeError : QXETypeWarning;
        if (auto it = s.typeOverride.find(m.id); it != s.typeOverride.end() && it->second >= QXETypeError && it->second <= QXETypeMessage)
            m.type = it->second;
        if ((mode == QXEModeErrorsOnly && m.type != QXETypeError) || (mode == QXEModeErrorsWarnings && m.type > QXETypeWarning))
            return false;
        if (m.type == QXETypeError && errorsLeft-- <= 0)
            return false;
        m.flags = 0;
        m.line = j.line;
        m.character = j.column;
        m.endLine = j.endLine;
        m.endCharacter = j.endColumn;
        m.text = fromUtf8(j.text);
        m.category = u"JavaScript";
        m.rule = fromUtf8(j.rule);
        m.group = fromUtf8(j.group);
        if (!s.disabledTexts.empty() && s.disabledTexts.count(lowerAsciiCopy(m.text)))
            return false;
        return true;
    }
};

void appendScriptMessages(ScriptFilter& filter, const std::vector<js::JsMessage>& found, std::vector<Message>& out)
{
    for (const js::JsMessage& j : found) {
        Message m;
        if (filter.keep(j, m))
            out.push_back(std::move(m));
    }
}

size_t scriptMessageLimit(const Settings& s)
{
    return size_t(std::clamp<int64_t>(s.integer(QXEConfigIntMaxErrors, DefaultMaxErrors), 0, 1000000)) * 4 + 64;
}

js::Goal goalOfName(std::u16string_view name)
{
    if (iendsWith(name, u".mjs"))
        return js::Goal::Module;
    if (iendsWith(name, u".cjs"))
        return js::Goal::Script;
    return js::Goal::Auto;
}

// The file of a script element's src beside the page, when it names one: a relative path without
// a scheme, its query and fragment left off; empty otherwise.
std::string scriptSourcePath(const Source& page, const std::string& value)
{
    std::string path = value.substr(0, value.find_first_of("?#"));
    if (!page.fromFile || path.empty() || path[0] == '/' || path.find(':') != std::string::npos)
        return {};
    path = percentDecoded(path);
    const size_t slash = page.path.rfind('/');
    return (slash == std::string::npos ? std::string() : page.path.substr(0, slash + 1)) + path;
}

struct ScriptNames {
    std::vector<std::u16string> declared, used;
};

// The names of a script file's top level: the pages of a site mostly share their script files,
// whose names are found once while the file stays as it was.
std::shared_ptr<const ScriptNames> scriptFileNames(const std::string& path)
{
    constexpr size_t MaxSourceBytes = 4 << 20;
    static FileProducts<ScriptNames> kept(64, 32 << 20);
    return kept.get(path, "", MaxSourceBytes, [](const std::string& bytes) {
        ScriptNames names;
        js::scriptNames(bytes, js::Goal::Script, names.declared, names.used);
        return names;
    });
}

// The names each script of a page declares at its top level, and the names all of them declare
// and use (a name used by any other script of the page is no unused declaration).
struct PageNames {
    std::vector<std::vector<std::u16string>> declared;
    std::vector<bool> unread;  // a src whose file could not be read
    js::JsPageNames all;
};

void collectPageNames(const Source& src, const std::vector<PageScript>& scripts, PageNames& names)
{
    names.declared.resize(scripts.size());
    names.unread.resize(scripts.size());
    std::vector<std::u16string> used;
    for (size_t i = 0; i < scripts.size(); ++i) {
        const PageScript& script = scripts[i];
        used.clear();
        if (script.kind == PageScript::Source) {
            const std::string path = scriptSourcePath(src, script.text);
            const auto file = path.empty() ? nullptr : scriptFileNames(path);
            if (!file) {
                names.unread[i] = true;
                names.all.unknownDeclared = names.all.unknownUses = true;
                continue;
            }
            names.declared[i] = file->declared;
            used = file->used;
        } else {
            const js::Goal goal = script.kind == PageScript::Module  ? js::Goal::Module
                                : script.kind == PageScript::Handler ? js::Goal::Handler
                                                                     : js::Goal::Script;
            js::scriptNames(script.text, goal, names.declared[i], used);
        }
        if (script.kind == PageScript::Classic || script.kind == PageScript::Source)
            names.all.declared.insert(names.declared[i].begin(), names.declared[i].end());
        names.all.usedElsewhere.insert(used.begin(), used.end());
    }
}

}  // namespace

bool javaScriptLintOn(const Settings& s)
{
    return (s.flag(QXEConfigWordJavaScriptLint) & QXEConfigJavaScriptLintOn) != 0;
}

void setLintGroups(const Settings& s, js::JsOptions& options)
{
    options.lint = javaScriptLintOn(s);
    options.jshint = (s.flag(QXEConfigWordJSHint) & QXEConfigGroupOn) != 0;
    options.jslint = (s.flag(QXEConfigWordJSLint) & QXEConfigGroupOn) != 0;
}

void scriptDocumentMessages(const Settings& s, const JobData& job, const Source& src, std::vector<Message>& out)
{
    ScriptFilter filter{s, int32_t(job.integer(QXEJobIntMode, QXEModeFull)),
                        std::max<int64_t>(0, s.integer(QXEConfigIntMaxErrors, DefaultMaxErrors))};
    // A script's encoding is UTF-8: its bytes are checked as they are, a byte-order mark left out.
    // When the source already holds the file's own bytes they are not read a second time.
    std::string bytes;
    const bool raw = src.fromFile && !src.bytesAsRead && readFileBytes(src.path, bytes);
    std::string_view text = raw ? std::string_view(bytes) : std::string_view(src.utf8);
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    js::JsOptions options;
    options.goal = goalOfName(job.text(QXEJobTextFile));
    setLintGroups(s, options);
    options.commonJs = iendsWith(job.text(QXEJobTextFile), u".cjs");
    options.limit = scriptMessageLimit(s);
    appendScriptMessages(filter, js::checkScript(text, options), out);
}

void pageScriptMessages(const Settings& s, int32_t mode, const Source& src, const std::vector<PageScript>& scripts, std::vector<Message>& out)
{
    if (scripts.empty())
        return;
    ScriptFilter filter{s, mode, std::max<int64_t>(0, s.integer(QXEConfigIntMaxErrors, DefaultMaxErrors))};
    js::JsOptions groups;
    setLintGroups(s, groups);
    PageNames names;
    if ((groups.lint || groups.jshint || groups.jslint) && scripts.size() > 1)
        collectPageNames(src, scripts, names);
    js::JsPageNames before;  // what the classic scripts so far declare
    before.usedElsewhere = names.all.usedElsewhere;
    before.unknownUses = names.all.unknownUses;
    // The scripts come in the order of the page.
    SourcePlaces places(src);
    for (size_t i = 0; i < scripts.size(); ++i) {
        const PageScript& script = scripts[i];
        if (!names.declared.empty() && (script.kind == PageScript::Classic || script.kind == PageScript::Source)) {
            before.declared.insert(names.declared[i].begin(), names.declared[i].end());
            before.unknownDeclared = before.unknownDeclared || names.unread[i];
        }
        int64_t line = 0;
        int32_t character = 0;
        if (script.kind == PageScript::Source || !places.place(script.offset, line, character))
            continue;
        js::JsOptions options;
        options.goal = script.kind == PageScript::Module ? js::Goal::Module
                     : script.kind == PageScript::Handler ? js::Goal::Handler : js::Goal::Script;
        options.start = {line, character};
        setLintGroups(s, options);
        options.limit = scriptMessageLimit(s);
        // A classic script runs when met; modules, handlers and URLs after the whole page is read.
        options.page = script.kind == PageScript::Classic ? &before : &names.all;
        appendScriptMessages(filter, js::checkScript(script.text, options), out);
    }
}

}  // namespace qxe
