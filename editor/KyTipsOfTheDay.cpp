/*
 * Keeps the tips as one constant list that is built on the first call and handed out by reference,
 * so callers share the same strings in the same order.
 */
#include "KyTipsOfTheDay.h"

const std::vector<std::u16string>& KyTipsOfTheDay()
{
    // The static is initialized once even when several threads make the first call together, and
    // the const list can then be read without a lock. Neighbouring literals with no comma between
    // them join into one tip, as in the first entry, so a forgotten comma silently merges two
    // tips. The space at the end of a piece keeps the words apart where the pieces meet.
    static const std::vector<std::u16string> tips{
        u"Press F6 to validate (check the syntax of) the current document. The messages appear in the Results "
        u"Window; double-click a message to jump to its line.",
        u"Press Alt+Down and Alt+Up to go to the next and previous validator message without leaving the editor.",
        u"Press F9 to show or hide the Results Window, and Shift+F9 to give it the keyboard focus.",
        u"Press Ctrl+M to jump to the tag that matches the one at the cursor.",
        u"Press Ctrl+Shift and a digit to set a bookmark on the current line, and Ctrl and the same digit to go "
        u"back to it.",
        u"Press F4 to repeat the last tag or text you inserted from the Tags menu.",
        u"Press Ctrl+. to insert the end tag of the element the cursor is in.",
        u"Press F7 to spell check the current document, or Shift+F7 to spell check all open documents.",
        u"Press F8 to show the integrated web browser. In preview mode it shows how the document being edited "
        u"looks.",
        u"Press F10 to split the editor view and see two parts of a document, or two documents, at once.",
        u"Use 'File > Open from the Web' (Ctrl+Shift+O) to open and check the source of a page on the web.",
        u"The Batch Wizard validates, link checks or spell checks whole lists of files, folders and web pages at "
        u"once and writes a report.",
        u"'Tools > Pretty Print/Fix' (Ctrl+F12) tidies the current document's markup.",
        u"The Editor Options (under the Options menu) set the editor's font and colors, tabs, line highlighting, "
        u"start-up behavior and more.",
        u"The Validator Engine Options decide what the validator checks and reports, including link checking "
        u"and spell checking during validations.",
        u"Turn on 'Watch the clipboard' in the Clipboard page of the Editor Options, and HTML documents copied "
        u"in other programs open in a new tab.",
        u"Templates give new documents a ready-made start: see 'Tools > Template'.",
    };
    // The reference stays valid until the program's static objects are destroyed at exit, so a
    // caller may keep it.
    return tips;
}
