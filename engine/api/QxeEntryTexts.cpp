// The entry points of the engine: texts by id.
#include "QxeEngine.h"

#include "QxeEntryHelpers.h"

#include "QxeA11yColours.h"
#include "QxeDialogs.h"
#include "QxeFiles.h"
#include "QxeHelp.h"
#include "QxeImpl.h"
#include "QxeHelpTables.h"
#include "QxeLinkCheck.h"
#include "QxePathMapping.h"
#include "QxeProfiles.h"
#include "QxeText.h"

#include <tidy/tidy.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <set>

namespace qxe {

// ---------------------------------------------------------------------------------------------
// Texts

const char16_t* impl_QXEGetStringW(int64_t handle, int32_t id)
{
    // The kind decides which group of ids applies. The object itself is fetched by a second
    // lookup, and its own null check covers a handle that has gone in between.
    const auto kind = handles().kind(handle);
    if (!kind)
        return nullptr;
    if (*kind == Kind::Config && entry::inGroup(id, QXEGroupConfigTexts)) {
        auto c = handles().config(handle);
        if (!c)
            return nullptr;
        // text is a reference into the settings, so the lock has to last until giveText has taken
        // it.
        std::lock_guard<std::mutex> lock(c->m);
        const std::u16string& text = c->s.text(id);
        // Only the three ids below have a substitute for an empty setting. Other empty texts go
        // back as an empty string, while null stands for a handle or id that does not fit.
        if (text.empty()) {
            // The engine's own files, so that the editor opens the real ones.
            if (id == QXEConfigTextLogFile)
                return giveText(pathFromBytes(defaultLogFile()));
            if (id == QXEConfigTextLinkCheckerFile)
                return giveText(pathFromBytes(linkCheckerFile(true)));
            // The profile name is read from the same settings under the lock already held; locking
            // c->m again here would deadlock, as std::mutex is not recursive.
            if (id == QXEConfigTextTidyProfilesFile)
                return giveText(pathFromBytes(tidyProfilesFileFor(c->s.text(QXEConfigTextTidyProfile))));
        }
        return giveText(text);
    }
    if (*kind == Kind::Job && entry::inGroup(id, QXEGroupJobTexts)) {
        auto j = handles().job(handle);
        if (!j)
            return nullptr;
        std::lock_guard<std::mutex> lock(j->m);
        if (id == QXEJobTextLastError)
            return giveText(j->lastError);
        return giveText(j->d.text(id));
    }
    if (*kind == Kind::Result && entry::inGroup(id, QXEGroupResultTexts)) {
        auto r = handles().result(handle);
        if (!r)
            return nullptr;
        std::lock_guard<std::mutex> lock(r->m);
        // A text that was never set reads as empty, not as null. The conditional makes a temporary
        // copy, so the pointer handed out must come from giveText's own storage.
        auto it = r->texts.find(id);
        return giveText(it == r->texts.end() ? std::u16string() : it->second);
    }
    return nullptr;
}

// Stores a text in the object behind the handle and answers 0. An unknown handle gives
// QXEFailBadHandle, an id that does not fit the handle's kind falls through to QXEFailBadId, and
// an unreadable options file gives QXEFailRun.
int32_t impl_QXESetStringW(int64_t handle, int32_t id, const char16_t* text)
{
    const auto kind = handles().kind(handle);
    if (!kind)
        return QXEFailBadHandle;
    // t only borrows the caller's buffer, so whatever is kept below is first copied into a string
    // of its own.
    const std::u16string_view t = view(text);
    if (*kind == Kind::Config && entry::inGroup(id, QXEGroupConfigTexts)) {
        if (id == QXEConfigTextVersion)
            return QXEFailBadId;  // the version text belongs to the configuration file
        auto c = handles().config(handle);
        if (!c)
            return QXEFailBadHandle;
        // Called before c->m is taken. Moving it below the lock would deadlock if it takes that
        // mutex itself.
        if (id == QXEConfigTextPathMappings)
            notePathMappingSource(c, true);
        std::u16string problem;
        // Checked before anything is stored, so a refused text leaves the former setting and the
        // modified flag as they were.
        if (id == QXEConfigTextLinkHostConnections && !parseHostConnections(t, problem))
            return QXEFailBadId;
        std::lock_guard<std::mutex> lock(c->m);
        c->s.texts[id] = std::u16string(t);
        // These three texts are stored without marking the configuration as modified. Another id
        // marks it even when the new text equals the old one.
        if (id != QXEConfigTextFile && id != QXEConfigTextName && id != QXEConfigTextOptionsFile)
            c->modified = true;
        return 0;
    }
    if (*kind == Kind::Job && entry::inGroup(id, QXEGroupJobTexts)) {
        if (id == QXEJobTextLastError)
            return QXEFailBadId;
        auto j = handles().job(handle);
        if (!j)
            return QXEFailBadHandle;
        // probe is thrown away; only whether the file can be read counts. Reading happens before
        // j->m is taken, so other users of the job do not wait for the disk. On failure only
        // lastError changes, and the former options file stays set; on success the path is stored
        // further down like an ordinary text.
        if (id == QXEJobTextOptionsFile) {
            // An engine options file for this job: refused unless it reads as one.
            Settings probe;
            std::u16string error;
            if (!readSettings(pathBytes(t), probe, error)) {
                std::lock_guard<std::mutex> lock(j->m);
                j->lastError = error;
                return QXEFailRun;
            }
        }
        std::lock_guard<std::mutex> lock(j->m);
        // Adds to the job's lines instead of replacing them. An empty text is handled apart so
        // that it counts as one empty line.
        if (id == QXEJobTextAppendLines) {
            if (t.empty())
                j->d.lines.emplace_back();
            else
                appendLines(t, j->d.lines);
        } else if (id == QXEJobTextHeaderLine) {
            // Header lines pile up too, one entry a call, and the text is not split here.
            j->d.headerLines.emplace_back(t);
        } else {
            j->d.texts[id] = std::u16string(t);
        }
        return 0;
    }
    if (*kind == Kind::Result && entry::inGroup(id, QXEGroupResultTexts)) {
        auto r = handles().result(handle);
        if (!r)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(r->m);
        r->texts[id] = std::u16string(t);
        return 0;
    }
    return QXEFailBadId;
}

namespace {

// A result's indexed text (QXEGetString2W).
// held: the calling thread holds the result (Handles::resultForCall), which then outlives the call.
const char16_t* resultText(Result& r, int32_t id, int64_t index, bool held)
{
    // These ids are answered before the lock below is taken; the remaining ids need it, since they
    // may build and store lines in the result.
    if (id == QXEMessageText || id == QXEMessageExactText || id == QXEMessageCategory ||
        id == QXEMessageRule || id == QXEMessageGroup) {
        // Without the result's lock: a message's texts do not change. A held result's own text
        // stays valid until the thread's next call, as a given text must: no copy is made.
        const Message* m = entry::messageAt(r, index);
        if (!m)
            return nullptr;
        // QXEMessageText and QXEMessageExactText have no branch of their own: both end at m->text.
        const std::u16string& text = id == QXEMessageCategory ? m->category
                                   : id == QXEMessageRule   ? m->rule
                                   : id == QXEMessageGroup  ? m->group
                                                            : m->text;
        // Without a hold, the caller's shared pointer may be the last owner and is gone on return,
        // so the text has to be copied out first.
        return held ? text.c_str() : giveText(text);
    }
    std::lock_guard<std::mutex> lock(r.m);
    // Indexes count from 0. One outside the list gives null, while an empty line gives an empty
    // text, so a caller can read on until null. The size is cast to int64_t to keep the comparison
    // signed.
    auto lineOf = [index](const std::vector<std::u16string>& lines) -> const char16_t* {
        if (index < 0 || index >= int64_t(lines.size()))
            return nullptr;
        return giveText(lines[size_t(index)]);
    };
    switch (id) {
    case QXEResultLineOutput: return lineOf(outputOf(r));
    case QXEResultLineStructure: return lineOf(structureOf(r));
    case QXETagName: {
        const auto& tags = entry::tagsOf(r);
        if (index < 0 || index >= int64_t(tags.size()))
            return nullptr;
        return giveText(tags[size_t(index)].name);
    }
    // The XML lines are made on the first request and kept in the result, so reading them one call
    // at a time does not build them again for every line. The check and the build share the lock,
    // so two threads cannot both build. The CSV lines work the same way.
    case QXEResultLineXml:
        if (!r.xml)
            r.xml = xmlLines(r);
        return lineOf(*r.xml);
    case QXEResultLineCsv:
        if (!r.csv)
            r.csv = csvLines(r);
        return lineOf(*r.csv);
    default:
        return nullptr;
    }
}

}  // namespace

const char16_t* impl_QXEGetString2W(int64_t handle, int32_t id, int64_t index)
{
    // A result first, in one lookup (its messages' texts are read one call each).
    std::shared_ptr<Result> keep;
    // keep stays empty when the calling thread already holds the result; otherwise it owns the
    // result until this function returns. That is why !keep is passed as held.
    if (Result* rp = handles().resultForCall(handle, keep))
        return resultText(*rp, id, index, !keep);
    const auto kind = handles().kind(handle);
    if (!kind)
        return nullptr;
    if (*kind == Kind::Job && id == QXEJobSourceLine) {
        auto j = handles().job(handle);
        if (!j)
            return nullptr;
        std::lock_guard<std::mutex> lock(j->m);
        const std::vector<std::u16string>* lines = &j->d.lines;
        if (readsFile(j->d)) {
            // The file is loaded on the first request and kept in the job. The entry is made
            // before loading, so after a failed load it stays there unfilled, and later calls do
            // not read the file again here.
            if (!j->fileLines) {
                Source src;
                std::u16string error;
                // Made from a value: clang does not yet see a nested type with member initializers as
                // default-constructible where std::optional asks.
                auto& file = j->fileLines.emplace(Job::FileSource{});
                // Decoded from another code page, a file keeps its lines as decoded, not round-tripped.
                if (loadSource(j->d, src, error, SourceLines::Decoded)) {
                    // Two forms are kept: decoded text as a list of lines, or else the UTF-8 bytes
                    // with the start of each line, from which a line is converted when asked for.
                    file.decoded = !src.bytesAsRead;
                    if (file.decoded) {
                        file.lines = std::move(src.lines);
                    } else {
                        file.utf8 = std::move(src.utf8);
                        file.lineStarts = std::move(src.lineStarts);
                    }
                }
            }
            const Job::FileSource& file = *j->fileLines;
            if (!file.decoded) {
                if (index < 0 || index >= int64_t(file.lineStarts.size()))
                    return nullptr;
                return giveText(fromUtf8(lineOf(file.utf8, file.lineStarts, index + 1)));
            }
            lines = &file.lines;
        }
        if (index < 0 || index >= int64_t(lines->size()))
            return nullptr;
        return giveText((*lines)[size_t(index)]);
    }
    if (*kind == Kind::Config) {
        // The range is checked on the 64-bit index before the cast. Cast first, 4294967296 would
        // become 0 and pass as the first mode.
        if (id == QXEConfigModeName)
            return index >= 0 && index < modeCount() ? giveText(modeName(int32_t(index))) : nullptr;
        if (id == QXEConfigTagFlagText)
            return giveText(u"");  // no tag-name program flags are described
        if (id == QXEConfigTidyProfileName || id == QXEConfigTidyProfileHint) {
            // The list is fetched anew on each call, so an index is good only while the profiles
            // stay the same. p refers into this local list, so its text must be copied out before
            // returning.
            const std::vector<TidyProfile> profiles = tidyProfiles();
            if (index < 0 || index >= int64_t(profiles.size()))
                return nullptr;
            const TidyProfile& p = profiles[size_t(index)];
            return giveText(id == QXEConfigTidyProfileName ? p.name : p.hint);
        }
        return nullptr;
    }
    return nullptr;
}

const char16_t* impl_QXEGetString3W(int32_t id)
{
    // This text is computed, not looked up in the stored ones, and impl_QXESetString3W refuses to
    // set it.
    if (id == QXEGlobalTextProgramInfo)
        return giveText(entry::programInformation());
    if (!entry::inGroup(id, QXEGroupGlobalTexts))
        return nullptr;
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.m);
    auto it = g.texts.find(id);
    return giveText(it == g.texts.end() ? std::u16string() : it->second);
}

int32_t impl_QXESetString3W(int32_t id, const char16_t* text)
{
    if (!entry::inGroup(id, QXEGroupGlobalTexts) || id == QXEGlobalTextProgramInfo)
        return QXEFailBadId;
    // These two ids are actions: nothing is stored in g.texts, and the answer is the index from
    // linkAdd, not a plain 0 for success. An index too large for int32_t becomes QXEFailRun
    // instead of wrapping to a wrong number.
    if (id == QXEGlobalTextAddLink || id == QXEGlobalTextAddHost) {
        const int64_t index = linkAdd(view(text), id == QXEGlobalTextAddHost);
        return index > INT32_MAX ? QXEFailRun : int32_t(index);
    }
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.m);
    g.texts[id] = std::u16string(view(text));
    return 0;
}

const char16_t* impl_QXEGetString4W(int64_t handle, int32_t id, int64_t variable, int64_t element)
{
    auto r = handles().result(handle);
    if (!r || id != QXEVariableText)
        return nullptr;
    std::lock_guard<std::mutex> lock(r->m);
    if (variable < 0 || variable >= int64_t(r->variables.size()))
        return nullptr;
    const Variable& v = r->variables[size_t(variable)];
    // A variable keeps its elements in ints or in texts, as isInteger says; v.size() has to match
    // the list read below.
    if (element < 0 || element >= int64_t(v.size()))
        return nullptr;
    return v.isInteger ? giveText(number(v.ints[size_t(element)])) : giveText(v.texts[size_t(element)]);
}

namespace {

// The editor's colour under the caret: CSS's named colours, from the one table of them.
const char16_t* colourValue(std::u16string_view name)
{
    // Up to 40 ASCII characters pass. With other characters refused, lowering ASCII letters is
    // enough to ignore case: "Red" is looked up as "red".
    if (name.empty() || name.size() > 40 || std::any_of(name.begin(), name.end(), [](char16_t c) { return c > 0x7F; }))
        return nullptr;
    const std::optional<Colour> colour = namedColour(lowerAsciiCopy(toUtf8(name)));
    return colour ? giveText(fromUtf8(colourText(*colour))) : nullptr;
}

}  // namespace

const char16_t* impl_QXEGetString5W(int32_t id, const char16_t* text)
{
    if (id == QXEColourValue)
        return colourValue(trim(view(text)));
    if (id == QXELinkStatusText || id == QXELinkComment || id == QXELinkContentType) {
        const char16_t* given = nullptr;
        // The outcome is used only inside the callback, so its text is copied there and just the
        // pointer leaves. Null means no outcome was found or the text asked for is empty.
        readLinkOutcome(view(text), [&](const LinkOutcome* found) {
            if (!found)
                return;
            const std::u16string& t = id == QXELinkStatusText ? found->status
                                      : id == QXELinkComment  ? found->comment
                                                              : found->contentType;
            given = t.empty() ? nullptr : giveText(t);
        });
        return given;
    }
    const std::u16string_view name = trim(view(text));
    switch (id) {
    case QXECssPropertyDescription: return helpDescription(HelpKind::CssProperty, name);
    case QXECssPropertyIntro: {
        const char16_t* d = helpDescription(HelpKind::CssProperty, name);
        // The joined string is complete before giveText runs, so d may even point into the text
        // given last.
        return d ? giveText(std::u16string(name) + u": " + d) : nullptr;
    }
    case QXEElementDescription:
        // Elements first ("title" is an attribute too), then ARIA and other attributes.
        if (const char16_t* d = helpDescription(HelpKind::Element, name))
            return d;
        if (const char16_t* d = helpDescription(HelpKind::AriaAttribute, name))
            return d;
        return helpDescription(HelpKind::Attribute, name);
    case QXECssFunctionDescription: return entry::cssNameDescription(name);
    // The first kind that knows the name wins: function, pseudo-element, then pseudo-class. A name
    // known only as a pseudo-class, say "hover", gives ":hover: " and its description.
    case QXECssFunctionIntro: {
        if (const char16_t* d = helpDescription(HelpKind::CssFunction, name))
            return giveText(std::u16string(name) + u"(): " + d);
        if (const char16_t* d = helpDescription(HelpKind::PseudoElement, name))
            return giveText(u"::" + std::u16string(name) + u": " + d);
        if (const char16_t* d = helpDescription(HelpKind::PseudoClass, name))
            return giveText(u":" + std::u16string(name) + u": " + d);
        return nullptr;
    }
    case QXEPathToUrl: case QXERootRelativeFolder: {
        // The path goes in untrimmed, unlike the names above, as spaces can belong to a path.
        const std::optional<std::u16string> mapped = mapPath(id, view(text));
        return mapped ? giveText(*mapped) : nullptr;
    }
    default: return nullptr;
    }
}

const char16_t* impl_QXEGetString6W(int32_t id, int32_t n)
{
    if (id == QXETypeNames) {
        // Relies on the type ids being consecutive, with QXETypeError lowest and QXETypeMessage
        // highest.
        if (n < QXETypeError || n > QXETypeMessage)
            return nullptr;
        return giveText(typeName(n));
    }
    if (id == QXEToolNames) {
        switch (n) {
        case QXEJobTypeLowercase: return giveText(u"Lowercase");
        case QXEJobTypeUppercase: return giveText(u"Uppercase");
        case QXEJobTypeStrip: return giveText(u"Strip");
        case QXEJobTypeTemplate: return giveText(u"Template");
        case QXEJobTypeConvert: return giveText(u"Convert");
        case QXEJobTypeQuote: return giveText(u"Quote");
        case QXEJobTypeTidyAsk: case QXEJobTypeTidy: return giveText(u"HTML Tidy");
        case QXEJobTypeMapLinks: return giveText(u"Map Links");
        default: return nullptr;
        }
    }
    if (id == QXECategoryNames) {
        switch (n) {
        case QXECategoryGeneral: return giveText(u"General");
        case QXECategoryStyle: return giveText(u"Style");
        case QXECategoryAccessibility: return giveText(u"Accessibility");
        default: return nullptr;
        }
    }
    return nullptr;
}

// A root-relative link ("/p01.html") of a local page under a mapped folder starts from that
// folder, as the web server that publishes it would take it; empty when no mapping applies.
static std::u16string rootRelativeThroughMapping(const std::u16string& base, const std::u16string& ref)
{
    // A link such as "//host/a" names a host, so it is not root-relative. The empty answer tells
    // the caller to resolve the link in the ordinary way.
    if (ref.empty() || ref[0] != u'/' || ref.substr(0, 2) == u"//" || !istartsWith(base, u"file:"))
        return {};
    const std::optional<std::u16string> folder = mapPath(QXERootRelativeFolder, base);
    if (!folder)
        return {};
    // Dot segments stop at the folder, as they stop at a server's root.
    const std::u16string atRoot = resolveUrl(u"file:///", ref);
    const std::u16string folderUrl = fileUrlFromPath(*folder);
    if (atRoot.rfind(u"file:///", 0) != 0 || folderUrl.empty())
        return {};
    return folderUrl + atRoot.substr(8);
}

const char16_t* impl_QXEGetString8W(int64_t handle, int32_t id, const char16_t* text)
{
    auto r = handles().result(handle);
    if (!r || id != QXEAbsoluteLink)
        return nullptr;
    std::lock_guard<std::mutex> lock(r->m);
    std::u16string reason;
    const std::u16string base = entry::linkBase(*r, reason);
    const std::u16string ref(trim(view(text)));
    // The mapping goes first, because plain resolving would take "/p01.html" from the root of the
    // file system. If both fail, a link with a scheme of its own stands as it is.
    std::u16string abs = rootRelativeThroughMapping(base, ref);
    if (abs.empty())
        abs = resolveUrl(base, ref);
    if (abs.empty() && hasScheme(ref))
        abs = ref;
    // The caller gets an empty text, not null, and finds the cause under this id; the reason from
    // linkBase is preferred to the general sentence.
    if (abs.empty())
        r->texts[QXEResultTextLinkProblem] = reason.empty() ? u"The link cannot be made absolute." : reason;
    return giveText(abs);
}

int32_t impl_QXESetString7W(int32_t id, int64_t index, const char16_t* text)
{
    // Relies on the link list ids lying together between first and last. The index is passed on
    // unchecked, so judging it is left to linkSetText.
    if (id < QXELinkListTextFirst || id > QXELinkListTextLast)
        return QXEFailBadId;
    return linkSetText(id, index, view(text));
}

}  // namespace qxe
