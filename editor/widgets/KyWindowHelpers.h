// The small helpers every window of the editor uses, on Qt Widgets: DPI, the stored form
// placement, file dialogs, visual styles, combo-box option tables, tree lookups, focus and window
// state, the text-position tests of the editor's context menus, and the help and contact links.
// All of them run on the user-interface thread.
//
// One source file per section: KyDPI.cpp, KyWindowPlacementWidgets.cpp (form placement),
// KyFileDialogs.cpp, KyTextPositionTests.cpp, KyWindowsAndFocus.cpp, KyHelpLinks.cpp,
// KyVisualStyles.cpp, KyWindowMessages.cpp, KyComboBoxOptions.cpp, KyTreeNodes.cpp, and
// KyWindowHelpers.cpp for the others.
//
// DPI: a control's DPI is its logical DPI. With Qt's high-DPI scaling a logical pixel is a 96-DPI
// pixel on most screens, so the DPI is 96 there and scale() changes nothing; sizes are scaled only
// where the logical DPI itself is higher. Every result is in the units of Qt geometry.
//
// Forms are top-level widgets: their position is the frame's, their size the client area's.
//
// Include the library's headers before this one: Qt defines "slots" as a macro, and the library's
// containers use the word as a name.
#pragma once

#include <QColor>
#include <QPalette>
#include <QPoint>
#include <QStringConverter>
#include <string>

#include "KyCodePage.h"
#include "KyWindowPlacement.h"
#include "StringBase.h"

class Exception;
class KyMemoryStream;
class KyTDInfo;
class QAction;
class QComboBox;
class QFileDialog;
class QFont;
class QIcon;
class QImage;
class QLabel;
class QScreen;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class StrStore;
class StrStoreEx;

// ---- DPI ----
namespace KyDPI {

// The control's DPI; 96 without a control.
int getDPI(const QWidget* control);
bool isAbnormalDPI(const QWidget* control);           // not 96
bool isHigherThanNormalDPI(const QWidget* control);   // above 96
bool shouldUseHighDPIIcons(const QWidget* control);   // above 144
// v * (DPI / 96.0) and v * (96.0 / DPI), truncated; v itself without a control or at 96.
int scale(const QWidget* control, int value);
int scale_normalize(const QWidget* control, int value);

// The same for the screen (the primary screen; 96 without one).
int getDPI_Screen();
int scale_Screen(int value);
// The primary monitor's DPI, -1 without one; the primary monitor, or null.
int getDPI_PrimaryMonitor();
QScreen* getMonitor_Primary();
// The font's size in points at 96 DPI (a pixel size * 72 / 96, integer arithmetic); 0 without a font.
int scale_normalize_font_size(const QFont* font);

}  // namespace KyDPI

namespace KyStuff {

// ---- form placement ----
// Writes the form's placement into `text` (see KyWindowPlacement.h); flags 0x1 keep the stored
// position, 0x4 marks it as not to be restored. False without a form.
bool saveFormStuff(StrStoreEx& text, QWidget* form, unsigned int flags);
// Restores the placement of `text`; true when one was restored. Otherwise: flag 0x1 centres the
// form on its owner (or the main form), else flag 0x2 on the primary monitor; flag 0x4 first
// sizes it to 0.9 of the primary monitor's work area. Errors are thrown as Exception KyErr::FormPlacementLoad.
bool loadFormStuff(const StrStoreEx& text, QWidget* form, unsigned int flags);
// Position (unless state bit 0x4), size (scaled from 96 DPI with bit 0x2) and maximised state
// (bit 0x1); false with fewer than four values. Errors are thrown as Exception KyErr::FormPlacementApply.
bool loadFormStuffAux(const StrStoreEx& text, QWidget* form);
// An empty text: the form will be centred on its owner (or the main form) when it is shown.
void loadFormStuff_Prepare(const StrStoreEx& text, QWidget* form);
// A null pointer or a negative width or height keeps the form's value; flag 0x2 scales width and
// height from 96 DPI, flag 0x4 sets only the size, otherwise the position is kept on the desktop
// with the window's frame. A window not shown yet has its frame put at the position once the window
// manager has framed it (and fitted to the screen then), so that the position read back when it
// closes is the one given.
void setFormBounds(QWidget* form, const int* left, const int* top, const int* width, const int* height,
                   unsigned int flags);
// Against the virtual desktop (see KyWindowPlacement.h); false without a screen.
bool KyCheckFormBounds(int& left, int& top, int width, int height);
void KyCheckFormPlacement(QWidget* form);
// The virtual desktop, and the editor's main window (its first top-level main window) or null.
KyRect getVirtualDesktop();
QWidget* getMainForm();

// ---- file dialogs ----
// A file type is a name filter of the dialog: the display name without its own "(...)" part,
// then the mask's patterns in parentheses ("*.*" matches every name, as "*").
void addFileTypeItem(QFileDialog* dialog, const char16_t* displayName, const char16_t* mask);
// The mask is the part between the first "(" and the next ")".
void addFileTypeItem(QFileDialog* dialog, const char16_t* text);
// Default extension, one file type plus "All Files (*.*)", the first selected.
void setFileTypeItems_work(QFileDialog* dialog, const char16_t* displayName, const char16_t* mask,
                           const char16_t* defaultExtension);
void setFileTypeItems_all(QFileDialog* dialog);
void setFileTypeItems_bwo(QFileDialog* dialog);
void setFileTypeItems_cfg(QFileDialog* dialog);
void setFileTypeItems_css(QFileDialog* dialog);
void setFileTypeItems_exe(QFileDialog* dialog);
void setFileTypeItems_html(QFileDialog* dialog);
void setFileTypeItems_txt(QFileDialog* dialog);
void setFileTypeItems_user_function(QFileDialog* dialog);
void setFileTypeItems_veo(QFileDialog* dialog);
void setFileTypeItems_wav(QFileDialog* dialog);
void setFileTypeItems_xsl(QFileDialog* dialog);
// Empties the file types.
void getFileTypesFromString(QFileDialog* dialog, const char16_t* text);
// An empty path clears file name and folder; flag 0x1 uses the path up to the first ";", flag 0x2
// leaves the file name alone. The folder becomes the path without its last part.
void KyInitializeDialog(QFileDialog* dialog, const StrStore& path, unsigned int flags);

// ---- text-position tests (position.x() is the column; outside the line: false) ----
// A colour "#" + 3, 4, 6 or 8 hexadecimal digits under the column; `out` gets "#" and six digits.
bool isCursorUnderColor(const QPoint& position, const StrStore& line, KyStuff::String* out);
// The start of an "http:", "https:" or quoted "//" link under the column.
bool isCursorUnderLink(const QPoint& position, const StrStore& line);
// An ASCII letter under the column; `out` gets its whole run of ASCII letters.
bool isCursorUnderToken(const QPoint& position, const StrStore& line, KyStuff::String* out);

// ---- windows and focus ----
void setWindowState(QWidget* form, Qt::WindowState state);
// A new action owned by `item` with its text, shortcut, check mark, enabled state, what's-this
// text, hints and icon, whose triggering triggers `item`'s handlers; sub-menus are cloned too.
QAction* CloneMenuItem(QAction* item);

// ---- help and contact links ----
// The maker's contact page with "?s=" + subject ("Ask+a+Question", "Feedback") and the version.
void getContactLink(StrStore& out, const char16_t* subject);
// The maker's help page for a message and key; false when message < 0 or the key is empty.
bool getDynamicHelpLink(StrStore& out, int message, const char16_t* key);

// ---- others ----
// A 0 byte in the stream's bytes.
bool containsNull(const KyMemoryStream* stream);
// folder + "/" + name (the folder part only when not empty).
StrStore getOpenLocalFilename(const char16_t* name, const char16_t* folder);

}  // namespace KyStuff

// ---- visual styles ----
// Style numbers: 1 "Windows10 Dark", 2 "Windows10 SlateGray", 3 "Glow"; others the system style.
// The three are built in; another name is looked up in the styles folder as a Qt style sheet
// (the name without blanks + ".qss"). False when the style could not be made active.
bool KyUpdateStyles(int style, const char16_t* stylesFolder);
// The name of the style made active by KyUpdateStyles, empty when none.
std::u16string KyGetActiveStyleName();
// The active style's colour for a role (the application palette's otherwise).
QColor KyGetSystemColor(QPalette::ColorRole role);
// The desktop's small icon for files of a name pattern ("*.txt"), found by the name alone (nothing
// is read from disk): the icon theme's icon of the pattern's file type, else the active style's
// generic file icon; a null icon without an application.
QIcon KyGetFileTypeIcon(const char16_t* pattern);

// Kept while an outside dialog runs. Qt draws every dialog of the process with the application's
// style, so there are no style hooks to switch off; the guard only remembers whether it was asked.
class KyFixStyleCrapClass {
public:
    explicit KyFixStyleCrapClass(unsigned int on) : acted(on != 0 ? 1u : 0u) {}
    ~KyFixStyleCrapClass() = default;
    KyFixStyleCrapClass(const KyFixStyleCrapClass&) = delete;
    KyFixStyleCrapClass& operator=(const KyFixStyleCrapClass&) = delete;
    unsigned int acted;
};

// ---- messages ----
// out = "Error saving " + file + "." (+ "\n\nMore info: " + the exception's message); the footer of
// info tells what to check.
void KySetSaveErrorMessage(StrStore& out, const char16_t* file, KyTDInfo& info, const Exception* e);
// Once per run: why the embedded browser could not be made.
void KyWBCantCreateBrowser(QWidget* owner, const KyStuff::StringBase* detail);

// ---- combo boxes ----
// A table ends with a row whose text is empty.
struct KyComboBoxOption {
    const char16_t* text;
    int value;
};
// Clears the box, adds the rows' texts and selects the row of `value` (of `def` when value is
// negative); no row is selected when none has it.
void KyComboBox_Initialize(QComboBox* box, const KyComboBoxOption* table, int value, int def);
// The value of the row whose text is the box's text (case-sensitive); `def` when none.
int KyComboBox_GetOption(const QComboBox* box, const KyComboBoxOption* table, int def);
// The text of the first row with the value, or null.
const char16_t* KyComboBox_GetOptionStringFromInt(const KyComboBoxOption* table, int value);

// ---- tree views (captions of column 0, nodes in tree order) ----
// flag 0x1 compares exactly, otherwise without regard to case.
QTreeWidgetItem* KyTreeNodeGetByText(const QTreeWidget* tree, const char16_t* text, unsigned int flags);
bool KyTreeNodeDeleteByText(QTreeWidget* tree, const char16_t* text, unsigned int flags);
bool KyTreeNodeEnableByText(QTreeWidget* tree, const char16_t* text, bool enable);
// Makes the node visible and selects it.
bool KyTreeNodeSelectByText(QTreeWidget* tree, const char16_t* text);
// The captions from the top ancestor down to the node, joined by " > ".
void KyTreeNodeGetTopCaption(StrStore& out, const QTreeWidgetItem* node);
// Appends "Count: " n, then ", \"caption\"" per node, then ".".
void KyTreeDebugText(StrStore& out, const QTreeWidget* tree);
// The heading of an options page: unless TopLabelKeepText, text becomes the node's top caption
// (+ " (Deprecated)" with TopLabelDeprecated, + " (BETA)" with TopLabelBeta); white on maroon with
// TopLabelDeprecated, else highlight colours.
constexpr unsigned int TopLabelDeprecated = 0x1;
constexpr unsigned int TopLabelKeepText = 0x2;
constexpr unsigned int TopLabelBeta = 0x4;
void KySetTopLabel(QWidget* panel, QLabel* label, StrStore& text, const QTreeWidgetItem* node, unsigned int flags);

// ---- windows and focus ----
// Shows the form without activating it.
void KyFormShow_NoFocus(QWidget* form);
// Focuses the control unless the application is ending or the control is hidden, disabled or
// takes no focus.
void KySetFocus_Pure(QWidget* control);
// The focus widget lies in (or is) the control.
bool ContainsFocus(const QWidget* control);
// The focus widget of the active window, else the application's focus widget.
QWidget* KyGetActiveControl_Application();
// Handles every waiting event.
void KyProcessMessages();
// Copies text, handler, hints and icon of a toolbar item.
void KyCopySpTBXItem(const QAction* source, QAction* target);

// ---- others ----
// 1200 UTF-16 LE, 1201 UTF-16 BE, 20127 ASCII (as Latin-1), 65001 UTF-8, else the system's.
QStringConverter::Encoding KyGetTEncodingFromCodePage(codepage_t codePage);
bool OpenURL(const StrStore& link, unsigned int flags);
// Copies and gives true only when the texts differ.
bool KySetIfChanged(StrStore& target, const std::u16string& value);
// Resamples the source to the target's size (cubic B-spline over 4 x 4 source pixels).
void ResizeBitmap(QImage& target, const QImage& source);
