// The command-enabling rules as a table of states, and the suspension counters' guard.
#include "../core/CoreTestSupport.h"

#include "KyCommandEnabling.h"
#include "KySuspendGuard.h"

#include <functional>
#include <map>
#include <stdexcept>

namespace {

// Checks which commands are switched on or off for a given editor state, and that nested
// suspension guards undo their counts when an exception passes. The enabling tests start from
// focusedWritable, change a few fields, and look items up in the map built here from the name and
// state pairs of KyCommandEnabling. A name missing from the map means the rules leave that item as
// it is, which differs from an entry of false.
std::map<std::u16string, bool> enabled(const KyEnablingState& state)
{
    std::map<std::u16string, bool> out;
    for (const auto& [name, on] : KyCommandEnabling(state)) out[name] = on;
    return out;
}

// A focused pane view that shows a writable document with text, tip shown three times.
KyEnablingState focusedWritable()
{
    KyEnablingState s;
    s.unfocused = false;
    s.focusedIsPaneView = true;
    s.notEmpty = true;
    s.writable = true;
    // At the limit, paste without clipboard text is off. One showing fewer keeps it on, as the row
    // that sets the count to 2 expects.
    s.pasteTipCount = PasteTipShownLimit;
    return s;
}

// A row names one departure from the focusedWritable state, the item to look up and the value
// expected for it. The what text appears in the failure message.
struct EnablingCase {
    const char* what;
    std::function<void(KyEnablingState&)> change;
    const char16_t* item;
    bool on;
};

TEST(KyCommandEnabling, Rules)
{
    // Rows with an empty change test the starting state itself, including fields left at their
    // defaults, such as all documents being saved. Being unfocused turns EditPaste and EditCut on
    // even without clipboard text or a selection, but EditorPopupCut stays off in that state.
    const EnablingCase cases[] = {
        {"all saved", [](KyEnablingState&) {}, u"FileSaveAll", false},
        {"all saved, Shift down", [](KyEnablingState& s) { s.shiftDown = true; }, u"FileSaveAllBtn", true},
        {"one unsaved", [](KyEnablingState& s) { s.allDocumentsSaved = false; }, u"FileSaveAll", true},
        {"no clipboard text, tip shown 3 times", [](KyEnablingState&) {}, u"EditPaste", false},
        {"no clipboard text, tip shown twice", [](KyEnablingState& s) { s.pasteTipCount = 2; }, u"EditPaste", true},
        {"clipboard text", [](KyEnablingState& s) { s.clipboardHasText = true; }, u"EditPasteBtn", true},
        {"clipboard text, read-only",
         [](KyEnablingState& s) {
             s.clipboardHasText = true;
             // Read-only outweighs the clipboard: text is available, yet paste is off.
             s.writable = false;
         },
         u"EditPaste", false},
        {"unfocused", [](KyEnablingState& s) { s.unfocused = true; }, u"EditPaste", true},
        {"selection, writable", [](KyEnablingState& s) { s.selection = true; }, u"EditCut", true},
        {"selection, read-only",
         [](KyEnablingState& s) {
             s.selection = true;
             s.writable = false;
         },
         u"EditCut", false},
        {"no selection", [](KyEnablingState&) {}, u"EditCutBtn", false},
        {"no selection, unfocused", [](KyEnablingState& s) { s.unfocused = true; }, u"EditCut", true},
        {"popup cut, unfocused", [](KyEnablingState& s) { s.unfocused = true; }, u"EditorPopupCut", false},
        {"selection, read-only copy",
         [](KyEnablingState& s) {
             s.selection = true;
             // The same state as the read-only cut row, with the opposite result, because copying
             // does not change the document.
             s.writable = false;
         },
         u"EditCopy", true},
        {"current document with text", [](KyEnablingState& s) { s.documentHasText = true; }, u"ValidateBigBtn", true},
        {"current document without text", [](KyEnablingState& s) { s.documentExists = true; }, u"ValidateBtn", false},
        {"empty view", [](KyEnablingState& s) { s.notEmpty = false; }, u"SearchFind", false},
        {"replace in a read-only view", [](KyEnablingState& s) { s.writable = false; }, u"SearchReplace", false},
        {"select all, empty but unfocused",
         [](KyEnablingState& s) {
             s.notEmpty = false;
             // An empty view alone turns SearchFind off, but losing focus keeps EditSelectAll on
             // even when the view is empty.
             s.unfocused = true;
         },
         u"EditSelectAll", true},
        {"Shift+Tab outside the panes", [](KyEnablingState& s) { s.focusedIsPaneView = false; }, u"HiddenUnindent2Item",
         false},
        {"tools on a document they can change", [](KyEnablingState& s) { s.activeViewToolable = true; }, u"ToolsQuote",
         true},
        {"tools on a blank or read-only document", [](KyEnablingState&) {}, u"ToolsTidyNoDialog", false},
        {"document that can be saved",
         [](KyEnablingState& s) {
             s.documentExists = true;
             s.documentCanSave = true;
         },
         u"FileSaveBtn", true},
    };
    for (const EnablingCase& c : cases) {
        // A new state for every row keeps one row's change from leaking into the next.
        KyEnablingState state = focusedWritable();
        c.change(state);
        const auto result = enabled(state);
        const auto found = result.find(c.item);
        // Must come before found is dereferenced, since an item the rules leave alone has no
        // entry. A failure here ends the test, so later rows are not run.
        ASSERT_NE(found, result.end()) << c.what;
        EXPECT_EQ(found->second, c.on) << c.what;
    }
}

// Some items are left as they are in some states.
TEST(KyCommandEnabling, ItemsLeftAlone)
{
    KyEnablingState state = focusedWritable();
    state.viewIsActiveEdit = false;
    auto result = enabled(state);
    // A count of 0 means no entry at all; checking for false would miss the difference.
    EXPECT_EQ(result.count(u"ViewExternalViewer"), 0u) << "only the active pane's view changes it";
    EXPECT_EQ(result.count(u"FileSave"), 0u) << "no current document";
    EXPECT_EQ(result.count(u"FileReload"), 0u);
    // Both fields change before the second evaluation: the active view brings in
    // ViewExternalViewer, and the existing document brings in FileReload.
    state.viewIsActiveEdit = true;
    state.documentExists = true;
    result = enabled(state);
    EXPECT_EQ(result.count(u"ViewExternalViewer"), 1u);
    EXPECT_EQ(result.count(u"FileReload"), 1u);
}

TEST(KySuspendGuard, AnExceptionLowersTheCounters)
{
    // Declared outside the try block so that the counters outlive both guards and can be read
    // after unwinding.
    KySuspendCounters counters;
    try {
        KySuspendGuard outer(counters);
        // The second guard shows that suspensions are counted and not just flagged: the refresh
        // counter reaches 2, and both guards must be destroyed before it is 0 again.
        KySuspendGuard inner(counters);
        EXPECT_EQ(counters.wbRefreshSuspend(), 2);
        EXPECT_TRUE(counters.isDynamicHelpSuspended());
        // Leaving the block by exception runs the destructors of inner and then outer, which is
        // what lowers the counters. The handler has nothing to do, as the checks follow it.
        throw std::runtime_error("printing failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(counters.wbRefreshSuspend(), 0);
    EXPECT_EQ(counters.dynamicHelpSuspend(), 0);
    EXPECT_FALSE(counters.isWBRefreshSuspended());
}

}  // namespace
