/*
 * Shows a small frameless window with a status line while the program starts. CreateSplashForm
 * builds the single window, if the settings allow it, and installs a callback that puts each
 * status text into the window and paints it at once. CloseSplashForm removes that callback and
 * frees the window. Both work through the global SplashForm, which is null whenever no splash
 * exists. The window handles its own dragging, and an event filter makes one of its labels act as
 * a link.
 */
#include "GlobalConfigClass.h"
#include "KyLauncher.h"
#include "KyMessageBox.h"
#include "KyWide.h"
#include "QMVStartup.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "TSplashForm.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

TSplashForm* SplashForm = nullptr;

namespace {

QString qs(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The constructor takes half of each size from the screen's centre, placing the corner 240 pixels
// left of it and 115 above.
constexpr int SplashWidth = 480;
constexpr int SplashHeight = 230;
constexpr int PanelMargin = 18;

}  // namespace

TSplashForm::TSplashForm(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    // The splash window never ends the program when it closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(SplashWidth, SplashHeight);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    QPalette colours = panel->palette();
    // The automatic background fill uses the Window colour, so the Base colour is copied into that
    // role to give the panel the look of a text field.
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    panel->setPalette(colours);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(PanelMargin, 16, PanelMargin, 14);
    LoadingLabel = new QLabel(panel);
    LoadingLabel->setObjectName(QStringLiteral("LoadingLabel"));
    LoadingLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(LoadingLabel, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);

    StatusLabel = new QLabel(panel);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setAlignment(Qt::AlignCenter);
    QFont bold = StatusLabel->font();
    bold.setBold(true);
    StatusLabel->setFont(bold);
    layout->addWidget(StatusLabel);
    layout->addStretch(1);

    Copyright = new QLabel(panel);
    Copyright->setObjectName(QStringLiteral("Copyright"));
    Copyright->setTextFormat(Qt::PlainText);
    layout->addWidget(Copyright);

    // Plain text styled as a link: rich text would cost the start a text-document engine.
    HomePageLinkLabel = new QLabel(panel);
    HomePageLinkLabel->setObjectName(QStringLiteral("HomePageLinkLabel"));
    HomePageLinkLabel->setTextFormat(Qt::PlainText);
    // The scheme is cut from the shown text only; a click opens the full address.
    HomePageLinkLabel->setText(qs(GlobalConfigClass::MakerWebSite).remove(QStringLiteral("https://")));
    QFont underlined = HomePageLinkLabel->font();
    underlined.setUnderline(true);
    HomePageLinkLabel->setFont(underlined);
    QPalette linkColours = HomePageLinkLabel->palette();
    linkColours.setColor(QPalette::WindowText, linkColours.color(QPalette::Highlight));
    HomePageLinkLabel->setPalette(linkColours);
    HomePageLinkLabel->setCursor(Qt::PointingHandCursor);
    // A plain-text label reports no link clicks, so its mouse events are caught in eventFilter.
    HomePageLinkLabel->installEventFilter(this);
    layout->addWidget(HomePageLinkLabel);

    if (GlobalConfigClass* config = GlobalConfigClass::getGlobal()) config->KyInitializeForm(this);

    // Centred on the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(SplashWidth / 2, SplashHeight / 2));
}

// The full text is kept apart from the label, so that each later shortening starts from it and not
// from text already cut.
void TSplashForm::setCopyright(const QString& text)
{
    copyrightText = text;
    elideCopyright();
}

// Cuts the text to the panel's inner width: 480 less two margins of 18 and 4 spare pixels leaves
// 440, and never less than 20. The tooltip holds the whole text.
void TSplashForm::elideCopyright()
{
    if (!Copyright) return;
    // The label's own width is not laid out yet when the text is set: the panel's inner width.
    const int room = std::max(20, width() - 2 * PanelMargin - 4);
    Copyright->setText(Copyright->fontMetrics().elidedText(copyrightText, Qt::ElideRight, room));
    Copyright->setToolTip(copyrightText);
}

void TSplashForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elideCopyright();
}

bool TSplashForm::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release of the left button and consumes that event; everything else goes on to
    // the base class.
    if (watched == HomePageLinkLabel && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Only web addresses open (the layer of the message boxes decides).
        KyLauncher::current().openLink(GlobalConfigClass::MakerWebSite);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TSplashForm::mousePressEvent(QMouseEvent* event)
{
    // Stores where inside the window it was grabbed. With the window at (600, 300) and a press at
    // (700, 400) the offset is (100, 100); moving the pointer to (750, 420) then puts the window
    // at (650, 320).
    if (event->button() == Qt::LeftButton) dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void TSplashForm::mouseMoveEvent(QMouseEvent* event)
{
    // Tests buttons(), the buttons held down, because button() names none during a move.
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - dragOffset);
    QWidget::mouseMoveEvent(event);
}

// Does nothing without a settings record, when a splash already exists, when the settings' splash
// flag is off, or on a minimized start. The closing processEvents leaves user input queued, so no
// click or key is handled in the middle of start-up.
void CreateSplashForm()
{
    if (!prg || !prg->interfaceRecord || SplashForm) return;
    if (!(prg->interfaceRecord->flags5 & interfaceclass::Flags5Splash)) return;
    if (prg->runtime.flags & volatileclass::FlagMinimizedStart) return;
    SplashForm = new TSplashForm(nullptr);
    SplashForm->setWindowTitle(qs(SplashCaption));
    SplashForm->LoadingLabel->setText(QStringLiteral("Loading %1...").arg(qs(SplashCaption)));
    SplashForm->setCopyright(QStringLiteral("Copyright \u00A9 2022 Brightfold. All rights reserved. Quillmark "
                                            "and Quillmark Orvane are trademarks of Brightfold."));
    // The callback captures nothing and looks up the global each time, so it never holds a pointer
    // to a freed window.
    QMVSetSplashLabel([](const char16_t* text) {
        if (!SplashForm) return;
        SplashForm->StatusLabel->setText(qs(text));
        SplashForm->show();
        // Paints immediately, since start-up may not return to the event loop for some time and an
        // ordinary update would wait for it.
        SplashForm->repaint();
    });
    // This shows the window too.
    setSplashStatus(u"Loading...", 0);
    prg->updateStyles();
    // The window was first painted before updateStyles ran, so with a style in use it is painted
    // again.
    if (prg->styleInUse != 0) SplashForm->repaint();
    // Let the window system map and paint the window before the slow steps of start-up.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// May be called when no splash was made, or twice. The callback and the global are cleared before
// the window closes, so a status text arriving meanwhile cannot reach a window being destroyed.
void CloseSplashForm()
{
    if (!SplashForm) return;
    QMVSetSplashLabel(nullptr);
    TSplashForm* form = SplashForm;
    SplashForm = nullptr;
    form->close();
    delete form;
}
