// HTML and XHTML checks and the HTML Tidy tool, both through libtidy.
#include "QxeTidy.h"

#include "QxeA11y.h"
#include "QxeGroups.h"
#include "QxeConformance.h"
#include "QxeCrowdedTags.h"
#include "QxeCssRun.h"
#include "QxeJsRun.h"
#include "QxeDepthGuard.h"
#include "QxeJsonRun.h"
#include "QxePageFacts.h"
#include "QxeText.h"
#include "QxeTidyOwnMessages.h"
#include "QxeTidyReports.h"
#include "QxeTidyStack.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qxe {

namespace tidyrun {

namespace {

// libtidy sets the process locale from the environment when it creates its first document unless
// a language was chosen: choose English once, before any document exists. No document is made
// here: libtidy's first one keeps nothing of its allocator's past its release, so it may as well
// be the first guarded one.
void initTidy()
{
    static std::once_flag once;
    std::call_once(once, [] { tidySetLanguage("en"); });
}

// libtidy 5.6 keeps one tag table for all documents and changes it while it parses (per the
// document type), so two documents must never be worked on at once: everything between
// tidyCreate and tidyRelease runs under this lock.
std::mutex& tidyMutex()
{
    static std::mutex m;
    return m;
}

int parseDocument(TidyDoc doc, const std::string& utf8)
{
    if (utf8.empty())
        return tidyParseString(doc, "");
    TidyBuffer in;
    tidyBufInit(&in);
    tidyBufAttach(&in, reinterpret_cast<byte*>(const_cast<char*>(utf8.data())), uint(utf8.size()));
    const int rc = tidyParseBuffer(doc, &in);
    tidyBufDetach(&in);
    return rc;
}

// The messages of a document from `first` on, in page order: at most the setting's number of
// errors, the first in the page, and a last message (a note on the report, shown in every mode)
// saying how many more there were; each text one line.
void limitAndKeepOnOneLine(const Settings& s, Result& r, size_t first)
{
    const int64_t maxErrors = std::max<int64_t>(0, s.integer(QXEConfigIntMaxErrors, DefaultMaxErrors));
    int64_t errors = 0, leftOut = 0, leftOutLine = 0;
    const auto from = r.messages.begin() + ptrdiff_t(first);
    r.messages.erase(std::remove_if(from, r.messages.end(),
                                    [&](const Message& m) {
                                        if (m.type != QXETypeError || ++errors <= maxErrors)
                                            return false;
                                        if (leftOut++ == 0)
                                            leftOutLine = m.line;
                                        return true;
                                    }),
                     r.messages.end());
    if (leftOut > 0) {
        Message m;
        m.type = QXETypeMessage;
        m.line = leftOutLine;
        m.id = QXEMessageIdTooManyErrors;
        m.text = u"More than " + number(maxErrors) + u" errors: the other " + number(leftOut) +
                 u", from this line on, were left out.";
        r.messages.push_back(std::move(m));
    }
    for (size_t k = first; k < r.messages.size(); ++k)
        keepOnOneLine(r.messages[k].text);
}

// A message kept for the result: libtidy's by its text's number in the table, the engine's own
// (extras) by numbers after those.
struct Kept {
    int64_t line;
    int32_t character;
    int32_t span;
    int32_t type;
    uint32_t flags;
    int32_t id;
    uint32_t text;
};

// libtidy's findings that are no fault of modern HTML, or that the built tree (when there is one)
// judges itself.
bool leftToTheTree(const Reported& rep, const Collected& collected, const Conformance* tree, const Source& src)
{
    const Named named = namedIn(collected.texts.text(rep.named));
    return validModernHtml(rep.code, named, collected.customElements) ||
           (tree && ((judgedOnTheBuiltTree(rep.code, named) && !(rep.crowded && aboutAnAttributesName(rep.code))) ||
                     onForeignElement(*tree, src, rep.line, named)));
}

// What the configuration lets through: the message groups, the mode, messages turned off by
// number or by text, and types changed by number.
struct MessageChoice {
    const Settings& s;
    int32_t mode;
    const Collected& collected;
    // The message groups: libtidy's accessibility checks, and its other messages.
    bool tidyOn = s.flag(QXEConfigWordTidyMessages) & QXEConfigTidyMessagesOn;
    bool accessibilityOn = s.flag(QXEConfigWordAccessibility) & QXEConfigAccessibilityOn;
    std::vector<int8_t> disabled =
        std::vector<int8_t>(s.disabledTexts.empty() ? 0 : collected.texts.size(), -1);  // -1 not known yet

    bool keeps(const Reported& rep, Kept& k)
    {
        if (!(k.flags & QXEMessageAccessibility) && conformanceError(rep.code))
            k.type = QXETypeError;
        // A repeated attribute is a fault of the markup the tree's checks leave to libtidy's words.
        if (!((k.flags & QXEMessageAccessibility) ? accessibilityOn : tidyOn || rep.code == REPEATED_ATTRIBUTE))
            return false;
        if ((mode == QXEModeErrorsOnly && k.type != QXETypeError) ||
            (mode == QXEModeErrorsWarnings && k.type > QXETypeWarning))
            return false;
        if (auto it = s.idEnabled.find(k.id); it != s.idEnabled.end() && it->second == 0)
            return false;
        if (auto it = s.typeOverride.find(k.id);
            it != s.typeOverride.end() && it->second >= QXETypeError && it->second <= QXETypeMessage)
            k.type = it->second;
        if (!disabled.empty()) {
            int8_t& off = disabled[rep.text];
            if (off < 0)
                off = s.disabledTexts.count(lowerAsciiCopy(fromUtf8(collected.texts.text(rep.text)))) ? 1 : 0;
            if (off)
                return false;
        }
        return true;
    }
};

// libtidy's messages the result keeps, each with its character and its tag's span.
void keepLibtidys(const Settings& s, int32_t mode, const Source& src, const Collected& collected,
                  const std::vector<Message>& extras, const Conformance* tree, std::vector<Kept>& kept)
{
    MessageChoice choice{s, mode, collected};
    ColumnCursor cursor(src);
    // The attributes the tree said its element does not take (element and attribute, as libtidy's
    // reports name them): of a crowded tag's repeated attribute libtidy says it again where the
    // repeat stands.
    std::unordered_set<std::string> treeSaid;
    if (tree && std::any_of(extras.begin(), extras.end(), [](const Message& m) { return m.id == QXEMessageIdUnknownAttribute; }))
        for (const ConformanceFinding& f : tree->findings)
            if (f.id == QXEMessageIdUnknownAttribute && !f.attribute.empty())
                treeSaid.insert(namedText(f.element, f.attribute));
    int64_t spanLine = -1;
    size_t spanByte = 0;
    int32_t span = 0;
    for (const Reported& rep : collected.list) {
        Kept k{rep.line, 0, 0, 0, 0, static_cast<int32_t>(rep.code), rep.text};
        if (leftToTheTree(rep, collected, tree, src))
            continue;
        k.type = messageType(rep.level, k.flags);
        if (k.type == NotReported)
            continue;
        if (tree && aboutACopy(rep, namedIn(collected.texts.text(rep.named)), cursor))
            continue;
        if (rep.crowded && rep.code == PROPRIETARY_ATTRIBUTE && !treeSaid.empty()) {
            const Named named = namedIn(collected.texts.text(rep.named));
            if (treeSaid.count(namedText(named.element, named.first)))
                continue;
        }
        if (!choice.keeps(rep, k))
            continue;
        size_t at = 0;
        k.character = cursor.character(rep.line, rep.column, at);
        // Many messages at one tag (one per attribute) measure it once.
        if (rep.line != spanLine || at != spanByte) {
            spanLine = rep.line;
            spanByte = at;
            span = spanAt(cursor.bytes(), at);
        }
        k.span = span;
        kept.push_back(k);
    }
}

// The kept messages into the result, in their order; a text is converted once however many
// messages say it.
void appendKept(const std::vector<Kept>& kept, const Collected& collected, std::vector<Message>& extras,
                uint32_t extraText, Result& r)
{
    std::vector<std::u16string> texts(collected.texts.size());
    std::vector<bool> converted(texts.size(), false);
    r.messages.reserve(r.messages.size() + kept.size() + 1);
    for (const Kept& k : kept) {
        if (k.text >= extraText) {
            r.messages.push_back(std::move(extras[k.text - extraText]));
            continue;
        }
        Message m;
        m.type = k.type;
        m.line = k.line;
        m.character = k.character;
        m.span = k.span;
        m.flags = k.flags;
        m.id = k.id;
        if (!converted[k.text]) {
            texts[k.text] = fromUtf8(collected.texts.text(k.text));
            converted[k.text] = true;
        }
        m.text = texts[k.text];
        // libtidy's own key of its message code names the rule, never its wording.
        if (const char* key = tidyErrorCodeAsKey(uint(k.id)))
            m.rule = u"tidy." + fromUtf8(key);
        m.group = u"tidy";
        if (k.flags & QXEMessageAccessibility) {
            m.category = u"Accessibility";
            m.group = u"accessibility";
        }
        r.messages.push_back(std::move(m));
    }
}

// The result's messages from what libtidy reported, and the engine's own (extras) after them. In
// libtidy's order: the limit of errors, the mode and the configuration's message options; then
// line order, keeping that order otherwise. Each message is made once, in its place; a text is
// converted once however many messages say it. libtidy's findings the built tree judges are left out
// when it was built (tree).
void makeMessages(const Settings& s, int32_t mode, const Source& src, const Collected& collected,
                  std::vector<Message> extras, const Conformance* tree, Result& r)
{
    // Texts from here on stand for the engine's own messages, after libtidy's.
    const auto extraText = static_cast<uint32_t>(collected.texts.size());
    std::vector<Kept> kept;
    kept.reserve(collected.list.size() + 1);
    // The engine's own texts are disabled as libtidy's are (they keep libtidy's wording where
    // they say what it said: "<foo> is not recognized!").
    keepLibtidys(s, mode, src, collected, extras, tree, kept);
    if (!s.disabledTexts.empty())
        std::erase_if(extras, [&s](const Message& m) { return s.disabledTexts.count(lowerAsciiCopy(m.text)) > 0; });
    mergeSameFaults(extras);
    for (size_t i = 0; i < extras.size(); ++i) {
        const Message& m = extras[i];
        kept.push_back(Kept{m.line, m.character, m.span, m.type, m.flags, m.id, extraText + static_cast<uint32_t>(i)});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& x, const Kept& y) {
        return x.line != y.line ? x.line < y.line : x.character < y.character;
    });
    const size_t first = r.messages.size();
    appendKept(kept, collected, extras, extraText, r);
    // A message at a tag ends where the tag does (a tag's span is measured on its line).
    for (size_t i = first; i < r.messages.size(); ++i)
        if (Message& m = r.messages[i]; m.span > 0 && m.line > 0 && m.endLine == 0) {
            m.endLine = m.line;
            m.endCharacter = m.character + m.span;
        }
    limitAndKeepOnOneLine(s, r, first);
}

// The headings that skip a level, as the engine's own messages at their start tags.
void headingMessages(const Settings& s, int32_t mode, const Source& src, const PageFacts& facts, std::vector<Message>& out)
{
    SourcePlaces places(src);
    for (const PageFacts::Heading& h : facts.skippedLevels) {
        int64_t line = 0;
        int32_t character = 0;
        if (!places.place(h.offset, line, character))
            continue;
        const int32_t span = spanAt(src.lineBytes(line), h.offset - src.lineStarts[size_t(line - 1)]);
        const int skipped = h.level - h.previous - 1;
        addOwnMessage(s, mode, QXEMessageIdHeadingSkipsLevel, line, character, span,
                      u"The heading <h" + number(h.level) + u"> follows the heading <h" + number(h.previous) +
                          u">, skipping " + number(skipped) + (skipped == 1 ? u" heading level." : u" heading levels."),
                      out);
    }
}

// The tree the standard's parsing algorithm builds, made beside libtidy's work on a thread kept
// from the pages before (runBeside), or on one of its own when none can be had (null where the
// markup nests too deep to be built). Unjudged, it gives only what the page says of itself.
class BuiltTree {
public:
    BuiltTree(const Source& src, bool judged, bool accessibility, GroupSwitches groups)
        : groups_(std::move(groups))
    {
        auto promise = std::make_shared<std::promise<Conformance>>();
        const GroupSwitches* on = &groups_;
        std::function<void()> work = [promise, &src, judged, accessibility, on] {
            try {
                promise->set_value(check(src, judged, accessibility, on));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        };
        pending_ = promise->get_future();
        if (runBeside(work))
            return;
        try {
            pending_ = std::async(std::launch::async,
                                  [&src, judged, accessibility, on] { return check(src, judged, accessibility, on); });
        } catch (const std::system_error&) {
            pending_ = std::future<Conformance>();
            tree_ = check(src, judged, accessibility, on);  // no thread to be had
            ready_ = true;
        }
    }
    ~BuiltTree()
    {
        if (pending_.valid())
            pending_.wait();
    }
    BuiltTree(const BuiltTree&) = delete;
    BuiltTree& operator=(const BuiltTree&) = delete;
    Conformance* get()
    {
        if (!ready_) {
            tree_ = pending_.get();
            ready_ = true;
        }
        return tree_.parsed ? &tree_ : nullptr;
    }

private:
    // The parser compares each attribute of a tag with the tag's earlier ones: it gets crowded
    // tags with their first attributes only, as libtidy does, every byte in its place.
    static Conformance check(const Source& src, bool judged, bool accessibility, const GroupSwitches* groups)
    {
        const std::string uncrowded = withCrowdedAttributesBlankedInPlace(src.utf8, findCrowdedTags(src.utf8));
        const BuiltTreeCheck above = [accessibility, groups](const GumboNode& document, std::string_view text, Conformance& c) {
            if (accessibility)
                checkAccessibility(document, text, c.findings, groups ? std::string_view(groups->address) : std::string_view());
            if (groups && groups->any())
                checkGroups(document, text, c.styles, *groups, c.findings);
        };
        return checkConformance(uncrowded.empty() ? src.utf8 : uncrowded, MaxNesting, above, judged);
    }

    GroupSwitches groups_;  // before the work that reads it

    std::future<Conformance> pending_;
    Conformance tree_;
    bool ready_ = false;
};

// libtidy set for a check: UTF-8 in and out, the current standard's elements it does not know.
void configureCheck(TidyDoc doc)
{
    tidySetInCharEncoding(doc, "utf8");
    tidySetOutCharEncoding(doc, "utf8");
    tidyOptSetBool(doc, TidyMark, no);  // no generator element in the structure
    // Elements of the current standard libtidy does not know, and custom elements, which may
    // hold blocks.
    tidyOptSetValue(doc, TidyBlockTags, ModernBlockElements);
    tidyOptSetValue(doc, TidyInlineTags, ModernInlineElements);
    tidyOptSetInt(doc, TidyUseCustomTags, TidyCustomBlocklevel);
    // Empty elements are valid (an icon's <span></span>); a check trims nothing.
    tidyOptSetBool(doc, TidyDropEmptyElems, no);
    // Browsers keep the first of an attribute given twice: what libtidy says it drops is the later.
    tidyOptSetInt(doc, TidyDuplicateAttrs, TidyKeepFirst);
}

// libtidy's parse, repair and diagnostics on its own stack; false when it nested deeper than that
// stack allows and was stopped (rc is libtidy's answer).
bool parseOnTidyStack(TidyStackGuard& guard, TidyDoc doc, const std::string& utf8, int& rc)
{
    struct Steps {
        TidyDoc doc;
        const std::string& utf8;
        int rc;
    } steps{doc, utf8, 0};
    const bool finished = guard.run(
        +[](void* context) {
            Steps& st = *static_cast<Steps*>(context);
            st.rc = parseDocument(st.doc, st.utf8);
            if (st.rc >= 0)
                st.rc = tidyCleanAndRepair(st.doc);
            if (st.rc >= 0)
                st.rc = tidyRunDiagnostics(st.doc);
        },
        &steps);
    rc = steps.rc;
    return finished;
}

// The engine's own messages on a page (libtidy's answer rc, finished: libtidy read it whole, or was
// not asked), and the result's messages made with libtidy's.
void checkMessages(const Settings& s, int32_t mode, const Source& src, BuiltTree& built, int rc, bool finished,
                   const Collected& collected, Result& r)
{
    const Conformance* tree = built.get();
    std::vector<Message> extras;
    if (tree && tree->tooDeepAt != std::string_view::npos) {
        // The tree browsers build nests deeper than the limit: refused as libtidy's would be.
        r.messages.push_back(tooDeepMessage(src, tree->tooDeepAt));
        return;
    }
    if (rc < 0) {
        Message m;
        m.type = QXETypeError;
        m.text = u"The document could not be read as HTML.";
        extras.push_back(std::move(m));
    }
    if (!finished)
        extras.push_back(tooDeepMessage(src, std::string_view::npos));
    encodingMessages(s, mode, src, extras);
    if (finished && rc >= 0) {
        doctypeMessage(s, mode, src, extras);
        tagSyntaxMessages(s, mode, src, extras);
        if (tree) {
            treeMessages(s, mode, src, *tree, extras);
            pageStyleMessages(s, mode, src, tree->styles, extras);
            pageJsonMessages(s, mode, src, tree->jsonBlocks, extras);
            pageScriptMessages(s, mode, src, tree->scripts, extras);
            headingMessages(s, mode, src, tree->facts, extras);
        }
    }
    makeMessages(s, mode, src, collected, std::move(extras), tree, r);
}

// libtidy's own findings on the page (its HTML Tidy group), collected; rc is libtidy's answer;
// false when libtidy nested deeper than its stack allows and was stopped.
bool collectLibtidys(const Source& src, Collected& collected, int& rc)
{
    initTidy();
    // A template's contents are a fragment of their own (table rows, list items ...), which
    // libtidy would parse as the template's children: it gets blanks in their place.
    const std::string inert = withoutTemplateContents(src.utf8);
    const std::string closed = withAbruptCommentsBlanked(inert.empty() ? src.utf8 : inert);
    const std::string& markup = !closed.empty() ? closed : inert.empty() ? src.utf8 : inert;
    // Tags with more attributes than libtidy takes in linear time: it gets their first ones here,
    // the rest after the page, a slice at a time.
    const std::vector<CrowdedTag> crowded = findCrowdedTags(markup);
    const std::string uncrowded = crowded.empty() ? std::string() : withCrowdedAttributesBlanked(markup, crowded);
    std::lock_guard<std::mutex> lock(tidyMutex());
    TidyStackGuard guard(src.utf8.size());
    TidyDoc doc = tidyCreateWithAllocator(guard.allocator());
    tidySetAppData(doc, &collected);
    tidySetMessageCallback(doc, collectMessage);
    configureCheck(doc);
    const bool finished = parseOnTidyStack(guard, doc, crowded.empty() ? markup : uncrowded, rc);
    if (finished)
        tidyRelease(doc);
    else
        collected.list.clear();  // libtidy nested deeper than its stack allows and was stopped
    if (finished && rc >= 0 && !crowded.empty())
        addCrowdedReports(checkCrowdedAttributes(markup, crowded, configureCheck), crowdedTagPlaces(src, crowded),
                          collected);
    return finished;
}

bool tidyNow(const Source& src, const std::string& profile, std::vector<std::u16string>& out, std::u16string& error)
{
    initTidy();
    std::lock_guard<std::mutex> lock(tidyMutex());
    TidyStackGuard guard(src.utf8.size());
    TidyDoc doc = tidyCreateWithAllocator(guard.allocator());
    TidyBuffer errors, output;
    tidyBufInit(&errors);
    tidyBufInit(&output);
    tidySetErrorBuffer(doc, &errors);
    if (!profile.empty()) {
        // A profile is libtidy's own configuration file. Where libtidy reads and writes stays
        // the engine's: a profile names no files and writes nothing back.
        if (tidyLoadConfig(doc, profile.c_str()) < 0 || tidyConfigErrorCount(doc) > 0) {
            error = u"HTML Tidy did not change the document because its profile \"" + pathFromBytes(profile) +
                    u"\" cannot be read or has options HTML Tidy does not know.";
            tidyBufFree(&errors);
            tidyBufFree(&output);
            tidyRelease(doc);
            return false;
        }
        for (const TidyOptionId id : {TidyWriteBack, TidyOutFile, TidyErrFile, TidyShowErrors, TidyQuiet})
            tidyOptResetToDefault(doc, id);
    }
    tidySetInCharEncoding(doc, "utf8");
    tidySetOutCharEncoding(doc, "utf8");
    tidyOptSetBool(doc, TidyMark, no);
    struct Steps {
        TidyDoc doc;
        const std::string& utf8;
        TidyBuffer* output;
        bool ok;
    } steps{doc, src.utf8, &output, false};
    const bool finished = guard.run(
        +[](void* context) {
            Steps& st = *static_cast<Steps*>(context);
            int rc = parseDocument(st.doc, st.utf8);
            if (rc >= 0)
                rc = tidyCleanAndRepair(st.doc);
            st.ok = rc >= 0 && tidyErrorCount(st.doc) == 0;
            if (st.ok)
                st.ok = tidySaveBuffer(st.doc, st.output) >= 0;
        },
        &steps);
    const bool ok = finished && steps.ok;
    if (ok) {
        const std::string bytes = output.bp ? std::string(reinterpret_cast<const char*>(output.bp), output.size) : "";
        appendLines(fromUtf8(bytes), out);
    } else if (finished) {
        const uint32_t n = tidyErrorCount(doc);
        error = u"HTML Tidy did not change the document because it has " + number(n) +
                (n == 1 ? u" error" : u" errors") + u" that must be fixed first.";
    } else {
        error = tooDeepForTidy();
    }
    tidyBufFree(&errors);
    tidyBufFree(&output);
    if (finished)
        tidyRelease(doc);
    return ok;
}

}  // namespace

}  // namespace tidyrun

// The page is judged on the tree the standard's parsing algorithm builds, which also gives what the
// page says of itself (links, outline, tag uses, head facts): a page whose built tree nests deeper
// than MaxNesting is refused. libtidy reads the page only for its own group's messages: it recurses
// once per level of its own tree, on a stack sized for its depth, and a page it would nest deeper
// than it can take (a forgotten </a> on every line, which browsers close at the next <a>) is judged
// on the built tree alone.
void validateHtml(const Settings& s, const JobData& job, const Source& src, Result& r, bool withMessages)
{
    const int32_t mode = int32_t(job.integer(QXEJobIntMode, QXEModeFull));
    GroupSwitches groups;
    const std::u16string address = job.text(QXEJobTextAddress);
    groups.address = toUtf8(address.empty() ? r.name : address);  // accessibility reads the sheets beside it too
    if (withMessages && mode != QXEModeAccessibility) {
        groups.seo = s.flag(QXEConfigWordSEO) & QXEConfigSEOOn;
        groups.mobile = s.flag(QXEConfigWordMobile) & QXEConfigMobileOn;
        groups.security = s.flag(QXEConfigWordSecurity) & QXEConfigSecurityOn;
        for (const std::u16string& line : job.headerLines)
            groups.headers.push_back(toUtf8(line));
    }
    tidyrun::BuiltTree built(src, withMessages,
                             withMessages && accessibilityChecked(mode, s.flag(QXEConfigWordAccessibility) & QXEConfigAccessibilityOn),
                             std::move(groups));
    tidyrun::Collected collected;
    int rc = 0;
    bool finished = true;
    size_t tooDeepAt = std::string_view::npos;
    const auto runLibtidy = [&] {
        tooDeepAt = runTidyWork(src.utf8, [&] { finished = tidyrun::collectLibtidys(src, collected, rc); });
        if (tooDeepAt != std::string_view::npos) {
            collected = tidyrun::Collected();
            rc = 0;
            finished = true;
        }
    };
    const bool tidyGroup = withMessages && (s.flag(QXEConfigWordTidyMessages) & QXEConfigTidyMessagesOn);
    Conformance* tree = built.get();
    // A repeated attribute is an error whatever the groups; which values are dropped, libtidy's
    // reading of the tag says.
    if (tidyGroup || (withMessages && tree && tree->repeatedAttributes))
        runLibtidy();  // beside the built tree
    PageFacts none;
    storePageFacts(src, tree ? tree->facts : none, r);
    if (!withMessages)
        return;
    if (tree) {
        tidyrun::checkMessages(s, mode, src, built, rc, finished, collected, r);
        return;
    }
    // Markup the standard's parser could not build within its means (formatting elements browsers
    // reopen line after line) is judged by libtidy alone, its messages kept whatever its group.
    if (!tidyGroup)
        runLibtidy();
    if (tooDeepAt != std::string_view::npos) {
        r.messages.push_back(tidyrun::tooDeepMessage(src, tooDeepAt));
        return;
    }
    Settings judging = s;
    judging.flags[QXEConfigWordTidyMessages] |= QXEConfigTidyMessagesOn;
    tidyrun::checkMessages(judging, mode, src, built, rc, finished, collected, r);
}

bool tidyDocument(const Source& src, const std::string& profile, std::vector<std::u16string>& out, std::u16string& error)
{
    bool ok = false;
    if (runTidyWork(src.utf8, [&] { ok = tidyrun::tidyNow(src, profile, out, error); }) != std::string_view::npos)
        error = tidyrun::tooDeepForTidy();
    return ok;
}

}  // namespace qxe
