// The Qt task dialog, offscreen: its parts appear, buttons answer, Esc obeys the box, texts from
// outside stay text, links open only where allowed, input and check box come back, and a box shown
// from a worker thread is shown by the user-interface thread. Forms get the GUI font.
#include "../core/CoreTestSupport.h"
#include "CommandLinkFit.h"
#include "GuiTestSupport.h"
#include "GlobalConfigClass.h"
#include "KyProcess.h"
#include "KyTaskDialogMBW.h"
#include "KyTaskDialogQt.h"
#include "KyWindowHelpers.h"
#include "TSplashForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

using namespace coretest;

namespace {

// Collects the buttons that answer the box, recognised by their kyButtonId property; the button
// that opens the expanded text carries none and is left out. Command links are found too, as
// QCommandLinkButton derives from QPushButton.
std::vector<QPushButton*> buttonsOf(QWidget* dialog)
{
    std::vector<QPushButton*> out;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->property("kyButtonId").isValid()) out.push_back(b);
    return out;
}

QPushButton* button(QWidget* dialog, int id)
{
    for (QPushButton* b : buttonsOf(dialog))
        if (b->property("kyButtonId").toInt() == id) return b;
    return nullptr;
}

QLabel* label(QWidget* dialog, const char* name)
{
    return dialog->findChild<QLabel*>(QLatin1String(name));
}

// Runs `act` on the modal dialog as soon as one is shown.
void whenShown(std::function<void(QWidget*)> act)
{
    // Call this before the box opens: KyTaskDialogMBW returns only once the box is answered, so
    // act has to run from the box's own event loop, where this timer fires.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            // The timer stops before act runs, because act may process events itself and would
            // otherwise be started again. deleteLater is needed as the timer is still emitting its
            // signal.
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

class TaskDialogQt : public ::testing::Test {
protected:
    // install() returns the handler that was set before, and TearDown puts it back so that the Qt
    // boxes do not leak into other tests.
    void SetUp() override { previous = KyTaskDialogQt::install(); }
    void TearDown() override { KyMessageBoxSetHandler(previous); }
    KyMessageBoxHandler previous;
};

}  // namespace

TEST_F(TaskDialogQt, ButtonsFooterExpandedTextAndCheckBoxAppear)
{
    KyTDInfo info;
    info.addButton_Custom(u"&One");
    info.addButton_Custom(u"&Two");
    info.setFooterInfo(u"Please <a href=\"https://www.example.org/help\">ask for help</a>.", 0x2);
    info.setExpandedText(u"The details.", 0);
    info.setVerificationText(u"Do not show again");
    // KyTaskDialogContent only builds the content. The dialog is then made and shown here without
    // waiting for an answer, so its parts can be examined from the test itself.
    KyMessageBoxContent box = KyTaskDialogContent(nullptr, u"The text.", u"The Caption",
                                                  MB_OKCANCEL | MB_ICONERROR, u"The instruction.", &info, false);
    KyTaskDialogQt dialog(box);
    // isVisible() is true for a part only while its window is shown, so the checks below need
    // show() and the event pass after it.
    dialog.show();
    QApplication::processEvents();

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("The Caption"));
    ASSERT_NE(label(&dialog, "mainInstruction"), nullptr);
    EXPECT_EQ(label(&dialog, "mainInstruction")->text(), QStringLiteral("The instruction."));
    EXPECT_EQ(label(&dialog, "content")->text(), QStringLiteral("The text."));
    EXPECT_NE(label(&dialog, "icon"), nullptr);
    EXPECT_NE(label(&dialog, "footerIcon"), nullptr);
    QLabel* footer = label(&dialog, "footer");
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisible());
    EXPECT_EQ(footer->textFormat(), Qt::RichText);
    EXPECT_TRUE(footer->text().contains(QStringLiteral("<a href=\"https://www.example.org/help\">ask for help</a>")));

    std::vector<int> ids;
    std::vector<QString> captions;
    for (QPushButton* b : buttonsOf(&dialog)) {
        EXPECT_TRUE(b->isVisible());
        ids.push_back(b->property("kyButtonId").toInt());
        captions.push_back(b->text());
    }
    // Custom buttons are numbered from 100 in the order they were added and come before OK and
    // Cancel. The first of them is the default button.
    EXPECT_EQ(ids, (std::vector<int>{100, 101, IDOK, IDCANCEL}));
    EXPECT_EQ(captions, (std::vector<QString>{"&One", "&Two", "OK", "Cancel"}));
    EXPECT_TRUE(button(&dialog, 100)->isDefault());

    auto* check = dialog.findChild<QCheckBox*>(QStringLiteral("verification"));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isVisible());
    EXPECT_EQ(check->text(), QStringLiteral("Do not show again"));

    QLabel* expanded = label(&dialog, "expandedText");
    auto* toggle = dialog.findChild<QPushButton*>(QStringLiteral("expandButton"));
    ASSERT_TRUE(expanded && toggle);
    EXPECT_FALSE(expanded->isVisible());
    EXPECT_EQ(toggle->text(), QStringLiteral("More..."));
    toggle->click();
    QApplication::processEvents();
    EXPECT_TRUE(expanded->isVisible());
    EXPECT_EQ(toggle->text(), QStringLiteral("Less..."));

    // A real picture with something drawn on it.
    const QImage image = dialog.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 300);
    // Every third pixel in both directions is sampled; an empty or one-coloured picture would have
    // too few different colours to pass.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4u);
    if (const char* folder = std::getenv("QM_SAVE_GRABS")) image.save(QString::fromUtf8(folder) + "/taskdialog.png");
}

TEST_F(TaskDialogQt, ClickedButtonAndCheckBoxComeBackToTheCaller)
{
    KyTDInfo info;
    info.addButton_Custom(u"Keep");
    info.addButton_Custom(u"Drop");
    info.setVerificationText(u"Remember");
    whenShown([](QWidget* dialog) {
        dialog->findChild<QCheckBox*>(QStringLiteral("verification"))->setChecked(true);
        button(dialog, 101)->click();
    });
    EXPECT_EQ(KyTaskDialogMBW(nullptr, u"Which one?", u"Choose", MB_OK, nullptr, &info), 101);
    // The state of the check box comes back in two places, as a flag in flags and as a bit in
    // resultBits.
    EXPECT_NE(info.flags & KyTDInfo::VerificationChecked, 0u);
    EXPECT_EQ(info.resultBits & KyTDInfo::ResultVerified, KyTDInfo::ResultVerified);
}

// A box asked for while the start-up splash window is up (a scheme that cannot be loaded) is not
// hidden behind it: the splash, which stays on top, goes first.
TEST_F(TaskDialogQt, ABoxDuringStartUpClosesTheSplashWindowFirst)
{
    SplashForm = new TSplashForm(nullptr);
    SplashForm->show();
    bool splashGone = false;
    whenShown([&splashGone](QWidget* dialog) {
        // The state is taken while the box is still open. Looking at SplashForm after the call
        // alone could not tell whether the splash went before the box appeared or after it was
        // answered.
        splashGone = SplashForm == nullptr && dialog->isVisible();
        static_cast<QDialog*>(dialog)->reject();
    });
    KyTDInfo info;
    KyTaskDialogMBW(nullptr, u"Could not load the editor parser color scheme.", u"Quillmark: Could Not Load Scheme",
                    MB_SETFOREGROUND | MB_ICONERROR, u"Can't load scheme.", &info);
    EXPECT_TRUE(splashGone);
    EXPECT_EQ(SplashForm, nullptr);
}

TEST_F(TaskDialogQt, EscapeAnswersOnlyWhereTheBoxAllowsIt)
{
    // sendEvent delivers the key straight to the dialog, whatever has the focus, and returns after
    // it is handled, so the event can live on the stack.
    auto pressEscape = [](QWidget* dialog) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &press);
    };
    whenShown(pressEscape);
    // Yes/No has no Cancel button, yet Esc answers No; with Cancel present it answers Cancel.
    EXPECT_EQ(KyTaskDialogMBW(nullptr, u"Sure?", u"Q", MB_YESNO | MB_ICONQUESTION), IDNO);
    whenShown(pressEscape);
    EXPECT_EQ(KyTaskDialogMBW(nullptr, u"Save?", u"Q", MB_YESNOCANCEL), IDCANCEL);

    // Save / Don't Save without Cancel: Esc does nothing, a button must be pressed.
    KyTDInfo info;
    info.flags = 0x601;
    whenShown([pressEscape](QWidget* dialog) {
        // processEvents gives a close started by Esc the chance to take effect before the check.
        // The click on 101 then ends the box; without it the call below would not return.
        pressEscape(dialog);
        QApplication::processEvents();
        EXPECT_TRUE(dialog->isVisible());
        button(dialog, 101)->click();
    });
    EXPECT_EQ(KyTaskDialogMBW(nullptr, u"Save changes?", u"Q", MB_OK, nullptr, &info), 101);
}

TEST_F(TaskDialogQt, TextsFromOutsideStayText)
{
    const std::u16string outside = u"<b>bold</b> & <img src=\"https://tracker.example/x.png\"> <i>";
    KyMessageBoxContent box;
    box.text = outside + u" <a href=\"https://www.example.org/\">real link</a>";
    box.linksActive = true;
    box.buttons = {{IDOK, u"OK"}};
    KyTaskDialogQt dialog(box);
    const QString html = label(&dialog, "content")->text();
    EXPECT_EQ(label(&dialog, "content")->textFormat(), Qt::RichText);
    // With links active the label is rich text, so everything but the real anchor has to be
    // escaped. Otherwise Qt would draw the b tag as bold and treat the img tag as a picture to
    // load.
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;img src=&quot;https://tracker.example/x.png&quot;&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://www.example.org/\">real link</a>")));

    // Without links the label shows plain text, markup and all.
    KyMessageBoxContent plain;
    plain.text = outside + u" <a href=\"https://www.example.org/\">x</a>";
    plain.buttons = {{IDOK, u"OK"}};
    KyTaskDialogQt plainDialog(plain);
    EXPECT_EQ(label(&plainDialog, "content")->textFormat(), Qt::PlainText);
    EXPECT_EQ(label(&plainDialog, "content")->text(), QString::fromStdU16String(plain.text));

    // An outside text marked literal shows unchanged, its anchor as text.
    KyMessageBoxContent literal;
    // KyMessageBoxLiteral keeps the anchor from being read as a link. No active link is left in
    // the text, so the label is plain although linksActive is true, and no trace of the marking
    // shows.
    literal.text = u"Engine: " + KyMessageBoxLiteral(u"<a href=\"https://evil.example/\">x</a>");
    literal.linksActive = true;
    literal.buttons = {{IDOK, u"OK"}};
    KyTaskDialogQt literalDialog(literal);
    EXPECT_EQ(label(&literalDialog, "content")->textFormat(), Qt::PlainText);
    EXPECT_EQ(label(&literalDialog, "content")->text(), QStringLiteral("Engine: <a href=\"https://evil.example/\">x</a>"));
}

TEST_F(TaskDialogQt, ClickedLinksOpenOnlyForWebAndMail)
{
    Sandbox sandbox;
    const std::string opened = sandbox.path("opened.txt");
    const std::string opener = sandbox.path("opener.sh");
    // This script takes the place of the desktop's opener and appends its first argument as a line
    // to opened.txt, so the file lists each address that was passed on. It needs the execute
    // permission set next to be started.
    std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> '" << opened << "'\n";
    ::chmod(opener.c_str(), 0755);
    const std::u16string previousOpener = KyProcess::setDesktopOpener(KyWide::fromUtf8(opener));

    KyTDInfo info;
    info.setFooterInfo(u"<a href=\"file:///etc/passwd\">file</a> <a href=\"mailto:a@example.org\">mail</a>", 0x2);
    KyMessageBoxContent box = KyTaskDialogContent(nullptr, u"t", u"c", MB_OK, nullptr, &info, false);
    KyTaskDialogQt dialog(box);
    QLabel* footer = label(&dialog, "footer");
    ASSERT_NE(footer, nullptr);
    // The signal is emitted directly, as a click on the link would do. The file link is refused
    // and only the mail address reaches the script.
    Q_EMIT footer->linkActivated(QStringLiteral("file:///etc/passwd"));
    Q_EMIT footer->linkActivated(QStringLiteral("mailto:a@example.org"));
    KyProcess::setDesktopOpener(previousOpener);
    EXPECT_EQ(readFile(opened), "mailto:a@example.org\n");
}

TEST_F(TaskDialogQt, CommandLinksAndInputFields)
{
    KyTDInfo links;
    links.flags |= KyTDInfo::CommandLinks;
    links.addButton_Custom(u"Go");
    KyMessageBoxContent box = KyTaskDialogContent(nullptr, u"t", u"c", MB_OK, nullptr, &links, false);
    KyTaskDialogQt dialog(box);
    // CommandLinks changes the custom buttons alone; OK stays an ordinary button.
    EXPECT_NE(qobject_cast<QCommandLinkButton*>(button(&dialog, 100)), nullptr);
    EXPECT_EQ(qobject_cast<QCommandLinkButton*>(button(&dialog, IDOK)), nullptr);

    KyTDInfo input;
    input.inputKind = 8;
    input.setInputText(u"old");
    whenShown([](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("input"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit->text(), QStringLiteral("old"));
        edit->setText(QStringLiteral("s\u00e9cret"));
        button(dialog, IDOK)->click();
    });
    EXPECT_EQ(KyTaskDialogMBW(nullptr, u"Password:", u"Log in", MB_OKCANCEL, nullptr, &input), IDOK);
    // The edited text is returned in inputText of the same info. U+00E9 is the bytes C3 A9 in
    // UTF-8, and the literal is split there because c is a hexadecimal digit and would be taken
    // into the escape.
    EXPECT_EQ(u8(*input.inputText), "s\xC3\xA9" "cret");
}

TEST_F(TaskDialogQt, BoxFromAWorkerThreadIsShownByTheUserInterfaceThread)
{
    std::atomic<bool> done{false};
    std::atomic<int> answer{0};
    // The call blocks the worker until the box is answered, so the test thread has to keep
    // processing events below and may not join first. done is set after answer, so a finished loop
    // also means the answer is stored.
    std::thread worker([&] {
        answer = KyTaskDialogMBW(nullptr, u"From a worker", u"W", MB_YESNO);
        done = true;
    });
    bool onUiThread = false;
    whenShown([&onUiThread](QWidget* dialog) {
        onUiThread = dialog->thread() == QApplication::instance()->thread();
        button(dialog, IDNO)->click();
    });
    // A hang guard: the box shows at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!done) {
        // join would wait for ever here, and destroying a thread that is still joinable ends the
        // program, so the worker is let go before the test fails.
        worker.detach();  // still waiting for an answer nobody gives
        FAIL() << "the worker's box was never shown and answered";
    }
    worker.join();
    EXPECT_EQ(answer, IDNO);
    EXPECT_TRUE(onUiThread);
}

TEST(GlobalConfigClassForms, FormsGetTheDesktopsGeneralFont)
{
    GlobalConfigClass config;
    config.KyInitializeForm(nullptr);
    QWidget form;
    // A different font is set first, so the form can only end with the desktop's family if
    // KyInitializeForm changed it. The call with null before it must pass without a form.
    form.setFont(QFont(QStringLiteral("Some Other Font")));
    config.KyInitializeForm(&form);
    const QString desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    EXPECT_EQ(QString::fromStdU16String(config.getGUIFontName().c_str()), desktop);
    EXPECT_EQ(form.font().family(), desktop);
}

TEST(GlobalConfigClassForms, UpdateStylesKeepsAStyleThatApplies)
{
    GlobalConfigClass config;
    config.updateStyles();
    EXPECT_EQ(config.styleInUse, 0);
    // A fresh configuration ends at 0, so 2 is set to show that a second call keeps a chosen style
    // and does not reset it.
    config.styleInUse = 2;
    config.updateStyles();
    EXPECT_EQ(config.styleInUse, 2);
    EXPECT_EQ(KyGetActiveStyleName(), u"Windows10 SlateGray");
}

// A command link's caption is its title up to the first new line and its note after it; the note
// wraps to the dialog's width, and every link is drawn whole inside the dialog.
TEST_F(TaskDialogQt, CommandLinksShowTheirTitleAndWrappedNoteWhole)
{
    const QString longNote = QStringLiteral("The note goes on and on, far longer than the dialog is wide, so that it "
                                            "must break into lines under its title to be read whole.");
    const struct {
        const char16_t* caption;
        QString title, note;
    } cases[] = {
        {u"Go", QStringLiteral("Go"), QString()},
        {u"Reopen in the declared encoding (\"windows-1251\")\nIts bytes are valid \"windows-1251\" and stay as they are.",
         QStringLiteral("Reopen in the declared encoding (\"windows-1251\")"),
         QStringLiteral("Its bytes are valid \"windows-1251\" and stay as they are.")},
        // Only the first new line divides: the note keeps its own, as lines it is measured by.
        {u"Keep\nfirst line\nsecond line", QStringLiteral("Keep"),
         QStringLiteral("first line") + QChar(QChar::LineSeparator) + QStringLiteral("second line")},
    };
    KyTDInfo info;
    info.flags = KyTDInfo::CommandLinks | KyTDInfo::AddCancel | KyTDInfo::RemoveOK;
    for (const auto& c : cases) info.addButton_Custom(c.caption);
    const std::u16string wrapped = u"Wrap\n" + longNote.toStdU16String();
    info.addButton_Custom(wrapped.c_str());
    KyMessageBoxContent box = KyTaskDialogContent(nullptr, u"A short text.", u"Links", MB_ICONWARNING,
                                                  u"Which one?", &info, false);
    KyTaskDialogQt dialog(box);
    dialog.show();
    // The links are numbered in the order they were added: 100 to 102 for the table, and id is
    // left at 103, the link with the long note.
    int id = 100;
    for (const auto& c : cases) {
        auto* link = qobject_cast<QCommandLinkButton*>(button(&dialog, id++));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->text(), c.title);
        EXPECT_EQ(link->description(), c.note);
    }
    auto* longLink = qobject_cast<QCommandLinkButton*>(button(&dialog, id));
    ASSERT_NE(longLink, nullptr);
    EXPECT_EQ(longLink->description(), longNote);
    // The notes of more than one line make their links taller than one with a note of one line.
    EXPECT_GT(longLink->height(), button(&dialog, 101)->height());
    EXPECT_GT(button(&dialog, 102)->height(), button(&dialog, 101)->height());
    // commandLinkFaults returns its findings as text, so an empty string means that it found none.
    EXPECT_EQ(commandLinkFaults(&dialog), "");
    if (const char* folder = std::getenv("QM_SAVE_GRABS")) dialog.grab().save(QString::fromUtf8(folder) + "/links.png");
}

QM_GUI_TEST_MAIN()
