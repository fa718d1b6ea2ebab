// The link around the caret: the run of link characters, sentence ends dropped unless a quotation
// mark follows, scheme-relative addresses made https, references decoded unless asked not to, and
// other runs kept as typed. How far a picked link may open, and the colour page's address. The
// edit popups' item rules.
#include "KyCaretLink.h"
#include "KyEditPopupStates.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace KyCaretLink;

namespace {

// Copies each UTF-16 unit into one char, which is correct only for ASCII. Keep the texts in these
// tests to ASCII or convert them properly.
std::string narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

struct LinkCase {
    const char16_t* line;
    int64_t column;
    unsigned int flags;
    const char16_t* link;
};

TEST(CaretLink, TheRunAroundTheCaretFollowsTheLinkRules)
{
    const LinkCase cases[] = {
        // Sentence ends: one "." and then one ")" go, unquoted.
        {u"See (https://example.org/a).", 10, 0, u"https://example.org/a"},
        {u"Go to https://example.org/.", 8, 0, u"https://example.org/"},
        {u"background: url(https://example.org/a.png) no-repeat", 20, 0, u"https://example.org/a.png"},
        {u"(see http://example.org/x)", 8, 0, u"http://example.org/x"},
        {u"https://example.org/a).)", 3, 0, u"https://example.org/a)."},
        // A quotation mark after the address keeps them: they are the attribute's value.
        {u"<a href=\"https://example.org/a).\">", 12, 0, u"https://example.org/a)."},
        {u"<a href='https://example.org/f(x).'>", 12, 0, u"https://example.org/f(x)."},
        // Unquoted attribute values end at the space or ">".
        {u"<a href=https://example.org/p>x</a>", 15, 0, u"https://example.org/p"},
        {u"<img src=http://example.org/i.png alt=x>", 12, 0, u"http://example.org/i.png"},
        // Scheme-relative addresses become https, quoted or not.
        {u"<script src=\"//cdn.example.org/x.js\">", 16, 0, u"https://cdn.example.org/x.js"},
        {u"src=//cdn.example.org/x.js.", 10, 0, u"https://cdn.example.org/x.js"},
        // The apostrophe quotes, it is never part of a link.
        {u"href='http://example.org/'", 8, 0, u"http://example.org/"},
        // The caret at either end of the address, and just after it.
        {u"http://example.org/", 0, 0, u"http://example.org/"},
        {u"x http://example.org/", 21, 0, u"http://example.org/"},
        // Scheme compared without case; references decoded, unless kept.
        {u"HTTPS://Example.org/?a=1&amp;b=2", 5, 0, u"HTTPS://Example.org/?a=1&b=2"},
        {u"https://example.org/?a=1&amp;b=2", 5, KeepReferences, u"https://example.org/?a=1&amp;b=2"},
        // Other runs come back as they are: no "." dropped, no references decoded.
        {u"mailto:someone@example.org.", 3, 0, u"mailto:someone@example.org."},
        {u"file:///tmp/a&amp;b.html", 3, 0, u"file:///tmp/a&amp;b.html"},
        {u"run ./script.sh now", 6, 0, u"./script.sh"},
        // Nothing: an empty line, a caret past the end, a caret on a space between words.
        {u"", 0, 0, u""},
        {u"http://example.org/", 25, 0, u""},
        {u"a  b", 2, 0, u""},
        // "=" and "(" inside an address stay.
        {u"https://example.org/f(x)?a=(1)", 3, 0, u"https://example.org/f(x)?a=(1"},
        // A run that is only a sentence end.
        {u"http:.", 2, 0, u"http:"},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(narrow(getLinkInLine(c.line, c.column, c.flags)), narrow(c.link)) << narrow(c.line) << " at " << c.column;
}

TEST(CaretLink, ThePopupsOfferHttpAddressesAndQuotedOrAttributeScriptRelativeOnes)
{
    struct Case {
        const char16_t* line;
        int64_t column;
        bool link;
    };
    // A bare "//example.org/" counts only after a quotation mark or "=", since in running text it
    // may be anything. A mail address isn't offered by the popups although it can be opened. In
    // the last case the caret touches the "x" before the space, so the run is "x" and not the
    // address beside it.
    const Case cases[] = {
        {u"x https://example.org/ y", 5, true},
        {u"<a href=\"HTTP://example.org/\">", 12, true},
        {u"<a href=http://example.org/>", 12, true},
        {u"<a href=\"//example.org/\">", 12, true},
        {u"<a href=//example.org/>", 12, true},
        {u"see //example.org/ there", 7, false},
        {u"mailto:a@example.org", 3, false},
        {u"x https://example.org/ y", 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isLinkAt(c.line, c.column), c.link) << narrow(c.line) << " at " << c.column;
}

TEST(CaretLink, OnlyWebAddressesOpenAtOnceAndOtherSchemesNever)
{
    // The whole scheme is compared, without case, so "httpx" is not taken for "http". A colon
    // after a slash doesn't make a scheme, which leaves "images/a:b.png" local. Local isn't leave
    // to open: "./run.sh" is classed here by its text alone, and the window's tests expect such a
    // script to be refused.
    const std::map<std::u16string, Target> cases = {
        {u"http://example.org/", Target::Web},     {u"HTTPS://example.org/", Target::Web},
        {u"mailto:a@example.org", Target::Web},    {u"file:///tmp/x.html", Target::Local},
        {u"FILE:///bin/sh", Target::Local},        {u"/usr/bin/xterm", Target::Local},
        {u"./run.sh", Target::Local},              {u"images/a:b.png", Target::Local},
        {u"javascript:alert(1)", Target::Other},   {u"ftp://example.org/", Target::Other},
        {u"data:text/html,x", Target::Other},      {u"httpx://example.org/", Target::Other},
    };
    for (const auto& [link, target] : cases) EXPECT_EQ(classify(link), target) << narrow(link);
}

TEST(CaretLink, TheColourPageFillsTheTemplateWithTheColourWithoutItsHash)
{
    // An empty template falls back to the built-in address.
    EXPECT_EQ(narrow(colorPageAddress(u"", u"#aabbcc")), "https://www.brightfold.example/color.php?c=aabbcc");
    // Every placeholder is filled, not just the first, and the digits keep their case; only the
    // "#" is taken off.
    EXPECT_EQ(narrow(colorPageAddress(u"https://colors.example/%color_hex%/x?%color_hex%", u"#ff0000")),
              "https://colors.example/ff0000/x?ff0000");
    // Without a colour the placeholder is replaced by nothing instead of being left in the
    // address.
    EXPECT_EQ(narrow(colorPageAddress(u"https://colors.example/?c=%color_hex%", u"")), "https://colors.example/?c=");
}

// ---- the popups' rules ----

struct Shown {
    std::map<std::string, bool> visible, enabled, separatorBefore;
};

// Sorts the rules into maps by item name. A rule that sets no value adds no entry, and reading a
// name that isn't there through [] gives false, so a false expectation also holds for an item the
// rules say nothing about.
Shown collect(const std::vector<KyEditPopupItem>& items)
{
    Shown out;
    for (const KyEditPopupItem& item : items) {
        const std::string name = narrow(item.name);
        // A separator's rule carries the name of the item it stands before, such as
        // EditorPopupValidate. It needs a map of its own so that it can't overwrite that item's
        // visibility.
        if (item.separator && item.visible) out.separatorBefore[name] = *item.visible;
        else if (item.visible) out.visible[name] = *item.visible;
        if (!item.separator && item.enabled) out.enabled[name] = *item.enabled;
    }
    return out;
}

TEST(EditPopupStates, TheEditorPopupShowsTheLinkOrTheColourItemsNeverBoth)
{
    KyEditPopupState state;
    // Link and colour are both set on purpose, to show which one wins.
    state.link = true;
    state.color = true;
    Shown s = collect(KyEditorPopupStates(state));
    EXPECT_TRUE(s.visible["EditorPopupCopyLink"] && s.visible["EditorPopupOpenLink"]);
    EXPECT_FALSE(s.visible["EditorPopupOpenColorLink"]) << "a link hides the colour item";
    EXPECT_TRUE(s.separatorBefore["EditorPopupValidate"]);

    state.link = false;
    s = collect(KyEditorPopupStates(state));
    EXPECT_FALSE(s.visible["EditorPopupCopyLink"]);
    EXPECT_TRUE(s.visible["EditorPopupOpenColorLink"]);
    // The separator follows whichever group shows, so it stays when the colour item replaces the
    // links and goes only when both are hidden.
    EXPECT_TRUE(s.separatorBefore["EditorPopupValidate"]);

    state.color = false;
    s = collect(KyEditorPopupStates(state));
    EXPECT_FALSE(s.visible["EditorPopupOpenColorLink"]);
    EXPECT_FALSE(s.separatorBefore["EditorPopupValidate"]);
}

TEST(EditPopupStates, EditorPopupItemsFollowReadOnlySelectionClipboardAndText)
{
    KyEditPopupState state;
    // Text on the clipboard isn't enough: Paste also needs a writable document. The fields not set
    // here keep their defaults.
    state.clipboardHasText = true;
    state.readOnly = true;
    Shown s = collect(KyEditorPopupStates(state));
    EXPECT_FALSE(s.enabled["EditorPopupPaste"]);
    EXPECT_FALSE(s.enabled["EditorPopupInsert"]);
    EXPECT_FALSE(s.enabled["EditorPopupSelection"]);
    EXPECT_FALSE(s.enabled["EditorPopupSave"]);
    for (const char* name : {"EditorPopupSelectAll", "EditorPopupToggleBookmarkLink", "EditorPopupGotoBookmarkLink",
                             "EditorPopupValidate", "EditorPopupValidateWithWizard", "EditorPopupFoldSubmenu"})
        EXPECT_FALSE(s.enabled[name]) << name << ": white space only";

    // Turns every condition the other way, so each item that was off above must now be on.
    state.readOnly = false;
    state.selection = true;
    state.hasNonBlankText = true;
    state.documentCanSave = true;
    s = collect(KyEditorPopupStates(state));
    for (const char* name : {"EditorPopupPaste", "EditorPopupInsert", "EditorPopupSelection", "EditorPopupSave",
                             "EditorPopupSelectAll", "EditorPopupFoldSubmenu", "EditorPopupValidate"})
        EXPECT_TRUE(s.enabled[name]) << name;
    // Changes one field only, so Paste can be off for no other reason than the empty clipboard.
    state.clipboardHasText = false;
    EXPECT_FALSE(collect(KyEditorPopupStates(state)).enabled["EditorPopupPaste"]);
}

TEST(EditPopupStates, TheGenericPopupPrintsOnlyFromViewsAndEditsOnlyWritableText)
{
    KyEditPopupState memo;
    // The memo has text and a selection, so Print is off because of the kind of control and Cut
    // because of read only. Copy and Select All don't change the text and stay on.
    memo.memo = true;
    memo.hasNonBlankText = true;
    memo.selection = true;
    memo.readOnly = true;
    memo.clipboardHasText = true;
    Shown s = collect(KyGenericEditPopupStates(memo));
    EXPECT_FALSE(s.visible["GenericMemoPopupPrint"]);
    EXPECT_FALSE(s.separatorBefore["GenericMemoPopupPrint"]);
    EXPECT_FALSE(s.enabled["GenericMemoPopupPrint"]);
    EXPECT_FALSE(s.enabled["GenericMemoPopupPaste"]);
    EXPECT_FALSE(s.enabled["GenericMemoPopupCut"]);
    EXPECT_TRUE(s.enabled["GenericMemoPopupCopy"]);
    EXPECT_TRUE(s.enabled["GenericMemoPopupSelectAll"]);
    EXPECT_FALSE(s.visible["GenericEditPopupCopyLink"]);
    // The separator before Cut parts the link items from the editing items, so without a link
    // there is nothing to part.
    EXPECT_FALSE(s.separatorBefore["GenericMemoPopupCut"]);

    // The memo flag is left unset, which stands for a document view: Print shows and is enabled as
    // long as the text isn't blank.
    KyEditPopupState view;
    view.link = true;
    view.hasNonBlankText = true;
    s = collect(KyGenericEditPopupStates(view));
    EXPECT_TRUE(s.visible["GenericMemoPopupPrint"] && s.enabled["GenericMemoPopupPrint"]);
    EXPECT_TRUE(s.visible["GenericEditPopupCopyLink"] && s.visible["GenericEditPopupOpenLink"]);
    EXPECT_TRUE(s.separatorBefore["GenericMemoPopupCut"]);
    // Only the enabled state is checked here, since blank text is a reason to disable Print.
    view.hasNonBlankText = false;
    EXPECT_FALSE(collect(KyGenericEditPopupStates(view)).enabled["GenericMemoPopupPrint"]);
}

}  // namespace
