// Setting up edit views and memos by role: the configured colours, font, tab and indent widths,
// the gutter bars, the special characters and their glyphs, and the focus-line flash of a line.
//
// The settings come from the program object (interface settings, program configuration, style
// number); without it the set-up keeps to the role's own settings. What the main window adds to a
// role (its context menus, its event handlers, the scratch pads' documents) it adds through
// KyEditRoleApplied, which every KyInitializeEdit calls last. Colours are 0x00BBGGRR values or the
// class library's system colour values (0x80 or 0xFF in the high byte, the index below), which
// resolve through the active style. User-interface thread only; null views and memos do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QColor>

class KyEditDocument;
class KyEditView;
class QPlainTextEdit;
class QWidget;

// ---- roles of KyInitializeEdit (one per call) ----
constexpr unsigned int EditRoleMain = 0x0;           // an editor pane
constexpr unsigned int EditRoleStructure = 0x1;      // a document-structure view: read-only, Tab leaves it
constexpr unsigned int EditRoleScratchPad1 = 0x4;    // the scratch pads: wrapped, writable
constexpr unsigned int EditRoleScratchPad2 = 0x8;
constexpr unsigned int EditRoleLog = 0x10;           // a log: no highlighting
constexpr unsigned int EditRoleProgressLog = 0x20;
constexpr unsigned int EditRoleOptionsPreview = 0x40;   // also the configured colours under a style
// Flag of KyInitializeEdit_Colors: the configured colours even under a style.
constexpr unsigned int ColorsConfigured = 0x40;

// Memo roles.
constexpr unsigned int MemoRoleEditable = 0;
constexpr unsigned int MemoRoleReadOnly = 1;   // takes the focus, Tab leaves it
constexpr unsigned int MemoRoleLog = 2;        // read-only, wrapped, vertical scroll bar only

// The main window's part of a role (context menu, events); called last by KyInitializeEdit.
extern std::function<void(QWidget* control, unsigned int role)> KyEditRoleApplied;
// The scratch pads' edit documents (the main window's; null until it makes them).
extern KyEditDocument* KyScratchPadEditDoc[2];

void KyInitializeEdit(KyEditView* view, unsigned int role);
void KyInitializeEdit(QPlainTextEdit* memo, unsigned int role);
// The view's colours by the configuration and the style (flags: ColorsConfigured).
void KyInitializeEdit_Colors(KyEditView* view, unsigned int flags);

// Editor option groups of KySetLMDEditOption.
constexpr int EditOptionAll = 0;             // the three below in order
constexpr int EditOptionGutter = 1;          // bookmark, fold and line-number bars
constexpr int EditOptionSpecialChars = 2;    // tabs, spaces, line ends and the wrap mark shown
constexpr int EditOptionTabWidths = 3;
void KySetLMDEditOption(KyEditView* view, int group);

// Flags of updateView2Aux.
constexpr unsigned int View2AuxFont = 0x1;         // views: font, glyphs, colours; memos: font, colours
constexpr unsigned int View2AuxMemoColors = 0x4;   // memos: font, then text and background colours
void updateView2Aux(KyEditView* view, unsigned int flags);
void updateView2Aux(QPlainTextEdit* memo, unsigned int flags);

// The glyphs a font shows tabs and spaces with, in the control's notation ("#" and a decimal
// character code, or "#$" and a hexadecimal one); the font name is compared without case.
struct KySpecialCharGlyphs {
    const char16_t* tabTail;
    const char16_t* tabHead;
    const char16_t* space;
};
KySpecialCharGlyphs KySpecialCharGlyphsFor(const std::u16string& fontName);
// The character of a glyph in that notation; 0 for text that is not one.
char16_t KyParseSpecialChar(const char16_t* glyph);
// Applies the font's glyphs to the view, as near as the control draws them: a tab whose tail is a
// line as the long arrow, else as a plain line; a bullet space as a larger dot than a middle dot.
// The glyphs themselves stay on the view as its properties tabTailGlyph, tabHeadGlyph, spaceGlyph.
void updateView2Aux_SpecialChars(KyEditView* view, const std::u16string& fontName);

// A colour value as a colour (system colour values through the active style).
QColor KyEditColor(int32_t value);

// Flashes the line of an offset in a colour with white text: a flash-line entry of the run-time
// state's list; false without a view or without the list.
bool KyEditFlashLineWithOffset(KyEditView* view, int64_t offset, int32_t color);
