// Form placement on Qt Widgets: saving, restoring and checking a form's bounds, and centring a form
// when it is shown (KyWindowHelpers.h, "form placement"; the rules are in KyWindowPlacement.h).
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "StrStoreEx.h"

#include "KyWindowHelpers.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace {

KyRect rectOf(const QRect& r)
{
    return KyRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

// What the window manager adds to a window's size (title bar, borders). A window not shown yet
// has no frame: it will get the frame its owner or the main window has.
QSize frameExtra(QWidget* form)
{
    const QSize own = form->frameGeometry().size() - form->size();
    if (!form->isWindow() || own.width() > 0 || own.height() > 0) return own;
    for (QWidget* other : {form->parentWidget() ? form->parentWidget()->window() : nullptr, KyStuff::getMainForm(),
                           QApplication::activeWindow()}) {
        if (!other || other == form || !other->isVisible()) continue;
        const QSize theirs = other->frameGeometry().size() - other->size();
        if (theirs.width() > 0 || theirs.height() > 0) return theirs;
    }
    return own;
}

// Where the client area starts inside the frame (title bar, left border): the window's own when it
// has been shown, else that of its owner or the main window; none when no window shows one yet.
QPoint clientOffset(QWidget* form)
{
    for (QWidget* window : {form, form->parentWidget() ? form->parentWidget()->window() : nullptr, KyStuff::getMainForm(),
                            QApplication::activeWindow()}) {
        if (!window || !window->isVisible()) continue;
        const QPoint offset = window->geometry().topLeft() - window->frameGeometry().topLeft();
        if (!offset.isNull()) return offset;
    }
    return {};
}

// The work area of the screen that holds a point (the nearest screen's when none does).
QRect screenAreaAt(const QPoint& at)
{
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) {
        int best = INT_MAX;
        for (QScreen* each : QGuiApplication::screens()) {
            const QRect g = each->geometry();
            const int dx = std::max({g.left() - at.x(), 0, at.x() - g.right()});
            const int dy = std::max({g.top() - at.y(), 0, at.y() - g.bottom()});
            if (dx + dy < best) {
                best = dx + dy;
                screen = each;
            }
        }
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// ---- the frame, once the window manager has put it on ----

// A window placed before it had a frame (the main window at the start) was fitted to the screen by
// its client area only; once the window manager has framed it, the frame is known and the window
// is fitted again, title bar and borders included, so that all of it is on the screen.
class KyFitWhenFramed : public QObject {
public:
    static constexpr const char* Mark = "qmFitWhenFramed";
    // Where the frame was asked to go, when it was (a point).
    static constexpr const char* PlacedAt = "qmPlacedAt";
    explicit KyFitWhenFramed(QWidget* form) : QObject(form), form(form)
    {
        form->setProperty(Mark, true);
        form->installEventFilter(this);
        watchHandle();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == form && type == QEvent::Show) watchHandle();
        // A window the window manager frames around the place its client already has gets no move
        // (a window made native before it was placed): its exposure is looked at too.
        const bool formChange =
            watched == form && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize);
        if (!formChange && !(watched == handle && type == QEvent::Expose)) return false;
        if (!form->isVisible()) return false;
        const QSize frame = form->frameGeometry().size() - form->size();
        // Until the frame comes, a few moves and resizes of the mapping; a window manager that adds
        // none leaves nothing to fit.
        if (frame.isNull() && ++unframed < 8) return false;
        form->removeEventFilter(this);
        if (handle) handle->removeEventFilter(this);
        form->setProperty(Mark, QVariant());
        deleteLater();
        if (form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return false;
        const QRect area = screenAreaAt(form->geometry().center());
        if (!area.isValid()) return false;
        int width = form->width(), height = form->height();
        KyStuff::KyFitFormSize(width, height, frame.width(), frame.height(), rectOf(area));
        width = std::max(width, form->minimumWidth());
        height = std::max(height, form->minimumHeight());
        // With its frame known, the window's position is the frame's: taking the client's offset in
        // the frame off it again moved the window a border left (and a title bar up) at each start.
        // The frame goes where it was asked to be: a window manager that took the asked place for
        // the client's (or the frame's, when the client's was meant) put it a border or a title
        // bar off, and the place read back at the close would drift by that at each start.
        const QVariant asked = form->property(PlacedAt);
        const QPoint start = asked.isValid() && !frame.isNull() ? asked.toPoint() : form->pos();
        int left = start.x(), top = start.y();
        KyStuff::KyCheckFormBounds(left, top, width + frame.width(), height + frame.height(), rectOf(area));
        form->setProperty(PlacedAt, QVariant());
        if (width != form->width() || height != form->height()) form->resize(width, height);
        // The frame's position: where the window manager puts the frame.
        if (QPoint(left, top) != form->pos()) form->move(left, top);
        return false;
    }

private:
    // The native window, once there is one.
    void watchHandle()
    {
        QWindow* native = form->windowHandle();
        if (!native || native == handle) return;
        if (handle) handle->removeEventFilter(this);
        handle = native;
        handle->installEventFilter(this);
    }

    QWidget* form;
    QPointer<QWindow> handle;
    int unframed = 0;
};

// ---- centring ----

// Centred on the area, and wholly on the screen that holds the area's centre.
void centreOn(QWidget* form, const QRect& area)
{
    const QSize frame = form->frameGeometry().size();
    int left = area.x() + (area.width() - frame.width()) / 2, top = area.y() + (area.height() - frame.height()) / 2;
    const QRect screen = screenAreaAt(area.center());
    if (screen.isValid()) KyStuff::KyCheckFormBounds(left, top, frame.width(), frame.height(), rectOf(screen));
    form->move(left, top);
}

QRect ownerArea(QWidget* form)
{
    QWidget* owner = form->parentWidget() ? form->parentWidget()->window() : KyStuff::getMainForm();
    if (owner && owner != form) return owner->frameGeometry();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Centres a form once, when it is shown, as a form positioned on its owner's centre is: its size
// may still change before then.
class KyCentreOnShow : public QObject {
public:
    KyCentreOnShow(QWidget* form, std::function<QRect(QWidget*)> area) : QObject(form), area(std::move(area))
    {
        form->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* form = static_cast<QWidget*>(watched);
            form->removeEventFilter(this);
            const QRect r = area(form);
            if (r.isValid()) centreOn(form, r);
            deleteLater();
        }
        return false;
    }

private:
    std::function<QRect(QWidget*)> area;
};

void centreWhenShown(QWidget* form, std::function<QRect(QWidget*)> area)
{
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

}  // namespace

namespace KyStuff {

KyRect getVirtualDesktop()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return KyRect{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};
    return rectOf(screen->virtualGeometry());
}

QWidget* getMainForm()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(widget)) return widget;
    return nullptr;
}

bool KyCheckFormBounds(int& left, int& top, int width, int height)
{
    if (!QGuiApplication::primaryScreen()) return false;
    // The screen the window's top-left corner is on, or the nearest.
    return KyCheckFormBounds(left, top, width, height, rectOf(screenAreaAt(QPoint(left, top))));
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
    const KyRect current{form->x(), form->y(), form->x() + form->width(), form->y() + form->height()};
    // Sizes are for the screen the form goes to.
    int dpi = KyDPI::getDPI(form);
    if (!(flags & 0x4) && left && top) {
        if (QScreen* target = QGuiApplication::screenAt(QPoint(*left, *top)))
            dpi = static_cast<int>(std::lround(target->logicalDotsPerInchX()));
    }
    const QSize frame = frameExtra(form);
    // Kept on the screen the position names (the nearest one), not only on the whole desktop.
    const QRect screen = screenAreaAt(!(flags & 0x4) && left && top ? QPoint(*left, *top) : form->geometry().center());
    const KyFormBounds bounds = resolveFormBounds(current, left, top, width, height, flags, dpi,
                                                  screen.isValid() ? rectOf(screen) : getVirtualDesktop(),
                                                  frame.width(), frame.height());
    form->resize(std::max(bounds.width, 0), std::max(bounds.height, 0));
    // Fitted again once framed, also when the frame was known: where the window manager puts it is
    // seen only then.
    const bool unmapped = form->isWindow() && !form->testAttribute(Qt::WA_Mapped);
    if (unmapped && !form->property(KyFitWhenFramed::Mark).toBool()) new KyFitWhenFramed(form);
    if (!bounds.setPosition) return;
    if (unmapped) form->setProperty(KyFitWhenFramed::PlacedAt, QPoint(bounds.left, bounds.top));
    // A window with no native window yet is placed by its frame: the toolkit asks the window
    // manager to put the frame there, whatever other windows show. One already made (a dialog placing
    // itself as it shows) is placed by its client area when a shown window tells the frame's size:
    // its position is taken as the client's, and placed by its frame it would open a title bar too
    // high. Either way the frame is put where it was asked to be once it is framed.
    const QPoint offset = unmapped && form->testAttribute(Qt::WA_WState_Created) ? clientOffset(form) : QPoint();
    if (offset.isNull())
        form->move(bounds.left, bounds.top);
    else
        form->setGeometry(QRect(QPoint(bounds.left, bounds.top) + offset, form->size()));
}

bool saveFormStuff(StrStoreEx& text, QWidget* form, unsigned int flags)
{
    if (!form) return false;
    KyFormGeometry geometry;
    geometry.dpi = KyDPI::getDPI(form);
    const Qt::WindowStates state = form->windowState();
    if (state & Qt::WindowMinimized) {
        geometry.show = KyFormGeometry::Show::Minimized;
    } else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        geometry.show = KyFormGeometry::Show::Maximized;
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
        if (loadFormStuffAux(text, form)) return true;
        if (!form) return false;
        // Sized before it is centred, so that the centre is that of the final size.
        if (flags & 0x4) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect area = screen->availableGeometry();
                form->resize(static_cast<int>(area.width() * 0.9), static_cast<int>(area.height() * 0.9));
            }
        }
        if (flags & 0x1)
            centreWhenShown(form, ownerArea);
        else if (flags & 0x2)
            centreWhenShown(form, primaryArea);
        return false;
    } catch (const Exception& e) {
        throw Exception(KyErr::text(KyErr::FormPlacementLoad) + u": " + e.Message);
    }
}

void loadFormStuff_Prepare(const StrStoreEx& text, QWidget* form)
{
    if (form && text.length == 0) centreWhenShown(form, ownerArea);
}

}  // namespace KyStuff
