// The placeholder language of inserter items.
#include "KyInserterPlaceholders.h"

#include "KyCommandWord.h"
#include "PathProcessorW.h"
#include "StrStore.h"

namespace {

// Yielded as it stands for %qmv_version%.
constexpr const char16_t* ProgramVersion = u"22.0300";

// Shortens a path for an error text. The negative limit keeps the end, where the file name stands,
// rather than the start.
std::u16string lastCharacters(const std::u16string& path)
{
    StrStore text(path);
    text.limitText(-60);
    return std::u16string(text.c_str(), text.getLength());
}

bool beginsWith(const std::u16string& text, const char16_t* prefix)
{
    // rfind with position 0 can match at the very start alone, so the rest of the text is not
    // searched. An empty prefix matches any text.
    return text.rfind(prefix, 0) == 0;
}

// The path of %2, or nothing with the reason in errors.
std::optional<std::u16string> selectedPath(const KyPlaceholderSource& source, std::u16string& errors)
{
    // Cutting at the first carriage return and then at the first line feed handles either line
    // ending: "a.html\r\nb.html" leaves "a.html".
    std::u16string text = source.selection;
    text = text.substr(0, text.find(u'\r'));
    text = text.substr(0, text.find(u'\n'));
    // An absolute selection needs no base, so it works even when the document has no target yet.
    if (PathProcessorW::isAbsolutePath(text.c_str())) return text;
    std::u16string base = source.fullTarget;
    const bool localFile = base.find(u'\\') != std::u16string::npos || beginsWith(base, u"/");
    if (!base.empty() && beginsWith(text, u"/") && !beginsWith(text, u"//") && localFile) {
        if (source.rootFolder) {
            if (std::optional<std::u16string> folder = source.rootFolder(base)) {
                base = *folder;
                // The dot turns the root-relative text into one relative to the folder just found:
                // "/img/x.png" becomes "./img/x.png".
                text = u"." + text;
            } else {
                return text;  // a local path that starts at the root is absolute
            }
        } else {
            return text;
        }
    }
    if (base.empty()) {
        errors = u"used %2 but can't calculate full path";
        return std::nullopt;
    }
    // The text takes over the base's kind of slash before the two are joined. A backslash anywhere
    // in the base decides first, so a base with both kinds counts as a backslash path.
    if (base.find(u'\\') != std::u16string::npos) {
        for (char16_t& c : text)
            if (c == u'/') c = u'\\';
    } else if (base.find(u'/') != std::u16string::npos) {
        for (char16_t& c : text)
            if (c == u'\\') c = u'/';
    }
    StrStore out;
    int status = -1;
    try {
        status = PathProcessorW::getAbsolutePathFromRelative(
            out, base.c_str(), text.c_str(), PathProcessorW::FlagBaseIsFile | PathProcessorW::FlagModeFromBase);
    } catch (...) {
        status = -1;
    }
    // An exception, a failure status and an empty result all end in the same reason.
    if (status != PathProcessorW::Ok || out.getLength() == 0) {
        errors = u"used %2 but can't calculate full path";
        return std::nullopt;
    }
    return std::u16string(out.c_str(), out.getLength());
}

void appendPath(const KyPlaceholderSource& source, const std::u16string& path, std::u16string& result,
                std::u16string& errors)
{
    // The check is skipped once errors holds a reason, so an earlier one is not replaced here.
    // Without a fileExists function the path counts as missing. The path is appended either way,
    // since errors tells the caller whether to use the result.
    if (source.checkExists && errors.empty() && !(source.fileExists && source.fileExists(path)))
        errors = u"file does not exist: " + lastCharacters(path);
    result += path;
}

void expandName(const KyPlaceholderSource& source, const std::u16string& name, std::u16string& result)
{
    // This name does not begin with "qmv_", so it has to be tested before the branch that hands
    // such names to the environment.
    if (name == u"appdata_qmv") {
        result += source.appData;
    } else if (!beginsWith(name, u"qmv_")) {
        if (source.environment)
            if (std::optional<std::u16string> value = source.environment(name)) result += *value;
    } else if (name == u"qmv_date" || name == u"qmv_time") {
        if (source.now) result += source.now(u"", name == u"qmv_time");
    } else if (beginsWith(name, u"qmv_date_") || beginsWith(name, u"qmv_time_")) {
        // Both prefixes are nine characters long, so "qmv_date_yyyy" leaves the picture "yyyy". An
        // empty picture asks for the same format as plain qmv_date.
        if (source.now) result += source.now(name.substr(9), beginsWith(name, u"qmv_time_"));
    } else if (name == u"qmv_version") {
        result += ProgramVersion;
    }
}

}  // namespace

// errors is not emptied here, so a caller starts with an empty one and can gather reasons over
// several calls. text and result must be different strings, because result is cleared before text
// is read.
void KyExpandPlaceholders(const KyPlaceholderSource& source, const std::u16string& text, std::u16string& result,
                          std::u16string& errors)
{
    result.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != u'%') {
            result += c;
            continue;
        }
        // A "%" at the very end gets 0 as its next character and so falls through to the search
        // for a closing "%", which reports it as missing.
        const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
        if (next == u'%') {
            result += u'%';
            ++i;
        } else if (next >= u'1' && next <= u'4') {
            ++i;
            if (next == u'2') {
                if (!source.hasDocument || !source.selectionAvailable) {
                    errors = u"used %2 but no current document to get selected text from";
                } else if (std::optional<std::u16string> path = selectedPath(source, errors)) {
                    appendPath(source, *path, result, errors);
                }
            } else if (!source.hasDocument) {
                errors = std::u16string(u"used %") + next + u" but no current document";
            } else if (next == u'1') {
                appendPath(source, source.fullTarget, result, errors);
            } else if (next == u'3') {
                std::u16string target = source.fullTarget;
                if (source.mapToUrl)
                    if (std::optional<std::u16string> url = source.mapToUrl(target)) target = *url;
                appendPath(source, target, result, errors);
            } else {
                appendPath(source, source.fileName, result, errors);
            }
        } else {
            const size_t close = text.find(u'%', i + 1);
            if (close == std::u16string::npos) {
                if (!errors.empty()) errors += u"; ";
                errors += u"missing end '%' for start '%' at \"" + text.substr(i) + u"\"";
                return;
            }
            // For "%TEMP%" at i = 0, close is 5 and the name is the four characters from 1. Moving
            // i to close continues after the placeholder, so a "%" inside the inserted value is
            // not expanded again.
            expandName(source, text.substr(i + 1, close - i - 1), result);
            i = close;
        }
    }
}

std::vector<std::u16string> KyExpandArguments(const KyPlaceholderSource& source, const std::u16string& parameters,
                                              std::u16string& errors)
{
    std::vector<std::u16string> arguments;
    std::u16string rest = parameters, word, expanded;
    while (KyCommandWord::next(rest, word)) {
        KyExpandPlaceholders(source, word, expanded, errors);
        // A word that expands to nothing is still added, as an empty argument, so the later
        // arguments keep their positions.
        arguments.push_back(expanded);
    }
    return arguments;
}
