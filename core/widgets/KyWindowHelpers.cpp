// The window helpers on Qt Widgets.
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "GlobalConfigClass.h"
#include "KyColor.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyMemoryStream.h"
#include "KyTaskDialogMBW.h"
#include "KyURL.h"
#include "KyUtility.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "StrStore.h"
#include "StrStoreEx.h"

#include "KyWindowHelpers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// Reads up to the terminating null; a null pointer gives a null QString, which counts as empty.
QString toQ(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Takes the stored length instead of looking for a terminator, so a null character inside the text
// does not cut it short.
QString toQ(const StrStore& text)
{
    return QString::fromUtf16(text.c_str(), static_cast<qsizetype>(text.length));
}

std::u16string toU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

void assign(StrStore& out, const std::u16string& text)
{
    out.setStringAndStringLength(text.c_str(), static_cast<long long>(text.size()));
}

// Right and bottom lie one past the last pixel, unlike QRect::right() and bottom(). For x 10 and
// width 100 the result has right 110, where QRect::right() gives 109.
KyRect rectOf(const QRect& r)
{
    return KyRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

// ---- centring ----

void centreOn(QWidget* form, const QRect& area)
{
    // The frame size includes title bar and borders, and move() places the frame too, so both
    // refer to the same rectangle. An 800 wide frame in an area 1920 wide from x 0 goes to x 560.
    // A form larger than the area sticks out equally on both sides.
    const QSize frame = form->frameGeometry().size();
    form->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

QRect ownerArea(QWidget* form)
{
    // The main form stands in for a missing parent. A form that would be its own owner, as the
    // main form is, falls through to the primary screen. Without a screen the result is an invalid
    // rectangle, which callers take as "do not move".
    QWidget* owner = form->parentWidget() ? form->parentWidget()->window() : KyStuff::getMainForm();
    if (owner && owner != form) return owner->frameGeometry();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Centres a form once, when it is shown, as a form positioned on its owner's centre is: its size
// may still change before then.
class KyCentreOnShow : public QObject {
public:
    // The form is the parent of this object, so a form destroyed without being shown takes the
    // filter with it.
    KyCentreOnShow(QWidget* form, std::function<QRect(QWidget*)> area) : QObject(form), area(std::move(area))
    {
        form->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* form = static_cast<QWidget*>(watched);
            // The filter comes off first, so that a later hide and show leaves the form where the
            // user put it.
            form->removeEventFilter(this);
            const QRect r = area(form);
            if (r.isValid()) centreOn(form, r);
            // The object is still running its own event handler here, so deletion waits for the
            // event loop. Returning false afterwards lets the form handle its Show event as usual.
            deleteLater();
        }
        return false;
    }

private:
    std::function<QRect(QWidget*)> area;
};

void centreWhenShown(QWidget* form, std::function<QRect(QWidget*)> area)
{
    // A visible form has had its Show event already, so waiting for one would leave it uncentred.
    if (form->isVisible()) {
        const QRect r = area(form);
        if (r.isValid()) centreOn(form, r);
        return;
    }
    new KyCentreOnShow(form, std::move(area));
}

QRect primaryArea(QWidget*)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// ---- file types ----

QString nameFilter(const QString& displayName, const QString& mask)
{
    QString name = displayName.trimmed();
    // Drops a mask already written in the display name, since the patterns are appended again
    // below: "CSS Files (*.css)" becomes "CSS Files" here and "CSS Files (*.css)" at the end. A
    // name that consists of nothing but a bracketed part is kept.
    if (name.endsWith(u')')) {
        const qsizetype open = name.lastIndexOf(u'(');
        if (open > 0) name = name.left(open).trimmed();
    }
    QStringList patterns;
    QString current;
    // Splits the mask at semicolons, commas and blanks and skips empty pieces. "*.html;*.htm"
    // gives two patterns, joined with a blank because Qt separates the patterns of a filter that
    // way.
    for (const QChar c : mask) {
        if (c == u';' || c == u',' || c.isSpace()) {
            if (!current.isEmpty()) patterns << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty()) patterns << current;
    for (QString& p : patterns)
        if (p == QLatin1String("*.*")) p = QStringLiteral("*");   // every name, with or without a dot
    return name + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

// ---- styles ----

const char* const ActiveStyleProperty = "kyActiveStyle";
// Both names are dynamic properties of the application object, so the remembered styles last as
// long as it does.
const char* const SystemStyleProperty = "kySystemStyle";

QPalette builtInPalette(const QString& name)
{
    struct Colours {
        const char* window;
        const char* base;
        const char* alternate;
        const char* button;
        const char* text;
        const char* highlight;
        const char* link;
    };
    // These are the colours for any name not tested below, "Windows10 Dark" among them. An unknown
    // name therefore gets them too; KyUpdateStyles asks isBuiltInStyle before it comes here.
    Colours c{"#202020", "#191919", "#2B2B2B", "#2D2D2D", "#FFFFFF", "#0078D7", "#4CC2FF"};
    if (name == QLatin1String("Windows10 SlateGray"))
        c = {"#2F3B45", "#27313A", "#34414C", "#3A4752", "#E8EDF1", "#5F8FB4", "#8FC1E8"};
    else if (name == QLatin1String("Glow"))
        c = {"#1E1E2A", "#181822", "#24243A", "#2A2A3A", "#EDEAF7", "#9B4DFF", "#B689FF"};
    QPalette p;
    p.setColor(QPalette::Window, QColor(c.window));
    p.setColor(QPalette::WindowText, QColor(c.text));
    p.setColor(QPalette::Base, QColor(c.base));
    p.setColor(QPalette::AlternateBase, QColor(c.alternate));
    p.setColor(QPalette::ToolTipBase, QColor(c.alternate));
    p.setColor(QPalette::ToolTipText, QColor(c.text));
    p.setColor(QPalette::PlaceholderText, QColor("#9A9A9A"));
    p.setColor(QPalette::Text, QColor(c.text));
    p.setColor(QPalette::Button, QColor(c.button));
    p.setColor(QPalette::ButtonText, QColor(c.text));
    p.setColor(QPalette::BrightText, QColor("#FF5A5A"));
    p.setColor(QPalette::Highlight, QColor(c.highlight));
    p.setColor(QPalette::HighlightedText, QColor("#FFFFFF"));
    p.setColor(QPalette::Link, QColor(c.link));
    p.setColor(QPalette::LinkVisited, QColor(c.link).darker(120));
    // The calls above set a colour for every colour group, disabled included. This loop must stay
    // after them, or they would overwrite the grey of disabled text.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor("#7F7F7F"));
    return p;
}

// The names must match those in the switch of KyUpdateStyles and in builtInPalette. A built-in
// name missing here would be looked up as a Qt style or a style sheet file instead.
bool isBuiltInStyle(const QString& name)
{
    return name == QLatin1String("Windows10 Dark") || name == QLatin1String("Windows10 SlateGray")
           || name == QLatin1String("Glow");
}

QString systemStyleName()
{
    // The style the application started with, remembered before the first switch.
    QVariant remembered = qApp->property(SystemStyleProperty);
    // Only the first call asks for the current style; later calls return what was stored. That
    // first call must come before any QApplication::setStyle, or the switched style would be
    // remembered as the starting one.
    if (!remembered.isValid()) {
        remembered = QApplication::style() ? QApplication::style()->name() : QString();
        qApp->setProperty(SystemStyleProperty, remembered);
    }
    return remembered.toString();
}

// ---- trees ----

bool sameCaption(const QString& caption, const char16_t* text, bool exact)
{
    const std::u16string a = toU16(caption);
    const size_t n = KyWide::len(text);
    // Lengths are compared first, in UTF-16 units, which keeps the loop inside both strings. Case
    // is folded unit by unit unless an exact match is wanted, so "Tools" finds "tools" only
    // without exact.
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (exact ? a[i] != text[i] : KyWide::toUpper(a[i]) != KyWide::toUpper(text[i])) return false;
    }
    return true;
}

// Visits every node in tree order until visit returns true; returns that node.
QTreeWidgetItem* findNode(QTreeWidgetItem* node, const std::function<bool(QTreeWidgetItem*)>& visit)
{
    if (visit(node)) return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QTreeWidgetItem* found = findNode(node->child(i), visit)) return found;
    return nullptr;
}

QTreeWidgetItem* findInTree(const QTreeWidget* tree, const std::function<bool(QTreeWidgetItem*)>& visit)
{
    if (!tree) return nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* found = findNode(tree->topLevelItem(i), visit)) return found;
    return nullptr;
}

// ---- help ----

const char16_t* const HelpVersion = u"22.0300 Orvane";

void openHelpLink(const StrStore& link)
{
    // The engine's help entry point is tested on its own besides the binding, because it is called
    // through a pointer that may be null. In either case of absence the link goes to OpenURL.
    if (QXEIsBound() && QXEDisplayHelpW) {
        QXEDisplayHelpW(0, QXEHelpOpenUrl, link.c_str(), 0);
        return;
    }
    OpenURL(nullptr, link.c_str(), 0);
}

StrStore encodedVersion()
{
    StrStore version;
    version.encodeURL(HelpVersion, 0);
    return version;
}

}  // namespace

// ---- DPI ----

namespace KyDPI {

int getDPI(const QWidget* control)
{
    // A missing control counts as normal DPI, so the tests below answer false for it and scaling
    // leaves its value alone.
    return control ? control->logicalDpiX() : NormalDPI;
}

bool isAbnormalDPI(const QWidget* control)
{
    return getDPI(control) != NormalDPI;
}

bool isHigherThanNormalDPI(const QWidget* control)
{
    return getDPI(control) > NormalDPI;
}

bool shouldUseHighDPIIcons(const QWidget* control)
{
    // 144 is 150 percent of 96 DPI. A screen at exactly 150 percent still takes the normal icons;
    // only above it do the larger ones apply.
    return getDPI(control) > 144;
}

int scale(const QWidget* control, int value)
{
    return control ? scaleFrom96(value, getDPI(control)) : value;
}

int scale_normalize(const QWidget* control, int value)
{
    return control ? scaleTo96(value, getDPI(control)) : value;
}

int getDPI_Screen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchX())) : NormalDPI;
}

bool isAbnormalDPI_Screen()
{
    return getDPI_Screen() != NormalDPI;
}

bool isHigherThanNormalDPI_Screen()
{
    return getDPI_Screen() > NormalDPI;
}

int scale_Screen(int value)
{
    return scaleFrom96(value, getDPI_Screen());
}

int getDPI_PrimaryMonitor()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Reads the same screen as getDPI_Screen, but -1 lets a caller tell "no screen" from a screen
    // with normal DPI.
    return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchX())) : -1;
}

QScreen* getMonitor_Primary()
{
    return QGuiApplication::primaryScreen();
}

int scale_normalize_font_size(const QFont* font)
{
    if (!font) return 0;
    // The height in 96-DPI pixels, as the font would be given to the form library.
    const int height = font->pixelSize() > 0 ? font->pixelSize()
                                             : static_cast<int>(std::lround(font->pointSizeF() * 96.0 / 72.0));
    // Integer division cuts the fraction, so the result can be below the font's point size. 12
    // points return as 12, but 10 points become 13 pixels, and 13 * 72 / 96 is 9.
    return height * 72 / 96;
}

}  // namespace KyDPI

namespace KyStuff {

// ---- form placement ----

KyRect getVirtualDesktop()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the desktop is practically unlimited, so no position looks out of bounds.
    // The limits are halved so that right minus left still fits an int: 1073741823 + 1073741824 is
    // exactly INT_MAX.
    if (!screen) return KyRect{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};
    return rectOf(screen->virtualGeometry());
}

QWidget* getMainForm()
{
    // Takes the first QMainWindow in Qt's list of top-level widgets, visible or not. Qt promises
    // no order for that list, so with several main windows the choice is open.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(widget)) return widget;
    return nullptr;
}

bool KyCheckFormBounds(int& left, int& top, int width, int height)
{
    // False means that left and top were left alone, so KyCheckFormPlacement does not move the
    // form.
    if (!QGuiApplication::primaryScreen()) return false;
    return KyCheckFormBounds(left, top, width, height, getVirtualDesktop());
}

void KyCheckFormPlacement(QWidget* form)
{
    if (!form) return;
    int left = form->x(), top = form->y();
    if (KyCheckFormBounds(left, top, form->frameGeometry().width(), form->frameGeometry().height()))
        form->move(left, top);
}

void setFormBounds(QWidget* form, const int* left, const int* top, const int* width, const int* height,
                   unsigned int flags)
{
    if (!form) return;
    // x and y belong to the frame, width and height to the inside of the form. That is the same
    // mix that move() and resize() take below, so values read here can be put back unchanged.
    const KyRect current{form->x(), form->y(), form->x() + form->width(), form->y() + form->height()};
    // Sizes are for the screen the form goes to.
    int dpi = KyDPI::getDPI(form);
    // With flag 0x4, or without a full position, the form's own DPI stays. It also stays when the
    // point lies on no screen, because screenAt() then returns null.
    if (!(flags & 0x4) && left && top) {
        if (QScreen* target = QGuiApplication::screenAt(QPoint(*left, *top)))
            dpi = static_cast<int>(std::lround(target->logicalDotsPerInchX()));
    }
    const KyFormBounds bounds = resolveFormBounds(current, left, top, width, height, flags, dpi, getVirtualDesktop());
    form->resize(std::max(bounds.width, 0), std::max(bounds.height, 0));
    if (bounds.setPosition) form->move(bounds.left, bounds.top);
}

bool saveFormStuff(StrStoreEx& text, QWidget* form, unsigned int flags)
{
    if (!form) return false;
    KyFormGeometry geometry;
    geometry.dpi = KyDPI::getDPI(form);
    const Qt::WindowStates state = form->windowState();
    // Minimized is tested first, as a window can be minimized and maximized at once. No rectangle
    // is filled in for it.
    if (state & Qt::WindowMinimized) {
        geometry.show = KyFormGeometry::Show::Minimized;
    } else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        geometry.show = KyFormGeometry::Show::Maximized;
        // While maximized, the form's geometry is that of the screen, so the rectangle to restore
        // is saved instead. The current geometry serves when Qt has no normal one. Full screen is
        // stored as maximized too.
        const QRect normal = form->normalGeometry().isValid() ? form->normalGeometry() : form->geometry();
        geometry.normal = rectOf(normal);
    } else {
        geometry.left = form->x();
        geometry.top = form->y();
        geometry.width = form->width();
        geometry.height = form->height();
    }
    return computeFormStuff(text, geometry, flags);
}

bool loadFormStuffAux(const StrStoreEx& text, QWidget* form)
{
    try {
        KyFormPlacement placement;
        if (!form || !readFormPlacement(text, placement)) return false;
        // Only bits 0x2 and 0x4 of the saved state go on as flags; of these, 0x4 makes
        // setFormBounds keep the form's own DPI. Maximizing is handled separately below.
        setFormBounds(form, &placement.left, &placement.top, &placement.width, &placement.height,
                      static_cast<unsigned int>(placement.state) & 0x6);
        // The form now holds its normal rectangle; maximising keeps it for the restore.
        if (placement.state & KyFormPlacement::StateMaximized)
            form->setWindowState((form->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        return true;
    } catch (const Exception& e) {
        throw Exception(KyErr::text(KyErr::FormPlacementApply) + u": " + e.Message);
    }
}

bool loadFormStuff(const StrStoreEx& text, QWidget* form, unsigned int flags)
{
    try {
        // True means that a saved placement was applied. The sizing and centring below are only
        // the fallback, so the result stays false even when they change the form.
        if (loadFormStuffAux(text, form)) return true;
        if (!form) return false;
        // Sized before it is centred, so that the centre is that of the final size.
        if (flags & 0x4) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect area = screen->availableGeometry();
                // Nine tenths of the available area: 1920 by 1040 gives 1728 by 936. If centring
                // is asked for as well, flag 0x1 (on the owner) wins over 0x2 (on the primary
                // screen).
                form->resize(static_cast<int>(area.width() * 0.9), static_cast<int>(area.height() * 0.9));
            }
        }
        if (flags & 0x1)
            centreWhenShown(form, ownerArea);
        else if (flags & 0x2)
            centreWhenShown(form, primaryArea);
        return false;
    } catch (const Exception& e) {
        // An error from loadFormStuffAux already carries that function's own prefix, so the final
        // message names both steps, the outer one first.
        throw Exception(KyErr::text(KyErr::FormPlacementLoad) + u": " + e.Message);
    }
}

void loadFormStuff_Prepare(const StrStoreEx& text, QWidget* form)
{
    // Centres only when there is no saved text, so a stored position is not overridden by the
    // centring at show time.
    if (form && text.length == 0) centreWhenShown(form, ownerArea);
}

// ---- file dialogs ----

void addFileTypeItem(QFileDialog* dialog, const char16_t* displayName, const char16_t* mask)
{
    if (!dialog || !displayName || !mask) return;
    QStringList filters = dialog->nameFilters();
    // A dialog without types reports the catch-all "All Files (*)"; it is not one of ours.
    if (filters.size() == 1 && dialog->property("kyFileTypes").toInt() == 0) filters.clear();
    filters << nameFilter(toQ(displayName), toQ(mask));
    // Replaces the dialog's whole list, which is why the earlier filters were read first. The
    // count stored next tells a single type of our own from the catch-all on the following call.
    dialog->setNameFilters(filters);
    dialog->setProperty("kyFileTypes", static_cast<int>(filters.size()));
}

void addFileTypeItem(QFileDialog* dialog, const char16_t* text)
{
    if (!dialog || !text) return;
    const QString whole = toQ(text);
    // The mask is what stands between the first "(" and the next ")": "CSS Files (*.css)" gives
    // "*.css". Text without such a pair adds nothing. The whole text goes on as display name,
    // since nameFilter removes the bracketed part.
    const qsizetype open = whole.indexOf(u'(');
    if (open < 0) return;
    const qsizetype close = whole.indexOf(u')', open + 1);
    if (close < 0) return;
    const std::u16string mask = toU16(whole.mid(open + 1, close - open - 1));
    addFileTypeItem(dialog, text, mask.c_str());
}

void getFileTypesFromString(QFileDialog* dialog, const char16_t*)
{
    if (!dialog) return;
    dialog->setNameFilters(QStringList());
    // The count must be cleared with the list. Otherwise the next addFileTypeItem would keep the
    // catch-all filter that the dialog reports for an empty list.
    dialog->setProperty("kyFileTypes", 0);
}

void setFileTypeItems_work(QFileDialog* dialog, const char16_t* displayName, const char16_t* mask,
                           const char16_t* defaultExtension)
{
    if (!dialog) return;
    dialog->setDefaultSuffix(toQ(defaultExtension));
    getFileTypesFromString(dialog, nullptr);
    addFileTypeItem(dialog, displayName, mask);
    addFileTypeItem(dialog, u"All Files (*.*)", u"*.*");
    // The specific type was added first, so it is the one preselected, ahead of "All Files".
    if (!dialog->nameFilters().isEmpty()) dialog->selectNameFilter(dialog->nameFilters().first());
}

void setFileTypeItems_all(QFileDialog* dialog)
{
    if (!dialog) return;
    getFileTypesFromString(dialog, nullptr);
    addFileTypeItem(dialog, u"All Files (*.*)", u"*.*");
    dialog->selectNameFilter(dialog->nameFilters().first());
}

void setFileTypeItems_bwo(QFileDialog* d) { setFileTypeItems_work(d, u"Batch Wizard Options (*.bwo)", u"*.bwo", u"bwo"); }
void setFileTypeItems_cfg(QFileDialog* d) { setFileTypeItems_work(d, u"Quillmark Config Files (*.cfg)", u"*.cfg", u"cfg"); }
void setFileTypeItems_css(QFileDialog* d) { setFileTypeItems_work(d, u"CSS Files (*.css)", u"*.css", u"css"); }
void setFileTypeItems_exe(QFileDialog* d) { setFileTypeItems_work(d, u"Application (*.exe)", u"*.exe", u"exe"); }
void setFileTypeItems_html(QFileDialog* d)
{
    // The bracketed list in the display name does not reach the user as written: nameFilter drops
    // it and builds a new one from the mask.
    setFileTypeItems_work(d, u"HTML Files (*.html,*.htm;*.xhtml)", u"*.html;*.htm;*.xhtml", u"html");
}
void setFileTypeItems_txt(QFileDialog* d) { setFileTypeItems_work(d, u"Text Files (*.txt)", u"*.txt", u"txt"); }
void setFileTypeItems_user_function(QFileDialog* d)
{
    setFileTypeItems_work(d, u"User Function Files (*.cfg,*.txt)", u"*.cfg;*.txt", u"cfg");
}
void setFileTypeItems_veo(QFileDialog* d) { setFileTypeItems_work(d, u"Validator Engine Options (*.veo)", u"*.veo", u"veo"); }
void setFileTypeItems_wav(QFileDialog* d) { setFileTypeItems_work(d, u"WAV Files (*.wav)", u"*.wav", u"wav"); }
void setFileTypeItems_xsl(QFileDialog* d) { setFileTypeItems_work(d, u"XSLT Style Sheet (*.xsl)", u"*.xsl", u"xsl"); }

void KyInitializeDialog(QFileDialog* dialog, const StrStore& path, unsigned int flags)
{
    if (!dialog) return;
    QString p = toQ(path);
    // With flag 0x1 the path is a list separated by semicolons, and only its first entry is used.
    if (flags & 0x1) p = p.section(u';', 0, 0);
    if (p.isEmpty()) {
        dialog->setDirectory(QString());
        dialog->selectFile(QString());
        return;
    }
    // A backslash counts only when the path has no slash at all. "/home/a.txt" splits into "/home"
    // and "a.txt", and "/a.txt" keeps "/" as its folder. Without either separator the whole path
    // is the name and the folder is empty.
    qsizetype slash = p.lastIndexOf(u'/');
    if (slash < 0) slash = p.lastIndexOf(u'\\');
    const QString folder = slash < 0 ? QString() : (slash == 0 ? p.left(1) : p.left(slash));
    const QString name = slash < 0 ? p : p.mid(slash + 1);
    dialog->setDirectory(folder);
    // Flag 0x2 opens the folder without preselecting the file name.
    if (!(flags & 0x2)) dialog->selectFile(name);
}

// ---- text-position tests ----

bool isCursorUnderColor(const QPoint& position, const StrStore& line, KyStuff::String* out)
{
    const long long x = position.x();
    if (x < 0 || static_cast<size_t>(x) >= line.length) return false;
    const char16_t* s = line.c_str();
    if (!KyWide::isXDigit(s[x])) return false;
    // Walks left to the first hex digit of the run, which must directly follow a "#". With the
    // cursor on the "#" itself the test above has already answered false.
    size_t first = static_cast<size_t>(x);
    while (first > 0 && KyWide::isXDigit(s[first - 1])) --first;
    if (first == 0 || s[first - 1] != u'#') return false;
    size_t end = static_cast<size_t>(x);
    while (end < line.length && KyWide::isXDigit(s[end])) ++end;
    const size_t digits = end - first;
    // The digit counts of CSS hex colours. With #RGBA and #RRGGBBAA the last part is alpha, which
    // the returned text leaves out.
    if (digits != 3 && digits != 4 && digits != 6 && digits != 8) return false;
    if (!out) return true;
    if (digits <= 4) {
        int red = 0, green = 0, blue = 0;
        double alpha = 1.0;
        // Passes 3 digits even for the four-digit form, which skips its alpha digit. Components
        // 255, 136 and 0 are then packed as 0xFF8800 for the text form.
        if (!KyColor::getColorComponentsFromHexString(s + first, 3, red, green, blue, alpha)) return false;
        KyColor::GetStringColorArgsClass args;
        args.color = (red << 16) | (green << 8) | blue;
        KyColor::getStringColorFromInt(args);
        out->setStringAndStringLength(args.output.c_str(), static_cast<long long>(args.output.length));
    } else {
        // With its "#", without the alpha of the eight-digit form.
        out->setStringAndStringLength(s + first - 1, 7);
    }
    return true;
}

bool isCursorUnderLink(const QPoint& position, const StrStore& line)
{
    const long long x = position.x();
    if (x < 0 || static_cast<size_t>(x) >= line.length) return false;
    const char16_t* s = line.c_str();
    // Decides which characters belong to a link. The apostrophe is left out although URLs may
    // contain it, because here it usually closes a quoted attribute value.
    const auto inLink = [](char16_t c) {
        if (c < 128 && KyWide::isAlnum(c)) return true;
        if (c == u'%' || c == u'#') return true;
        return c != u'\'' && KyURL::isURLcodepointAux(c);
    };
    // start is signed so that it can reach -1 at the beginning of the line; the increment after
    // the loop returns it to the first link character. If the character under the cursor is none,
    // start ends up above x and the answer is false.
    long long start = x;
    while (start >= 0 && inLink(s[start])) --start;
    ++start;
    if (start > x) return false;
    const char16_t* run = s + start;
    const size_t left = line.length - static_cast<size_t>(start);
    // Only the beginning of the run is compared, and the remaining length is tested first, so
    // nothing past the end of the line is read.
    if ((left >= 5 && KyWide::nicmp(run, u"http:", 5) == 0) || (left >= 6 && KyWide::nicmp(run, u"https:", 6) == 0))
        return true;
    // A link without a scheme counts only straight after a quote, as in src="//host/a.js".
    // Otherwise the "//" of a script comment would pass for a link.
    return left >= 2 && run[0] == u'/' && run[1] == u'/' && start > 0 && (s[start - 1] == u'"' || s[start - 1] == u'\'');
}

bool isCursorUnderToken(const QPoint& position, const StrStore& line, KyStuff::String* out)
{
    const long long x = position.x();
    if (x < 0 || static_cast<size_t>(x) >= line.length) return false;
    const char16_t* s = line.c_str();
    // Only ASCII letters make up a token, so a digit ends it: in "h1" the cursor on "h" yields
    // "h", and the cursor on "1" yields false.
    const auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!letter(s[x])) return false;
    if (out) {
        size_t first = static_cast<size_t>(x), end = static_cast<size_t>(x);
        while (first > 0 && letter(s[first - 1])) --first;
        while (end < line.length && letter(s[end])) ++end;
        out->setStringAndStringLength(s + first, static_cast<long long>(end - first));
    }
    return true;
}

// ---- windows ----

void setWindowState(QWidget* form, Qt::WindowState state)
{
    if (!form) return;
    if (state == Qt::WindowNoState) {
        // showNormal() also shows a hidden form, so it is called only when there is a minimized or
        // maximized state to undo.
        if (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) form->showNormal();
    } else if (state == Qt::WindowMinimized) {
        form->showMinimized();
    } else {
        // Sets the state without showing the form, so a hidden form takes it on when it is next
        // shown.
        form->setWindowState(state);
    }
}

QAction* CloneMenuItem(QAction* item)
{
    if (!item) return nullptr;
    // The source item is the clone's parent, so the clone is deleted with it. The copied
    // properties are a snapshot: later changes to the source's text, enabled or checked state do
    // not reach the clone.
    auto* clone = new QAction(item);
    KyCopySpTBXItem(item, clone);
    clone->setShortcuts(item->shortcuts());
    clone->setCheckable(item->isCheckable());
    clone->setChecked(item->isChecked());
    clone->setEnabled(item->isEnabled());
    clone->setWhatsThis(item->whatsThis());
    clone->setSeparator(item->isSeparator());
    if (QMenu* sub = item->menu()) {
        auto* menu = new QMenu(sub->title());
        menu->setIcon(sub->icon());
        // Clones the submenu's items recursively; each copy is owned by its original, not by the
        // new menu.
        for (QAction* child : sub->actions()) menu->addAction(CloneMenuItem(child));
        clone->setMenu(menu);
        // QAction::setMenu() does not take ownership and this menu has no parent, so its deletion
        // is tied to the end of the clone.
        QObject::connect(clone, &QObject::destroyed, menu, &QObject::deleteLater);
    }
    return clone;
}

// ---- help ----

void getContactLink(StrStore& out, const char16_t* subject)
{
    out.setString(GlobalConfigClass::MakerWebSite);
    // The subject goes into the query as it is, so callers must pass it already encoded, as in
    // "Ask+a+Question". Only the version is encoded here.
    out << u"/contactus.php?s=" << subject << u"&v=" << encodedVersion();
}

bool getDynamicHelpLink(StrStore& out, int message, const char16_t* key)
{
    // On a negative message or an empty key, out keeps its old content, so callers must test the
    // result before using the link.
    if (message < 0 || !key || !*key) return false;
    StrStore encodedKey;
    encodedKey.encodeURL(key, 0);
    out.setString(GlobalConfigClass::MakerWebSite);
    out << u"/help.php?m=" << KyWide::format(u"%d", message).c_str() << u"&h=" << encodedKey << u"&v="
        << encodedVersion();
    return true;
}

// ---- others ----

bool containsNull(const KyMemoryStream* stream)
{
    return stream && stream->Size() > 0 && std::memchr(stream->Memory(), 0, static_cast<size_t>(stream->Size()));
}

StrStore getOpenLocalFilename(const char16_t* name, const char16_t* folder)
{
    StrStore path;
    if (folder && *folder) path << folder << u'/';
    path << name;
    return path;
}

}  // namespace KyStuff

// ---- visual styles ----

bool KyUpdateStyles(int style, const char16_t* stylesFolder)
{
    // Style 0 means "leave the look alone" and counts as success, even before an application
    // object exists.
    if (style == 0) return true;
    if (!qApp) return false;
    QString name;
    switch (style) {
    case 1: name = QStringLiteral("Windows10 Dark"); break;
    case 2: name = QStringLiteral("Windows10 SlateGray"); break;
    case 3: name = QStringLiteral("Glow"); break;
    default:
        // Any other number goes back to the style the application started with.
        name = systemStyleName();
        if (name.isEmpty()) name = QStringLiteral("Windows");
        break;
    }
    // Called for its effect: the starting style must be stored before the first setStyle below, or
    // the default case could not return to it.
    systemStyleName();

    QString sheet;
    const bool registered = isBuiltInStyle(name) || QStyleFactory::keys().contains(name, Qt::CaseInsensitive);
    // A style sheet file is looked for only when Qt does not know the name. Its file name is the
    // style name without blanks, plus ".qss".
    if (!registered && stylesFolder && *stylesFolder) {
        QString fileName = name;
        fileName.remove(u' ');
        QFile file(toQ(stylesFolder) + u'/' + fileName + QStringLiteral(".qss"));
        if (file.open(QIODevice::ReadOnly)) sheet = QString::fromUtf8(file.readAll());
    }

    if (isBuiltInStyle(name)) {
        // Fusion draws its controls from the palette, which is what gives the built-in colours
        // their effect. The style sheet is cleared as well, because one left by an earlier style
        // would be applied on top of them.
        if (!QApplication::setStyle(QStringLiteral("Fusion"))) return false;
        qApp->setStyleSheet(QString());
        QApplication::setPalette(builtInPalette(name));
    } else if (registered) {
        QStyle* applied = QApplication::setStyle(name);
        if (!applied) return false;
        qApp->setStyleSheet(QString());
        // Puts the style's own colours back; without this the palette of a built-in style chosen
        // earlier would remain.
        QApplication::setPalette(applied->standardPalette());
    } else if (!sheet.isEmpty()) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        qApp->setStyleSheet(sheet);
    } else {
        return false;
    }
    // Reached only after a successful switch, so on failure KyGetActiveStyleName goes on naming
    // the former style.
    qApp->setProperty(ActiveStyleProperty, name);
    return true;
}

std::u16string KyGetActiveStyleName()
{
    return qApp ? toU16(qApp->property(ActiveStyleProperty).toString()) : std::u16string();
}

QColor KyGetSystemColor(QPalette::ColorRole role)
{
    // Making a style active sets the application palette, so it holds the style's colours.
    return qApp ? QApplication::palette().color(role) : QColor();
}

// ---- messages ----

void KySetSaveErrorMessage(StrStore& out, const char16_t* file, KyTDInfo& info, const Exception* e)
{
    out.setString(u"Error saving ");
    out << file << u'.';
    if (e && !e->Message.empty()) out << u"\n\nMore info: " << e->Message.c_str();
    info.setFooterInfo(u"Check the path, filename, and disk access rights (is the file read-only?, is it in use by "
                       u"another process?).",
                       0);
}

void KyWBCantCreateBrowser(QWidget* owner, const KyStuff::StringBase* detail)
{
    static std::atomic<bool> shown{false};
    // The exchange tests and sets in one step, so the message appears once per run even if two
    // browsers fail at the same time on different threads.
    if (shown.exchange(true)) return;

    std::u16string text;
    if (detail && detail->length > 0) {
        text += u"\n\nMore: ";
        text.append(detail->c_str(), detail->length);
    }
    // The browser engine runs in its helper program: whether that is installed tells the two
    // causes apart.
    const QFileInfo helper(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)
                           + QStringLiteral("/QtWebEngineProcess"));
    const char16_t* instruction;
    if (helper.isFile() && helper.isExecutable()) {
        text += u"\n\nMore: QtWebEngineProcess is available (OK)";
        instruction = u"Cannot create browser. Is the Qt WebEngine runtime installed?";
    } else {
        text += u"\n\nMore: QtWebEngineProcess cannot be loaded (ERROR)";
        instruction = u"Cannot create browser. Is the required library missing or corrupt?";
    }
    text += u"\n\nUse the link below to download and install.";
    // Each part above starts with two line breaks, and which one comes first depends on the
    // detail. The breaks at the very top are cut here, once the order is settled.
    text.erase(0, std::min(text.find_first_not_of(u"\r\n"), text.size()));

    KyTDInfo info;
    std::u16string footer = u"<a href=\"";
    footer += GlobalConfigClass::MakerWebSite;
    footer += u"/WebView2.php\">Install the Qt WebEngine runtime.</a>";
    info.setFooterInfo(footer.c_str(), 0x2);
    KyTaskDialogMBW(owner, text.c_str(), u"Quillmark: Browser Error", MB_SETFOREGROUND | MB_ICONINFORMATION, instruction,
                    &info);
}

// ---- combo boxes ----

void KyComboBox_Initialize(QComboBox* box, const KyComboBoxOption* table, int value, int def)
{
    if (!box) return;
    box->clear();
    if (!table) return;
    const int wanted = value < 0 ? def : value;
    int selected = -1;
    // The table ends at a null or empty text, so every table needs such a last row. Rows are added
    // in order, which makes the box index equal to the table index; with equal values the first
    // row wins.
    for (int i = 0; table[i].text && table[i].text[0]; ++i) {
        box->addItem(toQ(table[i].text));
        if (selected < 0 && table[i].value == wanted) selected = i;
    }
    // If no row has the wanted value, index -1 leaves the box without a selection.
    box->setCurrentIndex(selected);
}

int KyComboBox_GetOption(const QComboBox* box, const KyComboBoxOption* table, int def)
{
    if (!box || !table) return def;
    // Looks the row up by its visible text, not by index. A box without a selection, or with text
    // that is not in the table, gives def.
    const std::u16string text = toU16(box->currentText());
    for (int i = 0; table[i].text && table[i].text[0]; ++i)
        if (text == table[i].text) return table[i].value;
    return def;
}

const char16_t* KyComboBox_GetOptionStringFromInt(const KyComboBoxOption* table, int value)
{
    if (!table) return nullptr;
    for (int i = 0; table[i].text && table[i].text[0]; ++i)
        if (table[i].value == value) return table[i].text;
    return nullptr;
}

// ---- tree views ----

QTreeWidgetItem* KyTreeNodeGetByText(const QTreeWidget* tree, const char16_t* text, unsigned int flags)
{
    if (!text) return nullptr;
    const bool exact = (flags & 0x1) != 0;
    return findInTree(tree, [&](QTreeWidgetItem* node) { return sameCaption(node->text(0), text, exact); });
}

bool KyTreeNodeDeleteByText(QTreeWidget* tree, const char16_t* text, unsigned int flags)
{
    QTreeWidgetItem* node = KyTreeNodeGetByText(tree, text, flags);
    // Deleting a tree item also takes it out of the tree and destroys its children. Only the first
    // match goes; further nodes with the same caption stay.
    delete node;
    return node != nullptr;
}

bool KyTreeNodeEnableByText(QTreeWidget* tree, const char16_t* text, bool enable)
{
    QTreeWidgetItem* node = KyTreeNodeGetByText(tree, text, 0);
    if (node) node->setDisabled(!enable);
    return node != nullptr;
}

bool KyTreeNodeSelectByText(QTreeWidget* tree, const char16_t* text)
{
    QTreeWidgetItem* node = KyTreeNodeGetByText(tree, text, 0);
    if (!node) return false;
    // Opens every ancestor first, because a node inside a collapsed branch has no visible row to
    // scroll to.
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent()) up->setExpanded(true);
    tree->scrollToItem(node);
    tree->setCurrentItem(node);
    return true;
}

void KyTreeNodeGetTopCaption(StrStore& out, const QTreeWidgetItem* node)
{
    QStringList captions;
    // Climbs from the node to the root and puts each caption in front, giving for example "Options
    // > Editor > Fonts". A null node gives an empty text.
    for (; node; node = node->parent()) captions.prepend(node->text(0));
    assign(out, toU16(captions.join(QStringLiteral(" > "))));
}

void KyTreeDebugText(StrStore& out, const QTreeWidget* tree)
{
    if (!tree) {
        out << u"TreeView is nullptr";
        return;
    }
    std::u16string list;
    int count = 0;
    findInTree(tree, [&](QTreeWidgetItem* node) {
        ++count;
        list += u", \"" + toU16(node->text(0)) + u"\"";
        // Returning false keeps the search going, so every node is counted. Two nodes A and B
        // give: Count: 2, "A", "B".
        return false;
    });
    out << u"Count: " << KyWide::format(u"%d", count).c_str() << list.c_str() << u'.';
}

void KySetTopLabel(QWidget* panel, QLabel* label, StrStore& text, const QTreeWidgetItem* node, unsigned int flags)
{
    // With flag 0x2 the caller's text is shown as passed in. Otherwise text is overwritten with
    // the node's path plus a suffix, where "(Deprecated)" wins over "(BETA)". The colours below
    // depend on 0x1 alone, even when the text is the caller's.
    if (!(flags & 0x2)) {
        KyTreeNodeGetTopCaption(text, node);
        if (flags & 0x1)
            text << u" (Deprecated)";
        else if (flags & 0x4)
            text << u" (BETA)";
    }
    const QPalette standard = QApplication::palette();
    const QColor background = (flags & 0x1) ? QColor(0x80, 0, 0) : standard.color(QPalette::Highlight);
    const QColor foreground = (flags & 0x1) ? QColor(Qt::white) : standard.color(QPalette::HighlightedText);
    if (panel) {
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, background);
        panel->setPalette(p);
        // A child widget does not paint its Window colour by default; without this the new
        // background would not show.
        panel->setAutoFillBackground(true);
    }
    if (label) {
        label->setText(toQ(text));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, foreground);
        label->setPalette(p);
    }
}

// ---- windows and focus ----

void KyFormShow_NoFocus(QWidget* form)
{
    if (!form) return;
    // The attribute stays set, so later calls of show() do not activate the form either.
    form->setAttribute(Qt::WA_ShowWithoutActivating, true);
    form->show();
}

void KySetFocus_Pure(QWidget* control)
{
    if (!control || QCoreApplication::closingDown()) return;
    if (control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
}

bool ContainsFocus(const QWidget* control)
{
    const QWidget* focus = QApplication::focusWidget();
    // isAncestorOf() stays within one window, so focus in a separate dialog opened from the
    // control does not count.
    return control && focus && (focus == control || control->isAncestorOf(focus));
}

QWidget* KyGetActiveControl_Application()
{
    // With an active window its own answer is final, even when it is null; the application-wide
    // focus is asked for only when no window is active.
    if (QWidget* active = QApplication::activeWindow()) return active->focusWidget();
    return QApplication::focusWidget();
}

void KyProcessMessages()
{
    // AllEvents includes user input, so a click can run other handlers, even the calling one
    // again, before this returns. Callers must be ready for state to change across the call.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void KyCopySpTBXItem(const QAction* source, QAction* target)
{
    if (!source || !target) return;
    target->setText(source->text());
    target->setToolTip(source->toolTip());
    target->setStatusTip(source->statusTip());
    target->setIcon(source->icon());
    // The handlers stay the source's: triggering the copy triggers them.
    QObject::connect(target, &QAction::triggered, source, &QAction::triggered);
}

// ---- help ----

void KyAskQuestion()
{
    StrStore link;
    KyStuff::getContactLink(link, u"Ask+a+Question");
    openHelpLink(link);
}

void KySendFeedback()
{
    StrStore link;
    KyStuff::getContactLink(link, u"Feedback");
    openHelpLink(link);
}

bool KyDynamicHelp(int message, const char16_t* key)
{
    StrStore link;
    if (!KyStuff::getDynamicHelpLink(link, message, key)) return false;
    openHelpLink(link);
    return true;
}

// ---- others ----

QStringConverter::Encoding KyGetTEncodingFromCodePage(codepage_t codePage)
{
    switch (codePage) {
    case 1200: return QStringConverter::Utf16LE;
    case 1201: return QStringConverter::Utf16BE;
    // 20127 is US-ASCII, whose characters have the same codes in Latin-1. Code pages without a
    // case, such as 1252, fall back to the system encoding.
    case 20127: return QStringConverter::Latin1;
    case 65001: return QStringConverter::Utf8;
    default: return QStringConverter::System;
    }
}

bool OpenURL(const StrStore& link, unsigned int flags)
{
    return OpenURL(nullptr, link.c_str(), flags);
}

bool KySetIfChanged(StrStore& target, const std::u16string& value)
{
    // The length test comes first, so that equal() does not read past a shorter target. Equal text
    // leaves the target untouched and returns false.
    if (target.length == value.size() && std::equal(value.begin(), value.end(), target.c_str())) return false;
    assign(target, value);
    return true;
}

void ResizeBitmap(QImage& target, const QImage& source)
{
    if (target.isNull() || source.isNull()) return;
    // Colours are averaged in premultiplied form, so the hidden colour of fully transparent pixels
    // does not bleed into the edges.
    const QImage from = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage to(target.size(), QImage::Format_ARGB32_Premultiplied);
    const int sw = from.width(), sh = from.height(), tw = to.width(), th = to.height();
    // Cubic B-spline weight for a distance of t pixels. The four weights along an axis add up to
    // 1, so no division follows: halfway between two pixels they are about 0.021, 0.479, 0.479 and
    // 0.021. Even at distance 0 the weight is only 4/6, so the result is slightly softened.
    const auto weight = [](double t) {
        t = std::fabs(t);
        if (t < 1) return (3 * t * t * t - 6 * t * t + 4) / 6;
        if (t < 2) return (2 - t) * (2 - t) * (2 - t) / 6;
        return 0.0;
    };
    for (int y = 0; y < th; ++y) {
        // Maps pixel centres, not corners. From 100 rows to 50, row 0 lands at 0.5 and so draws
        // evenly on source rows 0 and 1. From 16 rows to 32, it lands at -0.25, and floor() is
        // needed to get -1 where a plain cast would give 0.
        const double sy = (y + 0.5) * sh / th - 0.5;
        const int y0 = static_cast<int>(std::floor(sy));
        auto* line = reinterpret_cast<QRgb*>(to.scanLine(y));
        for (int x = 0; x < tw; ++x) {
            const double sx = (x + 0.5) * sw / tw - 0.5;
            const int x0 = static_cast<int>(std::floor(sx));
            double sum[4] = {0, 0, 0, 0};
            for (int j = -1; j <= 2; ++j) {
                const double wy = weight(sy - (y0 + j));
                // Rows outside the image repeat the edge row: for y0 = -1 the four rows -2 to 1
                // are read as 0, 0, 0 and 1. Columns are treated the same way below.
                const auto* row = reinterpret_cast<const QRgb*>(from.constScanLine(std::clamp(y0 + j, 0, sh - 1)));
                for (int i = -1; i <= 2; ++i) {
                    const double w = wy * weight(sx - (x0 + i));
                    const QRgb p = row[std::clamp(x0 + i, 0, sw - 1)];
                    sum[0] += w * qAlpha(p);
                    sum[1] += w * qRed(p);
                    sum[2] += w * qGreen(p);
                    sum[3] += w * qBlue(p);
                }
            }
            const auto channel = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
            const int a = channel(sum[0]);
            // In premultiplied form no colour may exceed its alpha. The channels are rounded
            // separately, so each one is capped at the rounded alpha.
            line[x] = qRgba(std::min(channel(sum[1]), a), std::min(channel(sum[2]), a), std::min(channel(sum[3]), a), a);
        }
    }
    target = target.format() == QImage::Format_Invalid ? to : to.convertToFormat(target.format());
}
