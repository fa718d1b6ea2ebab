// TWizardPropertiesForm: the target properties dialog of the Batch Wizard.
#include "TWizardPropertiesForm.h"

#include "BatchWizClass.h"
#include "BatchWizTargetClass.h"
#include "KyBatchHelp.h"
#include "KyBatchPlacement.h"
#include "KyQtText.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "TKyListEditorForm.h"
#include "fileinfoextraclass.h"

#include <algorithm>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// Shows the settings of one target on tabbed pages and writes back, on OK, the ones the user
// changed. A show runs FormShow, which copies editedTarget into the controls and picks the pages
// that suit its flags; the controls then work alone, and the target stays as it was until
// OKBtnClick has settled the 'limit to' question and calls saveOptions. Each save step compares
// control and target first, so targetChanged, reset at each show, tells afterwards whether
// anything differed. editedTarget must be set before the show, as must the modeFlags bits that ask
// for the Follow Links page or its check box.
std::function<int(TWizardPropertiesForm&)> TWizardPropertiesForm::modalRunner;

namespace {

using Target = BatchWizTargetClass;

// getStringAux selectors of the target's request texts.
constexpr unsigned int TextAgent = 0x80;
constexpr unsigned int TextUserName = 0x100;
constexpr unsigned int TextPassword = 0x200;
constexpr unsigned int TextLimitTo = 0x800;
constexpr unsigned int TextAcceptLanguage = 0x4000;
// Has the same value as TextAgent, but the two never meet: this one goes to getInteger, the Text
// selectors go to getStringAux.
constexpr unsigned int IntegerCredentialsFlag = 0x80;
// The dialog's designed minimum width and fixed height.
constexpr int PropertiesDesignWidth = 600;
constexpr int PropertiesDesignHeight = 341;
// The page control's frame around a page.
constexpr int PageFrame = 8;

// Turns a target's text into a QString of its own, so the StrStore it came from can be filled
// again by the next query.
QString text(const StrStore& s)
{
    return toQ(s);
}

// Guards the writes in saveOptions: a field whose text still equals the stored value is not set
// again and does not count as a change.
bool differs(const QLineEdit* edit, const StrStore& value)
{
    return edit->text() != toQ(value);
}

// A follow-links list as the edit shows it: "(default)" for none.
QString listText(const StrStore* list)
{
    // A null list pointer means that the target has no list of its own, so FormShow shows the
    // placeholder and saveList turns the placeholder back into null.
    return list ? toQ(*list) : toQ(TWizardPropertiesForm::DefaultList);
}

// The edit's list into the target's pooled list when it differs: "(default)" exactly is none.
bool saveList(const QLineEdit* edit, const StrStore*& list, StringArrayStoreEx& pool)
{
    // Compares as text, through the same listText that filled the edit. An untouched "(default)"
    // therefore matches a null list and leaves the pointer alone.
    if (edit->text() == listText(list)) return false;
    const std::u16string value = toU16(edit->text());
    // Only the exact placeholder gives null. Any other text, an emptied edit or "(default)" with a
    // space after it included, goes to the pool as a list, and the target keeps the pointer that
    // the pool returns.
    list = value == TWizardPropertiesForm::DefaultList ? nullptr : pool.getOrAdd(value.c_str());
    return true;
}

// One page with an "Options" group; rows are added to the returned grid.
QGridLayout* addPage(QTabWidget* pages, QWidget*& page, const char* name, const char* caption)
{
    // The page is made without a parent and belongs to the tab widget from addTab on. It goes out
    // through the reference because setPageVisible and fitToPages need it later, while the caller
    // adds its rows to the returned grid. The constructor finds that grid again through the page's
    // one group box, so a second group box on a page would need care there.
    page = new QWidget();
    page->setObjectName(QString::fromLatin1(name));
    auto* outer = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Options"), page);
    outer->addWidget(group);
    pages->addTab(page, QString::fromLatin1(caption));
    return new QGridLayout(group);
}

// Returns the widget with its own type, so that making, naming and storing it fit in one
// expression. The object name is what findChild looks for.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

// Builds all five pages once, whatever the target; FormShow later hides those that do not apply.
// Nothing is read from a target here, so the constructor needs no editedTarget.
TWizardPropertiesForm::TWizardPropertiesForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("WizardPropertiesForm"));
    setWindowTitle(QStringLiteral("Target Properties"));

    auto* layout = new QVBoxLayout(this);
    WizardPropertiesPageControl = named(new QTabWidget(this), "WizardPropertiesPageControl");
    layout->addWidget(WizardPropertiesPageControl, 1);

    QGridLayout* grid = addPage(WizardPropertiesPageControl, GeneralSheet, "GeneralSheet", "General");
    // The widgets are made without a parent: adding them to a grid that is already installed on
    // its group box gives them one, and with it an owner.
    auto* targetLabel = named(new QLabel(QStringLiteral("&Target:")), "TargetLabel");
    grid->addWidget(targetLabel, 0, 0);
    TargetEdit = named(new QLineEdit(), "TargetEdit");
    grid->addWidget(TargetEdit, 0, 1);
    ProcessTargetCheckBox = named(new QCheckBox(QStringLiteral(
        "&Process this target when the target list is processed, otherwise the target is ignored.")),
        "ProcessTargetCheckBox");
    grid->addWidget(ProcessTargetCheckBox, 1, 0, 1, 2);
    NeverValidateCheckBox = named(new QCheckBox(QStringLiteral(
        "&Never validate this target (N flag). Only tools other than the validation tool will be used on this target.")),
        "NeverValidateCheckBox");
    grid->addWidget(NeverValidateCheckBox, 2, 0, 1, 2);

    grid = addPage(WizardPropertiesPageControl, FolderSheet, "FolderSheet", "Folder Specific");
    IncludeSubdirectoriesCheckBox = named(new QCheckBox(QStringLiteral(
        "&Include subfolders (also includes all folders within the subfolders) (I flag)")),
        "IncludeSubdirectoriesCheckBox");
    grid->addWidget(IncludeSubdirectoriesCheckBox, 0, 0);
    ExcludeUnderscoreDirsCheckBox = named(new QCheckBox(QStringLiteral(
        "&When including subfolders, exclude folders that begin with an underscore (_) or are named \"CVS\"")),
        "ExcludeUnderscoreDirsCheckBox");
    grid->addWidget(ExcludeUnderscoreDirsCheckBox, 1, 0);

    grid = addPage(WizardPropertiesPageControl, URLSheet, "URLSheet", "URL Specific");
    auto* agentLabel = named(new QLabel(QStringLiteral("&Agent:")), "AgentLabel");
    grid->addWidget(agentLabel, 0, 0);
    AgentEdit = named(new QLineEdit(), "AgentEdit");
    grid->addWidget(AgentEdit, 0, 1, 1, 2);
    auto* postLabel = named(new QLabel(QStringLiteral("P&OST Data:")), "Label1");
    grid->addWidget(postLabel, 1, 0);
    PostDataEdit = named(new QLineEdit(), "PostDataEdit");
    grid->addWidget(PostDataEdit, 1, 1);
    PostDataEditButton = named(new QPushButton(QStringLiteral("...")), "PostDataEditButton");
    PostDataEditButton->setToolTip(QStringLiteral("Edit"));
    grid->addWidget(PostDataEditButton, 1, 2);
    auto* langLabel = named(new QLabel(QStringLiteral("&Lang:")), "Label2");
    grid->addWidget(langLabel, 2, 0);
    LangEdit = named(new QLineEdit(), "LangEdit");
    grid->addWidget(LangEdit, 2, 1, 1, 2);
    UsernameLabel = named(new QLabel(QStringLiteral("&Username:")), "UsernameLabel");
    grid->addWidget(UsernameLabel, 3, 0);
    UsernameEdit = named(new QLineEdit(), "UsernameEdit");
    grid->addWidget(UsernameEdit, 3, 1, 1, 2);
    PasswordLabel = named(new QLabel(QStringLiteral("&Password:")), "PasswordLabel");
    grid->addWidget(PasswordLabel, 4, 0);
    PasswordEdit = named(new QLineEdit(), "PasswordEdit");
    // Passwords are never shown in the clear.
    PasswordEdit->setEchoMode(QLineEdit::Password);
    grid->addWidget(PasswordEdit, 4, 1, 1, 2);
    UseUPCheckBox = named(new QCheckBox(QStringLiteral("U&se username and password (required for some requests) (P flag)")),
                          "UseUPCheckBox");
    grid->addWidget(UseUPCheckBox, 5, 0, 1, 3);

    grid = addPage(WizardPropertiesPageControl, FollowLinksSheet, "FollowLinksSheet", "Follow Links");
    FollowLinksCheckBox = named(new QCheckBox(QStringLiteral(
        "&Follow links - follow and validate links contained in this target when validating (L flag)")),
        "FollowLinksCheckBox");
    grid->addWidget(FollowLinksCheckBox, 0, 0, 1, 3);
    LimitToLabel = named(new QLabel(QStringLiteral("&Limit to:")), "LimitToLabel");
    grid->addWidget(LimitToLabel, 1, 0);
    LimitToEdit = named(new QLineEdit(), "LimitToEdit");
    grid->addWidget(LimitToEdit, 1, 1);
    LimitToResetBtn = named(new QPushButton(QStringLiteral("Reset")), "LimitToResetBtn");
    grid->addWidget(LimitToResetBtn, 1, 2);
    ExtensionsLabel = named(new QLabel(QStringLiteral("Follow &ext:")), "ExtensionsLabel");
    grid->addWidget(ExtensionsLabel, 2, 0);
    ExtensionsEdit = named(new QLineEdit(), "ExtensionsEdit");
    grid->addWidget(ExtensionsEdit, 2, 1, 1, 2);
    Extensions_NoFollowLabel = named(new QLabel(QStringLiteral("&No follow:")), "Extensions_NoFollowLabel");
    grid->addWidget(Extensions_NoFollowLabel, 3, 0);
    Extensions_NoFollowEdit = named(new QLineEdit(), "Extensions_NoFollowEdit");
    grid->addWidget(Extensions_NoFollowEdit, 3, 1, 1, 2);
    MIMELabel = named(new QLabel(QStringLiteral("&MIME:")), "MIMELabel");
    grid->addWidget(MIMELabel, 4, 0);
    MIMETypesEdit = named(new QLineEdit(), "MIMETypesEdit");
    grid->addWidget(MIMETypesEdit, 4, 1);
    MIMETypesEditButton = named(new QPushButton(QStringLiteral("...")), "MIMETypesEditButton");
    MIMETypesEditButton->setToolTip(QStringLiteral("Edit list"));
    grid->addWidget(MIMETypesEditButton, 4, 2);
    DepthLabel = named(new QLabel(QStringLiteral("&Depth limit:")), "DepthLabel");
    grid->addWidget(DepthLabel, 5, 0);
    DepthEdit = named(new QLineEdit(), "DepthEdit");
    grid->addWidget(DepthEdit, 5, 1);
    DepthNoteLabel = named(new QLabel(QStringLiteral("Use -1 for no limit; 0 is the same as not following any links")),
                           "DepthNoteLabel");
    grid->addWidget(DepthNoteLabel, 6, 1, 1, 2);
    FollowLinksLabel = named(new QLabel(QStringLiteral(
        "NOTE: When validating, some links may not be followed in documents with too many errors or warnings.")),
        "FollowLinksLabel");
    FollowLinksLabel->setWordWrap(true);
    grid->addWidget(FollowLinksLabel, 7, 0, 1, 3);

    grid = addPage(WizardPropertiesPageControl, LimitAgeSheet, "LimitAgeSheet", "Limit to Age");
    auto* daysLabel =
        named(new QLabel(QStringLiteral("Limit to documents modified within this number of days (0 for no limit)")),
              "LimitModifiedDaysLabel");
    daysLabel->setWordWrap(true);
    grid->addWidget(daysLabel, 0, 0);
    DaysLimitEdit = named(new QLineEdit(), "DaysLimitEdit");
    daysLabel->setBuddy(DaysLimitEdit);
    grid->addWidget(DaysLimitEdit, 1, 0);
    auto* note = new QLabel(QStringLiteral("NOTE: Use .01 for 15 mins, .021 for 30m, .042 for 1h, .083 for 2h, .167 for "
                                           "4h, .333 for 8h, .5 for 12h, etc."));
    note->setWordWrap(true);
    grid->addWidget(note, 2, 0);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    OKBtn = named(new QPushButton(QStringLiteral("OK")), "OKBtn");
    // Enter presses OK from the edits of the dialog.
    OKBtn->setDefault(true);
    CancelBtn = named(new QPushButton(QStringLiteral("Cancel")), "CancelBtn");
    HelpBtn = named(new QPushButton(QStringLiteral("Help")), "HelpBtn");
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    // The row of buttons had no parent until now. Adding it to the dialog's layout makes the
    // dialog the parent of the three buttons.
    layout->addLayout(buttons);

    // At least the designed size, and never less than the longest page needs, so that no caption is cut.
    for (QWidget* page : {GeneralSheet, FolderSheet, URLSheet, FollowLinksSheet, LimitAgeSheet})
        if (auto* options = page->findChild<QGroupBox*>())
            if (auto* rows = qobject_cast<QGridLayout*>(options->layout())) rows->setRowStretch(rows->rowCount(), 1);
    // Has to come after the last row is added, since it measures the finished pages. The loop
    // above gave the stretch to the empty row below the last one (row 3 on the General page, whose
    // rows are 0 to 2), so spare height gathers at the bottom instead of spreading the rows apart.
    fitToPages();

    // Each label's key goes to its edit.
    const std::pair<QLabel*, QWidget*> buddies[] = {{targetLabel, TargetEdit},
                                                    {agentLabel, AgentEdit},
                                                    {postLabel, PostDataEdit},
                                                    {langLabel, LangEdit},
                                                    {UsernameLabel, UsernameEdit},
                                                    {PasswordLabel, PasswordEdit},
                                                    {LimitToLabel, LimitToEdit},
                                                    {ExtensionsLabel, ExtensionsEdit},
                                                    {Extensions_NoFollowLabel, Extensions_NoFollowEdit},
                                                    {MIMELabel, MIMETypesEdit},
                                                    {DepthLabel, DepthEdit}};
    for (const auto& [label, edit] : buddies)
        label->setBuddy(edit);

    QObject::connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    QObject::connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    QObject::connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    // clicked comes from the user only, not from setChecked. That is why FormShow calls the two
    // update methods itself after it has set these boxes.
    QObject::connect(UseUPCheckBox, &QCheckBox::clicked, this, [this] { updateUseUPCheckBox(); });
    QObject::connect(FollowLinksCheckBox, &QCheckBox::clicked, this, [this] { updateFollowLinksCheckBox(); });
    QObject::connect(MIMETypesEditButton, &QPushButton::clicked, this, [this] { MIMETypesEditButtonClick(); });
    QObject::connect(PostDataEditButton, &QPushButton::clicked, this, [this] { PostDataEditButtonClick(); });
    QObject::connect(LimitToResetBtn, &QPushButton::clicked, this, [this] { LimitToResetBtnClick(); });
    // Only the size is kept: the dialog opens over the window that asks for it.
    QObject::connect(this, &QDialog::finished, this,
                     [this] { KyBatchSavePlacement(KyBatchPlace::Properties, this, KySavePlacementSizeOnly); });
    KyBatchPreparePlacement(KyBatchPlace::Properties, this);
}

// Gives the dialog's result. Without a runner, exec shows the dialog, and the show event fills the
// controls.
int TWizardPropertiesForm::runModal()
{
    if (modalRunner) {
        // No window is shown on this path, so no show event would fill the controls; they must be
        // loaded before the runner looks at them.
        FormShow();
        return modalRunner(*this);
    }
    return exec();
}

// Loads the controls at the show rather than in the constructor, so a dialog object used again
// starts from the present state of editedTarget. The size is measured again because style and font
// may give other size hints by now.
void TWizardPropertiesForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
    fitToPages();
}

// Sets the least width and the fixed height from the page that needs the most. The user can widen
// the dialog, but not change its height.
void TWizardPropertiesForm::fitToPages()
{
    // Measured over every page, shown or not: the size does not jump between targets.
    int width = PropertiesDesignWidth;
    int height = PropertiesDesignHeight;
    // What the dialog needs around the page control: margins, spacing and the row of buttons.
    // Taking the page control's own hint away leaves just this part, which is then added to each
    // page's need.
    const int chromeWidth = sizeHint().width() - WizardPropertiesPageControl->sizeHint().width();
    const int chromeHeight = sizeHint().height() - WizardPropertiesPageControl->sizeHint().height();
    for (QWidget* page : {GeneralSheet, FolderSheet, URLSheet, FollowLinksSheet, LimitAgeSheet}) {
        page->ensurePolished();
        // Brings the layout up to date first, so that the size hint below counts rows and captions
        // changed since the last pass.
        if (QLayout* rows = page->layout()) rows->activate();
        const QSize needed =
            page->sizeHint() + QSize(PageFrame, PageFrame + WizardPropertiesPageControl->tabBar()->sizeHint().height());
        width = std::max(width, needed.width() + chromeWidth);
        // With a page hint of 320, a tab bar of 24 and 50 around the page control, the need is 320
        // + 8 + 24 + 50 = 402, which replaces the designed 341. A page that needs less than the
        // height so far changes nothing.
        height = std::max(height, needed.height() + chromeHeight);
    }
    setMinimumWidth(width);
    setFixedHeight(height);
}

// Hides only the tab. The page stays in the page control with its widgets, so its index can still
// be found and its controls still be set.
void TWizardPropertiesForm::setPageVisible(QWidget* page, bool visible)
{
    WizardPropertiesPageControl->setTabVisible(WizardPropertiesPageControl->indexOf(page), visible);
}

// ---- showing ----

void TWizardPropertiesForm::FormShow()
{
    // Fills the controls in three steps: a neutral state, then the target's values, then the
    // one-time requests in modeFlags. The order matters, because the requests must win over the
    // page and the check box that the earlier steps set.
    KyBatchRestorePlacement(KyBatchPlace::Properties, this);
    targetChanged = false;
    // Selected before any tab is hidden, so the current page is not one of those that are about to
    // go.
    WizardPropertiesPageControl->setCurrentWidget(GeneralSheet);
    setPageVisible(FolderSheet, false);
    setPageVisible(URLSheet, false);
    setPageVisible(LimitAgeSheet, false);
    setPageVisible(FollowLinksSheet, true);
    // Without a target, the title and the fields keep what they had, and the modeFlags bits stay
    // set for a later show.
    if (!editedTarget) return;
    const Target& t = *editedTarget;
    // One buffer serves all the text queries below. Each result is turned into a QString at once,
    // before the next query uses the buffer again.
    StrStore work(0, 512);
    t.getFullTarget(work);
    setWindowTitle(KyWindowTitleText(QStringLiteral("Target Properties for ") + text(work)));
    TargetEdit->setText(text(work));
    ProcessTargetCheckBox->setChecked(t.flags & Target::FlagProcess);
    NeverValidateCheckBox->setChecked(t.flags & Target::FlagNeverValidate);
    // The folder and URL tests stand apart from each other. A target with neither flag shows just
    // the General and Follow Links pages.
    if (t.flags & Target::FlagFolder) {
        setPageVisible(FolderSheet, true);
        setPageVisible(LimitAgeSheet, true);
        IncludeSubdirectoriesCheckBox->setChecked(t.flags & Target::FlagSubfolders);
        ExcludeUnderscoreDirsCheckBox->setChecked(t.flags & Target::FlagSkipSpecialFolders);
        // Written in the default locale, the one saveOptions parses with. Fifteen significant
        // digits show a limit of 0.042 as 0.042, without the tail of its binary form.
        DaysLimitEdit->setText(QLocale().toString(t.daysLimit, 'g', 15));
    }
    if (t.flags & Target::FlagURL) {
        setPageVisible(URLSheet, true);
        AgentEdit->setText(text(t.getStringAux(work, TextAgent)));
        LangEdit->setText(text(t.getStringAux(work, TextAcceptLanguage)));
        UsernameEdit->setText(text(t.getStringAux(work, TextUserName)));
        PasswordEdit->setText(text(t.getStringAux(work, TextPassword)));
        // A target without extra info or without a send stream shows the NoPostData text.
        // saveOptions builds its comparison value in the same way, so an untouched field counts as
        // unchanged.
        PostDataEdit->setText(t.fiecptr && t.fiecptr->sendStream ? text(*t.fiecptr->sendStream) : toQ(NoPostData));
        UseUPCheckBox->setChecked(editedTarget->getInteger(IntegerCredentialsFlag) != 0);
        updateUseUPCheckBox();
    }
    // From here on, the fields belong to every kind of target, since the Follow Links page is not
    // hidden for any of them.
    FollowLinksCheckBox->setChecked(t.flags & Target::FlagFollowLinks);
    LimitToEdit->setText(text(t.getStringAux(work, TextLimitTo)));
    ExtensionsEdit->setText(listText(t.flExtensions));
    Extensions_NoFollowEdit->setText(listText(t.flExtensionsNoFollow));
    MIMETypesEdit->setText(listText(t.flMimeTypes));
    DepthEdit->setText(QString::number(t.flDepthLimit));
    updateFollowLinksCheckBox();
    // The tips name the program-wide lists that stand behind "(default)". They are left as they
    // are when there are no current options.
    if (const BatchWizClass* defaults = BatchWizClass::current()) {
        // A hint has a short text and a long one: the tip shows both, a line each.
        const auto hint = [](QLineEdit* edit, const char* what, const StrStore& value) {
            const QString detail = QStringLiteral("Use \"(default)\" for \"") + toQ(value) + QStringLiteral("\"");
            edit->setToolTip(QString::fromLatin1(what) + QLatin1Char('\n') + detail);
            edit->setStatusTip(detail);
        };
        hint(ExtensionsEdit, "Extensions to follow (comma separated list)", defaults->followLinksExtensions);
        hint(Extensions_NoFollowEdit, "Extensions NOT to follow (comma separated list)", defaults->noFollowExtensions);
        hint(MIMETypesEdit, "MIME types to follow (comma separated list)", defaults->followLinksMediaTypes);
    }
    // Each request bit is cleared once it is used, so that the next show opens on the General page
    // with the stored check box again.
    if (modeFlags & ModeFollowLinksPage) {
        WizardPropertiesPageControl->setCurrentWidget(FollowLinksSheet);
        modeFlags &= ~ModeFollowLinksPage;
    }
    if (modeFlags & ModeCheckFollowLinks) {
        // Ticks the box on screen only. The target gets the flag if the user presses OK; Cancel
        // leaves it without.
        FollowLinksCheckBox->setChecked(true);
        updateFollowLinksCheckBox();
        modeFlags &= ~ModeCheckFollowLinks;
    }
}

void TWizardPropertiesForm::updateFollowLinksCheckBox()
{
    // Greys out what has no effect while links are not followed. The texts stay in the fields, so
    // ticking the box again brings them back unchanged.
    const bool on = FollowLinksCheckBox->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{LimitToEdit, LimitToLabel, ExtensionsEdit, ExtensionsLabel,
                                                           Extensions_NoFollowEdit, Extensions_NoFollowLabel,
                                                           MIMETypesEdit, MIMETypesEditButton, MIMELabel, DepthEdit,
                                                           DepthLabel, DepthNoteLabel})
        widget->setEnabled(on);
}

void TWizardPropertiesForm::updateUseUPCheckBox()
{
    // Greys out the two credential fields while the box is off, in step with saveOptions, which
    // reads them only when it is on.
    const bool on = UseUPCheckBox->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{UsernameEdit, PasswordEdit, UsernameLabel, PasswordLabel})
        widget->setEnabled(on);
}

// ---- OK ----

void TWizardPropertiesForm::OKBtnClick()
{
    // With nothing to edit, OK just closes the dialog.
    if (!editedTarget) {
        accept();
        return;
    }
    const std::u16string limit = toU16(LimitToEdit->text());
    const std::u16string target = toU16(TargetEdit->text());
    // The question concerns URL targets with both texts filled in. The flag is that of the stored
    // target, while the two texts are the ones typed, because nothing has been saved yet. The test
    // for empty texts also makes the back and front calls below valid.
    if ((editedTarget->flags & Target::FlagURL) && !limit.empty() && !target.empty()) {
        bool begins = KyWide::nicmp(target.c_str(), limit.c_str(), limit.size()) == 0;
        if (!begins && limit.back() == u'/')
            begins = KyWide::nicmp(target.c_str(), limit.c_str(), limit.size() - 1) == 0;
        // A limit that starts with an asterisk is not a plain beginning of the target, so the
        // comparison says nothing about it and no question is asked.
        if (!begins && limit.front() != u'*') {
            KyTDInfo info;
            info.setFooterInfo(u"Any followed links from this target must begin with the 'limit to' text. If the 'limit "
                               u"to' text is not set correctly, then links may not be followed. See the documentation "
                               u"for more information.",
                               0);
            const int answer = KyTaskDialogMBW(
                this,
                u"The target does not begin with the 'limit to' text. This may cause links not to be followed.\n\nDo "
                u"you want to continue anyway? Select 'Yes' to ignore this issue. Select 'No' to go back and fix this.",
                u"Quillmark: Continue?", MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND,
                u"The 'limit to' text may be wrong. Continue anyway?", &info);
            // Any answer but Yes keeps the dialog open on the field in question. This happens
            // before saveOptions, so the target is still untouched and Cancel can still drop all
            // edits.
            if (answer != IDYES) {
                WizardPropertiesPageControl->setCurrentWidget(FollowLinksSheet);
                LimitToEdit->setFocus();
                setResult(0);
                return;
            }
        }
    }
    saveOptions();
    accept();
}

// Sets or clears the given bits and leaves the others in the word alone. With a word of 0x5 and
// bits 0x4, switching off gives 0x1 and records a change; switching on gives 0x5 again and records
// none.
void TWizardPropertiesForm::saveOptionsAux(bool on, uint32_t& word, uint32_t bits)
{
    const uint32_t old = word;
    if (on)
        word |= bits;
    else
        word &= ~bits;
    if (word != old) targetChanged = true;
}

// Writes the controls into the target, field by field, and only where they differ. It raises
// targetChanged but does not lower it; FormShow does that. The pages that FormShow hid are skipped
// by the same flag tests, since their controls were not filled for this target.
void TWizardPropertiesForm::saveOptions()
{
    if (!editedTarget) return;
    Target& t = *editedTarget;
    StrStore work(0, 512);
    // The target text goes first, so the folder and URL tests below read the flags as they stand
    // after it has been stored.
    if (differs(TargetEdit, t.getFullTarget(work))) {
        t.setString(toU16(TargetEdit->text()).c_str(), Target::StringTarget);
        targetChanged = true;
    }
    saveOptionsAux(ProcessTargetCheckBox->isChecked(), t.flags, Target::FlagProcess);
    saveOptionsAux(NeverValidateCheckBox->isChecked(), t.flags, Target::FlagNeverValidate);
    if (t.flags & Target::FlagFolder) {
        saveOptionsAux(IncludeSubdirectoriesCheckBox->isChecked(), t.flags, Target::FlagSubfolders);
        saveOptionsAux(ExcludeUnderscoreDirsCheckBox->isChecked(), t.flags, Target::FlagSkipSpecialFolders);
        bool converted = false;
        double days = QLocale().toDouble(DaysLimitEdit->text(), &converted);
        // Text that is no number, an empty field included, becomes 0, which the page describes as
        // no limit.
        if (!converted) days = 0;
        if (days != t.daysLimit) {
            t.daysLimit = days;
            targetChanged = true;
        }
    }
    if (t.flags & Target::FlagURL) {
        if (differs(AgentEdit, t.getStringAux(work, TextAgent))) {
            t.setString(toU16(AgentEdit->text()).c_str(), Target::StringAgent);
            targetChanged = true;
        }
        const QString postData =
            t.fiecptr && t.fiecptr->sendStream ? text(*t.fiecptr->sendStream) : toQ(NoPostData);
        // An emptied box is no POST data at all: the request is a GET, not a POST without a body.
        const QString typed = PostDataEdit->text().isEmpty() ? toQ(NoPostData) : PostDataEdit->text();
        // Both sides use NoPostData for "none". Emptying the field of a target that has no POST
        // data therefore compares equal and changes nothing.
        if (typed != postData) {
            if (t.fiecptr) t.fiecptr->setSendStream(toU16(typed).c_str());
            targetChanged = true;
        }
        if (differs(LangEdit, t.getStringAux(work, TextAcceptLanguage))) {
            t.setString(toU16(LangEdit->text()).c_str(), Target::StringAcceptLanguage);
            targetChanged = true;
        }
        // The two texts are stored only while the box is ticked. Unticking it drops what was typed
        // but does not erase the stored name and password; only the setting below goes off.
        if (UseUPCheckBox->isChecked()) {
            if (differs(UsernameEdit, t.getStringAux(work, TextUserName))) {
                t.setString(toU16(UsernameEdit->text()).c_str(), Target::StringUserName);
                targetChanged = true;
            }
            if (differs(PasswordEdit, t.getStringAux(work, TextPassword))) {
                t.setString(toU16(PasswordEdit->text()).c_str(), Target::StringPassword);
                targetChanged = true;
            }
        }
        // Asked of the target only now, after the two texts may have been written, so the
        // comparison uses its present state.
        const bool credentials = t.getInteger(IntegerCredentialsFlag) != 0;
        if (UseUPCheckBox->isChecked() != credentials) {
            t.setInteger(nullptr, UseUPCheckBox->isChecked() ? 1 : 0, Target::IntegerCredentials);
            targetChanged = true;
        }
    }
    saveOptionsAux(FollowLinksCheckBox->isChecked(), t.flags, Target::FlagFollowLinks);
    // With the box off, the flag alone is saved. Edits to the limit, the lists and the depth are
    // dropped, and the target keeps its earlier values for when links are followed again.
    if (!FollowLinksCheckBox->isChecked()) return;
    if (differs(LimitToEdit, t.getStringAux(work, TextLimitTo))) {
        t.setString(toU16(LimitToEdit->text()).c_str(), Target::StringLimitTo);
        targetChanged = true;
    }
    // The three lists go through separate pools. Each call gives true only if its edit differed,
    // so a list left alone does not raise targetChanged.
    if (saveList(ExtensionsEdit, t.flExtensions, Target::mflextensions)) targetChanged = true;
    if (saveList(Extensions_NoFollowEdit, t.flExtensionsNoFollow, Target::mflextensions_nofollow)) targetChanged = true;
    if (saveList(MIMETypesEdit, t.flMimeTypes, Target::mflmimetypes)) targetChanged = true;
    bool converted = false;
    const int depth = DepthEdit->text().trimmed().toInt(&converted);
    // Text that is no whole number leaves the stored depth as it is, unlike the days limit, which
    // falls back to 0. With -1 stored, "abc" changes nothing and "5" goes on to setInteger.
    if (converted && depth != t.flDepthLimit) {
        const long long before = t.flDepthLimit;
        t.setInteger(nullptr, depth, Target::IntegerDepthLimit);
        // Looks at the value that the target holds after the call, not at the one asked for. If
        // setInteger leaves the depth as it was, this is not counted as a change.
        if (t.flDepthLimit != before) targetChanged = true;
    }
}

// ---- buttons ----

void TWizardPropertiesForm::MIMETypesEditButtonClick()
{
    // Works on the edit's text, not on the target, so an edited list still needs OK to be saved.
    // The comma is the separator that the tool tip of this field names.
    TKyListEditorForm::editList(this, mimeTypesEditor, MIMETypesEdit, u',');
}

void TWizardPropertiesForm::PostDataEditButtonClick()
{
    StrStore data(toU16(PostDataEdit->text()).c_str());
    // The editor works on a copy of the field's text, which goes back into the field only when the
    // call reports success.
    if (TKyListEditorForm::editList_PostData(this, postDataEditor, data)) PostDataEdit->setText(toQ(data));
}

void TWizardPropertiesForm::LimitToResetBtnClick()
{
    // Asks first, because the reset overwrites the typed text. Any answer but Yes leaves it alone.
    if (KyTaskDialogMBW(this, u"", u"Quillmark: Reset to Default?", MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND,
                        u"Reset the 'limit to' text to the default?")
        != IDYES)
        return;
    if (!editedTarget) return;
    StrStore limit;
    // The default is worked out from the target text now in the edit, not from the stored one, so
    // it fits a target that the user has just retyped. Like the other edits, the result reaches
    // the target only with OK.
    editedTarget->getDefaultLimitToText(limit, toU16(TargetEdit->text()).c_str());
    LimitToEdit->setText(toQ(limit));
}

void TWizardPropertiesForm::HelpBtnClick()
{
    QWidget* page = WizardPropertiesPageControl->currentWidget();
    // The topic for the dialog as a whole, used when the current page matches none of the tests
    // below. A new page needs its own test here to get its own topic.
    const char16_t* topic = u"wizard_target_properties_dialog.htm";
    if (page == GeneralSheet)
        topic = u"wizard_target_properties_general.htm";
    else if (page == FolderSheet)
        topic = u"wizard_target_properties_folder_specific.htm";
    else if (page == URLSheet)
        topic = u"wizard_target_properties_url_specific.htm";
    else if (page == FollowLinksSheet)
        topic = u"wizard_target_properties_follow_links.htm";
    else if (page == LimitAgeSheet)
        topic = u"wizard_target_properties_limit_to_age.htm";
    KyBatchShowHelpTopic(topic);
}
