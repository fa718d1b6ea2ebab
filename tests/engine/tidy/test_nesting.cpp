// Deeply nested documents: the engine refuses what libtidy cannot take with one error (through the
// binding, for validation and for HTML Tidy), checks everything else on a stack of its own, and
// counts nesting the way libtidy builds its tree (the scanner and the stack guard, linked in
// directly).
#include "EngineTestSupport.h"
#include "NestingTestSupport.h"
#include "QxeTidyStack.h"

#include <pthread.h>
#include <tidy/tidybuffio.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

using namespace enginetest;
using namespace nestingtest;

namespace {

// A unit repeated after a prefix.
struct Repeated {
    const char* prefix;
    const char* unit;
};

struct Construct {
    const char* name;
    std::string unit;       // one level (or a few) of the construct
    int32_t elements;       // elements one unit opens
};

// Constructs that make libtidy recurse once per level (libtidy 5.6 overflows an 8 MB stack at
// about 100,000 levels of most of them).
const Construct Constructs[] = {
    {"ul/li", "<ul><li>", 2},
    {"div", "<div>", 1},
    {"table/tr/td", "<table><tr><td>", 3},
    {"unclosed b", "<b>", 1},
    {"unclosed i on lines", "<i>\n", 1},
    {"misnested inline", "<b><i>x</b>", 1},  // the <i> left open wraps the next unit
};

class DeepDocuments : public ValidatorTest {
protected:
    TempDir dir;
};

const std::u16string TooDeep = u"The document is nested more than 10000 elements deep and was not checked.";

}  // namespace

TEST_F(DeepDocuments, AreRefusedWithOneErrorAtTheElementTooDeep)
{
    for (const Construct& c : Constructs) {
        for (size_t levels : {size_t(100000), size_t(1000000)}) {
            SCOPED_TRACE(std::string(c.name) + " x " + std::to_string(levels));
            const std::string path = dir.write("deep.html", Head + repeated(c.unit, levels) + Tail);
            const int64_t results = validateFile(configuration, path);
            ASSERT_GE(results, 0);
            ASSERT_EQ(QXEGetIntegerEZ(results, QXEResultIntMessages), 1);
            EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntErrors), 1);
            const Msg m = readMessages(results)[0];
            EXPECT_EQ(m.type, QXETypeError);
            EXPECT_EQ(m.text, TooDeep);
            // At a start tag near element 10,001 (the scanner may count a few inline elements more).
            const std::string doc = readFile(path);
            size_t at = 0;
            for (int64_t line = 1; line < m.line; ++line)
                at = doc.find('\n', at) + 1;
            at += size_t(m.character - 1);
            const size_t crossing = Head.size() + c.unit.size() * size_t(10000 / c.elements);
            EXPECT_LE(at, crossing + c.unit.size());
            EXPECT_GE(at + 4 * c.unit.size(), crossing);
            EXPECT_NE(doc[at + 1], '/') << "a start tag";
            EXPECT_NE(c.unit.find(doc.substr(at, 2)), std::string::npos) << "of the unit";
            EXPECT_GT(QXEGetInteger2EZ(results, QXEMessageSpan, 1), 2) << "the span covers the start tag";
            QXEFreeHandle(results, QXEFreeOne);
        }
    }
}

TEST_F(DeepDocuments, HtmlTidyDoesNotChangeThem)
{
    const std::string original = Head + repeated("<div>", 100000) + Tail;
    const std::string path = dir.write("deep.html", original);
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeTidy);
    QXESetFlag(job, QXEJobWordOptions, QXEJobOptWriteResults, 1);
    QXESetStringW(job, QXEJobTextFile, u16(path).c_str());
    const int64_t results = QXERunJob(0, configuration, job, 0);
    ASSERT_GE(results, 0);
    EXPECT_EQ(QXEGetFlag(results, QXEResultWordStatus, QXEResultFailed), 1);
    EXPECT_EQ(u16(QXEGetStringW(job, QXEJobTextLastError)),
              u"HTML Tidy did not change the document because it is nested more than 10000 elements deep.");
    EXPECT_EQ(readFile(path), original);
}

// Misnested markup that the scanner counts deeper than libtidy builds it (each line leaves an
// element open by its count, closed again in libtidy's tree): checked, with their warnings, by
// validation and by HTML Tidy alike.
TEST_F(DeepDocuments, FlatInLibtidysTreeAreCheckedHoweverTheScannerCountsThem)
{
    const char* units[] = {"<b><i>x</b> y</i>\n", "<p><font>x</p></font>\n"};
    ASSERT_EQ(QXESetInteger(configuration, QXEConfigIntMaxErrors, 1000000), 0);  // the misnesting is errors
    for (const char* unit : units) {
        SCOPED_TRACE(unit);
        const std::string html = Head + repeated(unit, 10010) + Tail;
        const std::string path = dir.write("flat.html", html);
        for (int32_t mode : {QXEModeFull, QXEModeAccessibility}) {
            const int64_t results = validateFile(configuration, path, mode);
            ASSERT_GE(results, 0);
            EXPECT_GE(QXEGetIntegerEZ(results, QXEResultIntMessages), 10010) << "a message for each line";
            for (const Msg& m : readMessages(results))
                ASSERT_NE(m.text, TooDeep);
            QXEFreeHandle(results, QXEFreeOne);
        }
    }
}

TEST_F(DeepDocuments, WithinTheLimitAreCheckedEvenFromAThreadWithASmallStack)
{
    // 6,000 levels need about 700 KB of stack in libtidy (1 MB with the accessibility checks):
    // the calling thread has 256 KB.
    const std::string path = dir.write("deep.html", Head + repeated("<div>x\n", 6000) + Tail);
    int64_t results[2] = {-1, -1};
    ASSERT_TRUE(onSmallStack(256 * 1024, [&] {
        results[0] = validateFile(configuration, path);
        results[1] = validateFile(configuration, path, QXEModeAccessibility);
    }));
    for (int64_t r : results) {
        ASSERT_GE(r, 0);
        // The body ends with 6,000 divs open: one parse error (beside the page's accessibility).
        std::vector<std::u16string> errors;
        for (int64_t i = 1; i <= QXEGetIntegerEZ(r, QXEResultIntMessages); ++i)
            if (QXEGetInteger2EZ(r, QXEMessageType, i) == QXETypeError &&
                !(QXEGetInteger2EZ(r, QXEMessageFlags, i) & QXEMessageAccessibility))
                errors.push_back(u16(QXEGetString2W(r, QXEMessageText, i)));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], u"End tag \"body\" seen, but there were open elements.");
    }
}

TEST(TidyStack, TheGuardStopsLibtidyBeforeTheStackEnds)
{
    tidySetLanguage("en");
    // An HTML 4 document: libtidy changes its shared tag table for those while it parses.
    const std::string deep = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><body>" +
                             repeated("<div>x", 100000) + Tail;
    const std::string normal = Head + "<a href=x><div>a block in a link</div></a><p>x" + Tail;
    std::string before, during, after;
    bool finishedBefore = false, finishedDeep = true, finishedAfter = false;
    ASSERT_TRUE(onSmallStack(1 << 20, [&] {
        finishedBefore = tidyThroughGuard(normal, &before);
        finishedDeep = tidyThroughGuard(deep, &during);
        finishedAfter = tidyThroughGuard(normal, &after);
    }));
    EXPECT_TRUE(finishedBefore);
    EXPECT_FALSE(finishedDeep) << "100,000 levels need about 8 MB of stack; the thread has 1 MB";
    EXPECT_TRUE(finishedAfter);
    EXPECT_EQ(after, before) << "libtidy works as before after a stopped document";
}

TEST(TidyStack, WorkRunsOnALargeStackAndItsExceptionsComeBack)
{
    size_t stack = 0;
    qxe::runOnTidyStack([&] {
        pthread_attr_t attr;
        void* low = nullptr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstack(&attr, &low, &stack);
        pthread_attr_destroy(&attr);
    });
    EXPECT_GE(stack, qxe::tidyStackBytes());
    EXPECT_GE(qxe::tidyStackBytes(), size_t(qxe::MaxNesting) * 512);
    EXPECT_THROW(qxe::runOnTidyStack([] { throw std::runtime_error("x"); }), std::runtime_error);
}

// The stack the guard measures against is the one the C library reports, on the main thread (found
// from the process's start figures) and on another thread alike.
TEST(TidyStack, TheCallingThreadsStackIsTheOneTheLibraryReports)
{
    auto same = [] {
        const qxe::ThreadStack expected = qxe::reportedThreadStack();
        const qxe::ThreadStack found = qxe::callingThreadStack();
        EXPECT_NE(found.low, nullptr);
        EXPECT_EQ(found.low, expected.low);
        // The library counts the main thread's stack from below the program's arguments, not
        // from the top of its mapping: the low end is what the guard uses.
        EXPECT_GE(found.size, expected.size);
    };
    same();
    qxe::runOnTidyStack(same);
}

// On a thread with a 2 MB stack: ordinary markup is worked on right there (no thread is started),
// markup nested deeper than that stack holds on a thread of its own, and markup beyond the limit
// not at all.
TEST(TidyStack, WorkRunsWhereItsNestingHasRoom)
{
    struct Case {
        std::string html;
        bool runs;
        bool sameThread;
    };
    const std::vector<Case> cases = {
        {Head + repeated("<div>", 20) + Tail, true, true},
        {Head + repeated("<div>", 2000) + Tail, true, false},
        {Head + repeated("<div>", size_t(qxe::MaxNesting) + 1) + Tail, false, false},
    };
    struct Outcome {
        bool ran = false;
        bool sameThread = false;
        size_t at = 0;
    };
    for (const Case& c : cases) {
        struct Call {
            const std::string* html;
            Outcome outcome;
        } call{&c.html, {}};
        auto body = [](void* p) -> void* {
            auto* call = static_cast<Call*>(p);
            const pthread_t caller = pthread_self();
            call->outcome.at = qxe::runTidyWork(*call->html, [call, caller] {
                call->outcome.ran = true;
                call->outcome.sameThread = pthread_equal(pthread_self(), caller) != 0;
            });
            return nullptr;
        };
        // A stack of exactly 2 MB, the test's own: asked only for a size, the C library may hand
        // the thread a larger stack it keeps from an ended thread.
        pthread_attr_t attr;
        pthread_t thread;
        const size_t stackBytes = size_t(2) << 20;
        std::vector<char> stack(stackBytes + 4096);
        void* base = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(stack.data()) + 4095) & ~uintptr_t(4095));
        ASSERT_EQ(pthread_attr_init(&attr), 0);
        ASSERT_EQ(pthread_attr_setstack(&attr, base, stackBytes), 0);
        ASSERT_EQ(pthread_create(&thread, &attr, body, &call), 0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
        SCOPED_TRACE(c.html.size());
        EXPECT_EQ(call.outcome.ran, c.runs);
        EXPECT_EQ(call.outcome.sameThread, c.sameThread);
        EXPECT_EQ(call.outcome.at, c.runs ? std::string_view::npos : qxe::nestingBeyond(c.html));
    }
}

TEST(Nesting, TheLimitIsExact)
{
    const std::string html = Head + repeated("<div>", size_t(qxe::MaxNesting)) + Tail;
    EXPECT_EQ(qxe::nestingBeyond(html), std::string_view::npos);
    const std::string deeper = Head + repeated("<div>", size_t(qxe::MaxNesting) + 1) + Tail;
    EXPECT_EQ(qxe::nestingBeyond(deeper), Head.size() + size_t(qxe::MaxNesting) * 5);
}

// Each unit, repeated, nests once per level in libtidy: the scanner must count every level.
TEST(Nesting, CountsWhatLibtidyNests)
{
    const Repeated cases[] = {
        {"", "<div>x"},
        {"", "<div title='x>'>"},              // '>' inside a quoted value
        {"", "<<div>"},                        // a second '<' does not hide the tag
        {"", "<div<span>"},                    // '<' ends the name: "span" is an attribute
        {"", "<p><font>x</p>"},                // fonts left open come back in every paragraph
        {"", "<b><i>x</b>"},                   // misnested inline elements stay open
        {"", "<b><i>x</b><span>y</span>"},     // an inline element starts inside the copy of <i>
        {"", "<i>\n"},
        {"", "<script src=x><div>"},           // a script with a source ends at markup
        {"", "<div href=b/>"},                 // "/" ends no address: the element is not empty
        {"", "<script action=x/><div>"},       // "/>" empties a script unless an address ends in "/"
        {"<svg>", "<br>"},                     // in svg every element nests, void or not
        {"<dl>x", "<tt><p>"},                  // <p> is a line break in a definition term
        {"<code><dl><style>", "<div>x"},       // the inline element reopened in the implied <dd>
                                               // takes the style element's place: no raw text
        {"", "<?x > <div> ?>"},                // in HTML an instruction ends at '>'
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " | " + c.unit);
        EXPECT_GE(deepest(Head + c.prefix + repeated(c.unit, 2000) + Tail), 2000);
    }
    // In XHTML libtidy reads an instruction up to "?>": the end tag inside it is text.
    const std::string xhtml = "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>";
    EXPECT_GE(deepest(xhtml + repeated("<div><?x > </div> ?>", 2000) + Tail), 2000);
    // libtidy reopens every font left open in each new block inside the last: the depth grows
    // with the square of the units.
    EXPECT_EQ(qxe::nestingBeyond(Head + repeated("<font>x<video>", 200) + Tail) == std::string_view::npos, false);
}

// Each unit, repeated, leaves libtidy's nesting flat: the scanner must not count it, or real
// documents would be refused.
TEST(Nesting, DoesNotCountWhatLibtidyCloses)
{
    const Repeated cases[] = {
        {"", "<p>x"},
        {"<ul>", "<li>x"},
        {"<ul>", "<li><p>x<b>y"},
        {"<table>", "<tr><td>x<td>y"},
        {"<table><tr>", "<td><p>x"},
        {"<dl>", "<dt>x<dd>y"},
        {"<select>", "<option>x"},
        {"", "<br><img src=x><hr><input><wbr><meta charset=utf-8>"},
        {"", "<div/><span/><div a=b/>"},
        {"", "<div><p>x<b>y</div>"},
        {"", "<p><b>x</p>"},
        {"", "<p><font>x</p></font>"},         // the font's own end tag takes it off the inline stack
        {"", "<b><i>x</b> y</i>"},             // </b> closes the <i> inside it, </i> its copy
        {"", "<b><i>x</b></i>"},
        {"", "<b><i>x</b><div>y</div>"},       // a block closes the inline elements around it
        {"", "<b><div>x</div></b>"},
        {"", "<p>x<div>y</div>"},
        {"", "<!-- <div> -->"},
        {"", "<!--><div>-->"},
        {"", "<script>if (a<b) document.write(\"<div>\")</script>"},
        {"", "<script>x = '</div>';</script>"},
        {"", "<style>p:before { content: \"<div>\" }</style>"},
        {"", "<![CDATA[<div>]]>"},
        {"", "<div title=\"<div>\">x</div>"},
        {"", "<?php echo \"<div>\"; ?>"},
        {"", "<% \"<div>\" %>"},
        {"", "<!DOCTYPE x [<!ENTITY a \"<div>\">]>"},
        {"", "<a href=x>y<a href=z>w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " | " + c.unit);
        EXPECT_LE(deepest(Head + c.prefix + repeated(c.unit, 2000) + Tail), 20);
    }
}
