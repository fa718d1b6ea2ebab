// The Open from the Web dialog.
#include "GlobalConfigClass.h"
#include "KyMessageBox.h"
#include "KyTaskDialogMBW.h"
#include "KyWebFetchSettings.h"
#include "KyWindowHelpers.h"
#include "QXEBinding.h"
#include "StringArrayStore.h"
#include "TKyListEditorForm.h"
#include "fileinfoextraclass.h"
#include "interfaceclass.h"

#include "TOpenFromWebForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace {

// Placeholder for an agent or language that is not to be sent. getFileInfoExtraClass compares it
// without regard to case, and OKBtnClick stores it in place of an empty field.
constexpr const char16_t* NotSpecified = u"(not specified)";
// Placeholder for a request without POST data. Unlike NotSpecified it is compared exactly, so
// "(None)" typed by the user would count as data to send.
constexpr const char16_t* NoPostData = u"(none)";
constexpr const char16_t* HomePage = GlobalConfigClass::MakerWebSite;

// Each entry is added in front, so the list ends up reversed: NotSpecified, last here, comes out
// on top and is what the combo shows at first, followed by pt, fr, ja and so on.
const char16_t* const BuiltInLanguages[] = {u"de", u"en", u"en-ca", u"en-gb", u"en-us", u"es",
                                            u"it", u"ja", u"fr", u"pt", NotSpecified};

// The built-in agents, in the order they are added (each in front).
const char16_t* const BuiltInAgents[] = {
    u"Mozilla/2.0 (compatible)",
    u"Mozilla/3.0 (compatible)",
    u"Mozilla/4.0 (compatible)",
    u"Mozilla/4.5 (compatible)",
    u"Mozilla/4.7 [en]",
    u"Mozilla/5.0 (compatible)",
    u"Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/535.11 (KHTML, like Gecko) Chrome/17.0.963.78 Safari/535.11",
    u"Opera/9.80 (Windows NT 6.1; U; en) Presto/2.10.229 Version/11.60",
    u"Mozilla/5.0 (Windows NT 6.3; WOW64; Trident/7.0; rv:11.0) like Gecko",
    u"Mozilla/5.0 (Linux; Android 5.0.2; VS980 4G Build/LRX22G) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/42.0.2311.109 Mobile Safari/537.36",
    u"Mozilla/5.0 (iPod touch; CPU iPhone OS 8_2 like Mac OS X) AppleWebKit/600.1.4 (KHTML, like Gecko) Version/8.0 Mobile/12D508 Safari/600.1.4",
    u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/42.0.2311.135 Safari/537.36 Edge/12.10240",
};
// The upgrade groups: appended when the list's version is at or below the bound.
struct AgentGroup {
    // Inclusive: a list whose version equals the bound still gets the group.
    int bound;
    // Pointers to string literals, appended in this order.
    std::vector<const char16_t*> agents;
};
// The bounds ascend, so newer groups land further down the list. The highest, 211019, lies below
// AgentsVersion (211020). A group added here needs AgentsVersion raised above its bound, because
// prepareLists returns before reading this table once a list has reached that version.
const AgentGroup AgentUpgrades[] = {
    {90229, {u"(not specified)"}},
    {110109, {u"Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)", u"Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; WOW64; Trident/6.0)"}},
    {131028, {u"Mozilla/5.0 (Windows NT 6.3; WOW64; rv:24.0) Gecko/20100101 Firefox/24.0", u"Mozilla/5.0 (Windows NT 6.3; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/30.0.1599.101 Safari/537.36", u"Mozilla/5.0 (Windows NT 6.3; Trident/7.0; rv:11.0) like Gecko", u"Mozilla/5.0 (iPad; CPU OS 6_1_3 like Mac OS X) AppleWebKit/536.26 (KHTML, like Gecko) Version/6.0 Mobile/10B329 Safari/8536.25"}},
    {150208, {u"Mozilla/5.0 (Windows NT 6.3; WOW64; Trident/7.0; rv:11.0) like Gecko", u"Mozilla/5.0 (Linux; Android 5.0.2; VS980 4G Build/LRX22G) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/42.0.2311.109 Mobile Safari/537.36", u"Mozilla/5.0 (iPod touch; CPU iPhone OS 8_2 like Mac OS X) AppleWebKit/600.1.4 (KHTML, like Gecko) Version/8.0 Mobile/12D508 Safari/600.1.4"}},
    {169899, {u"Mozilla/5.0 (Linux; Android 6.0; VS986 Build/MRA58K) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/53.0.2785.124 Mobile Safari/537.36", u"Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/54.0.2840.59 Safari/537.36", u"Mozilla/5.0 (Linux; Android 6.0.1; Nexus 7 Build/MOB30X) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/53.0.2785.124 Safari/537.36", u"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_11_6) AppleWebKit/602.1.50 (KHTML, like Gecko) Version/10.0 Safari/602.1.50", u"Mozilla/5.0 (iPad; CPU OS 10_0_2 like Mac OS X) AppleWebKit/601.1 (KHTML, like Gecko) CriOS/53.0.2785.109 Mobile/14A456 Safari/601.1.46", u"Mozilla/5.0 (iPad; CPU OS 10_0_2 like Mac OS X) AppleWebKit/602.1.50 (KHTML, like Gecko) Version/10.0 Mobile/14A456 Safari/602.1"}},
    {189906, {u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/71.0.3578.98 Safari/537.36", u"Mozilla/5.0 (iPad; CPU OS 12_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/12.0 Mobile/15E148 Safari/604.1", u"Mozilla/5.0 (Linux; Android 9; Pixel 2) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/71.0.3578.83 Mobile Safari/537.36", u"Mozilla/5.0 (iPhone; CPU iPhone OS 12_1_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/12.0 Mobile/15E148 Safari/604.1"}},
    {210005, {u"Mozilla/5.0 (Windows NT 10.0; WOW64; Trident/7.0; rv:11.0) like Gecko", u"Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:85.0) Gecko/20100101 Firefox/85.0", u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/88.0.4324.104 Safari/537.36", u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/88.0.4324.96 Safari/537.36 Edg/88.0.705.56", u"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_6) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/14.0.3 Safari/605.1.15", u"Mozilla/5.0 (Linux; Android 11; Pixel 3) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/88.0.4324.93 Mobile Safari/537.36", u"Mozilla/5.0 (iPhone; CPU iPhone OS 14_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/14.0.3 Mobile/15E148 Safari/604.1"}},
    {211019, {u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/94.0.4606.81 Safari/537.36 Edg/94.0.992.50", u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/95.0.4638.54 Safari/537.36", u"Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:93.0) Gecko/20100101 Firefox/93.0", u"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_6) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/14.1.2 Safari/605.1.15"}},
};

// Null becomes an empty string. The text must be zero-terminated, because no length is passed.
QString qs(const char16_t* text)
{
    return QString::fromUtf16(text ? text : u"");
}

// The result is a temporary at the call sites that take c_str() from it directly. That pointer is
// valid until the end of the full statement and must not be kept beyond it.
std::u16string u16(const QString& text)
{
    return text.toStdU16String();
}

// In a loop the last text added ends up first, which decides what fill selects.
void addFront(StringArrayStore& list, const char16_t* text)
{
    list.addStringEx2(text, 1, nullptr, StringArrayStore::AddRemoveEqual);
}

// Ignores the list's limit while adding, so a caller that cares about the limit has to trim
// afterwards, as prepareLists does. Some agents stand both in BuiltInAgents and in an upgrade
// group, hence the flag for equal entries.
void addEnd(StringArrayStore& list, const char16_t* text)
{
    list.addStringEx2(text, 1, nullptr, StringArrayStore::AddRemoveEqual | StringArrayStore::AddAtEnd | StringArrayStore::AddNoLimit);
}

QComboBox* combo(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    // Pressing Enter must not add the typed text to the combo's items: the lists change through
    // record and the combos are refilled from them.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(40);
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// May return null; the constructor then leaves its list pointers null.
interfaceclass* settings()
{
    return KyWebFetchSettings::record();
}

}  // namespace

// Emptiness decides whether a list gets its built-in entries, and the agents' version decides
// whether upgrade groups are added. The result speaks for the agent list alone: filling the
// languages or the POST data does not make it true.
bool TOpenFromWebForm::prepareLists(StringArrayStore& languages, StringArrayStore& agents, StringArrayStore& postData)
{
    // A list that already has entries is left alone whatever its version; the number is set here
    // but not compared.
    if (languages.getCount() == 0) {
        for (const char16_t* language : BuiltInLanguages) addFront(languages, language);
        languages.version = LanguagesVersion;
    }
    // Taken before the filling, since the count is no longer zero afterwards and the trimming
    // below must still tell a new list from an old one.
    const bool freshAgents = agents.getCount() == 0;
    if (freshAgents) {
        for (const char16_t* agent : BuiltInAgents) addFront(agents, agent);
        // Added after the built-in agents so that it lands in front of them. fill selects entry 0,
        // so this is the agent a new user sees preselected.
        StrStore standard;
        GlobalConfigClass::getDefaultAgent(standard, GlobalConfigClass::AgentDefault | GlobalConfigClass::AgentLong);
        addFront(agents, standard.c_str());
    }
    if (postData.getCount() == 0) {
        addFront(postData, NoPostData);
        postData.version = PostDataVersion;
    }
    if (agents.version >= AgentsVersion) return false;
    // The groups are collected before anything is appended, because their total size decides how
    // many old entries have to make room.
    std::vector<const char16_t*> added;
    // A list at version 189906 gets the groups bounded 189906, 210005 and 211019, which is 4 + 7 +
    // 4 = 15 agents; one at 211019 gets just the last 4.
    for (const AgentGroup& group : AgentUpgrades)
        if (group.bound >= agents.version) added.insert(added.end(), group.agents.begin(), group.agents.end());
    // Room for the groups within the list's limit: the oldest entries go first. A new list keeps its
    // built-in agents, the default on top, and takes of the groups what fits.
    if (agents.listLimit > 0 && !freshAgents) {
        // With a limit of 20 and 15 agents to add, 5 old entries stay; with a limit of 10 the
        // difference is -5 and becomes 0, so all old entries go. The arithmetic is signed so that
        // the difference can fall below zero instead of wrapping around.
        const long long keep = std::max<long long>(0, agents.listLimit - static_cast<long long>(added.size()));
        while (static_cast<long long>(agents.getCount()) > keep) agents.removePointerAtIndex(agents.getCount() - 1);
    }
    // Appended at the end, so the agents the user chose last keep their place at the top.
    for (const char16_t* agent : added) addEnd(agents, agent);
    // addEnd ignored the limit, so the excess is cut from the end here: 30 entries with a limit of
    // 20 lose the last 10. A limit of zero or less means no trimming at all.
    if (agents.listLimit > 0)
        while (static_cast<long long>(agents.getCount()) > agents.listLimit)
            agents.removePointerAtIndex(agents.getCount() - 1);
    // With this mark a further call on the same list stops at the version test above and does not
    // append the groups again.
    agents.version = AgentsVersion;
    return true;
}

// Loads the lists and builds the widgets, but leaves the combos empty. The caller sets mode after
// construction, so whatever depends on it, the filling included, waits for the first showEvent.
TOpenFromWebForm::TOpenFromWebForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TOpenFromWebForm"));
    setWindowTitle(QStringLiteral("Open From the Web"));
    // Without a settings record the list pointers stay null. fill and record accept that, so the
    // dialog still works, with empty combos and no history.
    if (interfaceclass* ui = settings()) {
        // The pointers lead straight into the shared settings record and are not owned. A change
        // made through them is visible there at once, whether or not the dialog is accepted.
        urlList = &ui->openFromWebURLs;
        agentList = &ui->openFromWebAgents;
        languageList = &ui->openFromWebLanguages;
        usernameList = &ui->openFromWebUsernames;
        passwordList = &ui->openFromWebPasswords;
        postDataList = &ui->openFromWebPOSTData;
        // Reading comes before prepareLists, which judges the lists by their count and version.
        KyWebFetchSettings::readList(*urlList, KyWebFetchSettings::UrlListKey, 0);
        KyWebFetchSettings::readList(*agentList, KyWebFetchSettings::AgentListKey, 0);
        KyWebFetchSettings::readList(*languageList, KyWebFetchSettings::LanguageListKey, 0);
        KyWebFetchSettings::readList(*postDataList, KyWebFetchSettings::PostDataListKey, 0);
        // User names and passwords are read with the RegistrySecrets flag, and the writes of these
        // two lists pass the same flag. Keep both sides in step.
        KyWebFetchSettings::readList(*usernameList, KyWebFetchSettings::UsernameListKey, StringArrayStore::RegistrySecrets);
        KyWebFetchSettings::readList(*passwordList, KyWebFetchSettings::PasswordListKey, StringArrayStore::RegistrySecrets);
        // Just the agent list is written back here. Built-in languages and POST data stay in
        // memory until record writes those lists on OK.
        if (prepareLists(*languageList, *agentList, *postDataList))
            KyWebFetchSettings::writeList(*agentList, KyWebFetchSettings::AgentListKey, 0);
    }

    auto* group = new QGroupBox(QStringLiteral("Enter HTTP request information"), this);
    URLCombo = combo(group, "URLCombo");
    AgentCombo = combo(group, "AgentCombo");
    LangCombo = combo(group, "LangCombo");
    PostDataCombo = combo(group, "PostDataCombo");
    UsernameCombo = combo(group, "UsernameCombo");
    PasswordCombo = combo(group, "PasswordCombo");
    // lineEdit() is non-null because combo() made the box editable.
    PasswordCombo->lineEdit()->setEchoMode(QLineEdit::Password);
    PasswordEdit = new QLineEdit(group);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    NewAgentHelpButton = button(group, "NewAgentHelpButton", QStringLiteral("?"));
    LangHelpButton = button(group, "LangHelpButton", QStringLiteral("?"));
    PostDataEditButton = button(group, "PostDataEditButton", QStringLiteral("..."));
    PostDataEditButton->setToolTip(QStringLiteral("Edit"));
    UseUPCheckBox = new QCheckBox(QStringLiteral("U&se username and password (required for some requests)"), group);
    UseUPCheckBox->setObjectName(QStringLiteral("UseUPCheckBox"));
    HTTP11CheckBox = new QCheckBox(QStringLiteral("HTTP/1.1 request (otherwise HTTP/1.0)"), group);
    HTTP11CheckBox->setObjectName(QStringLiteral("HTTP11CheckBox"));

    // Puts a field and its small button into one form cell; the stretch of 1 gives the field the
    // spare width. Adding them to the row's layout also makes the row their parent in place of the
    // group.
    auto withButton = [group](QWidget* field, QWidget* extra) {
        auto* row = new QWidget(group);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(field, 1);
        line->addWidget(extra);
        return row;
    };
    auto* form = new QFormLayout(group);
    auto* urlLabel = new QLabel(QStringLiteral("U&RL:"), group);
    // The buddy is set by hand because a form layout does not set one for a label passed as a
    // widget. Without it the label's Alt key would not reach the combo.
    urlLabel->setBuddy(URLCombo);
    form->addRow(urlLabel, URLCombo);
    auto* agentLabel = new QLabel(QStringLiteral("&Agent:"), group);
    agentLabel->setBuddy(AgentCombo);
    form->addRow(agentLabel, withButton(AgentCombo, NewAgentHelpButton));
    auto* langLabel = new QLabel(QStringLiteral("&Lang:"), group);
    langLabel->setBuddy(LangCombo);
    form->addRow(langLabel, withButton(LangCombo, LangHelpButton));
    // The null label leaves the left column empty, so the hint stands under the language field.
    form->addRow(nullptr, new QLabel(QStringLiteral("If specified, sets the 'Accept-Language' header"), group));
    auto* postLabel = new QLabel(QStringLiteral("P&OST Data:"), group);
    postLabel->setBuddy(PostDataCombo);
    form->addRow(postLabel, withButton(PostDataCombo, PostDataEditButton));
    form->addRow(UseUPCheckBox);
    UsernameLabel = new QLabel(QStringLiteral("&Username:"), group);
    UsernameLabel->setBuddy(UsernameCombo);
    form->addRow(UsernameLabel, UsernameCombo);
    // No buddy yet: showEvent assigns it once it is known which of the two password fields is
    // shown.
    PasswordLabel = new QLabel(QStringLiteral("&Password:"), group);
    auto* passwords = new QWidget(group);
    auto* passwordLine = new QHBoxLayout(passwords);
    passwordLine->setContentsMargins(0, 0, 0, 0);
    passwordLine->addWidget(PasswordCombo);
    passwordLine->addWidget(PasswordEdit);
    form->addRow(PasswordLabel, passwords);
    form->addRow(HTTP11CheckBox);

    OKBtn = button(this, "OKBtn", QStringLiteral("&OK"));
    // Enter presses OK unless another button has the focus.
    OKBtn->setDefault(true);
    CancelBtn = button(this, "CancelBtn", QStringLiteral("&Cancel"));
    OptionsButton = button(this, "OptionsButton", QStringLiteral("Optio&ns"));
    OptionsPopupMenu = new QMenu(this);
    OptionsPopupMenu->setObjectName(QStringLiteral("OptionsPopupMenu"));
    struct Option {
        const char* caption;
        // Pointer to member: a table row names the flag word to use without needing a settings
        // record at this point.
        uint32_t interfaceclass::*word;
        uint32_t mask;
    };
    const Option options[] = {
        {"Close Progress Window When Done", &interfaceclass::flags4, interfaceclass::Flags4CloseProgressWhenDone},
        {"Default to HTTP/1.1", &interfaceclass::flags4, interfaceclass::Flags4DefaultHttp11},
        {"Enable Cookies", &interfaceclass::flags5, interfaceclass::Flags5EnableCookies},
        {"Keep Progress Window on Top", &interfaceclass::flags4, interfaceclass::Flags4KeepProgressOnTop},
    };
    for (const Option& option : options) {
        QAction* item = OptionsPopupMenu->addAction(QString::fromLatin1(option.caption));
        // Leaves a name without blanks, slashes or dots: "Default to HTTP/1.1" becomes
        // "DefaulttoHTTP11".
        item->setObjectName(QString::fromLatin1(option.caption).remove(u' ').remove(u'/').remove(u'.'));
        item->setCheckable(true);
        // The option is captured by value because the table is a local of the constructor. The bit
        // is stored as soon as the item is toggled, so Cancel does not take it back.
        connect(item, &QAction::toggled, this, [option](bool on) { KyWebFetchSettings::setBit(option.word, option.mask, on); });
        connect(OptionsPopupMenu, &QMenu::aboutToShow, item, [item, option] {
            // The check mark is refreshed from the stored bit whenever the menu opens. Without the
            // blocker, setChecked would emit toggled and write the bit straight back.
            const QSignalBlocker quiet(item);
            item->setChecked(KyWebFetchSettings::bit(option.word, option.mask, false));
        });
    }
    OptionsPopupMenu->addSeparator();
    connect(OptionsPopupMenu->addAction(QStringLiteral("&Delete Passwords from Registry")), &QAction::triggered, this,
            [this] { DeleteFromRegistryBtnClick(); });
    // popup returns at once; the menu opens at the button's lower left corner.
    connect(OptionsButton, &QPushButton::clicked, this,
            [this] { OptionsPopupMenu->popup(OptionsButton->mapToGlobal(QPoint(0, OptionsButton->height()))); });

    HelpButton = button(this, "HelpButton", QStringLiteral("&Help"));
    // The help function is a pointer bound at run time, so both tests come before the call. Where
    // it is not available the button does nothing.
    connect(HelpButton, &QPushButton::clicked, this, [this] {
        if (QXEIsBound() && QXEDisplayHelpW)
            QXEDisplayHelpW(static_cast<QXEOwner>(winId()), QXEHelpTopic, u"validate_a_url.htm", 0);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OptionsButton);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpButton);
    auto* all = new QVBoxLayout(this);
    all->addWidget(group);
    all->addLayout(buttons);

    // Set before toggled is connected below, so that loading the stored state does not run
    // UseUPCheckBoxClick. showEvent calls that method later to bring the fields in line.
    UseUPCheckBox->setChecked(
        KyWebFetchSettings::bit(&interfaceclass::flags40, interfaceclass::Flags40UseCredentials, false));
    // The stored bit supplies the starting state. Changing this box affects the current request
    // alone; the default itself is changed in the Options menu.
    HTTP11CheckBox->setChecked(
        KyWebFetchSettings::bit(&interfaceclass::flags4, interfaceclass::Flags4DefaultHttp11, true));
    connect(UseUPCheckBox, &QCheckBox::toggled, this, [this] { UseUPCheckBoxClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PostDataEditButton, &QPushButton::clicked, this, [this] { PostDataEditButtonClick(); });
    connect(NewAgentHelpButton, &QPushButton::clicked, this, [this] { AgentHelpButtonClick(); });
    connect(LangHelpButton, &QPushButton::clicked, this, [this] { LangHelpButtonClick(); });
    if (interfaceclass* ui = KyWebFetchSettings::record()) KyStuff::loadFormStuff_Prepare(ui->openFromWebFormPosition, this);
}

// The lists belong to the settings record and must not be deleted here. The widgets go with their
// Qt parents.
TOpenFromWebForm::~TOpenFromWebForm() = default;

// accept and reject both end here, so this one place covers either way of closing.
void TOpenFromWebForm::done(int result)
{
    // Closed by OK or Cancel alike: the next dialog opens where this one was.
    if (interfaceclass* ui = KyWebFetchSettings::record(); ui && isVisible())
        KyStuff::saveFormStuff(ui->openFromWebFormPosition, this, 0);
    // Must come after the saving: the base call hides the dialog, and the isVisible() test above
    // would then fail.
    QDialog::done(result);
}

// The preparation runs on the first show alone. A later show event must not repeat it, since
// refilling the combos would wipe what the user has typed.
void TOpenFromWebForm::showEvent(QShowEvent* event)
{
    if (!prepared) {
        prepared = true;
        if (interfaceclass* ui = KyWebFetchSettings::record()) KyStuff::loadFormStuff(ui->openFromWebFormPosition, this, 0);
        if (mode & ModeBatchTarget) {
            setWindowTitle(QStringLiteral("Enter URL Target to Add"));
            OKBtn->setText(QStringLiteral("Continue"));
            // The items are found by their captions, so a change to the wording in the
            // constructor's option table has to be made here too. The HTTP/1.1 default and the
            // password deletion stay visible.
            for (QAction* item : OptionsPopupMenu->actions())
                if (item->text() == u"Enable Cookies" || item->text().startsWith(u"Close Progress")
                    || item->text().startsWith(u"Keep Progress"))
                    item->setVisible(false);
        }
        // The setting is copied into mode once, replacing whatever the caller put in that bit.
        // KyUpdate, OKBtnClick and getFileInfoExtraClass then all follow the same answer, so this
        // has to precede the KyUpdate call below.
        const bool noPasswords =
            KyWebFetchSettings::bit(&interfaceclass::flags3, interfaceclass::Flags3DontStorePasswords, false);
        if (noPasswords)
            mode |= ModeNoPasswordList;
        else
            mode &= ~ModeNoPasswordList;
        PasswordEdit->setVisible(noPasswords);
        PasswordCombo->setVisible(!noPasswords);
        PasswordLabel->setBuddy(noPasswords ? static_cast<QWidget*>(PasswordEdit) : PasswordCombo);
        // An empty URL list gets the home page so that the field does not start blank. This
        // changes the list in memory; it is not written here.
        if (urlList && urlList->getCount() == 0) addFront(*urlList, HomePage);
        fill(URLCombo, urlList);
        fill(AgentCombo, agentList);
        fill(LangCombo, languageList);
        fill(PostDataCombo, postDataList);
        KyUpdate();
        // Called directly because no toggled signal has arrived yet; without it the credential
        // fields would stay enabled when the box starts unchecked.
        UseUPCheckBoxClick();
    }
    QDialog::showEvent(event);
}

// Replaces the items with the list's entries and selects the first, the most recent one. Null
// entries are skipped. With a null list the combo just ends up empty.
void TOpenFromWebForm::fill(QComboBox* box, const StringArrayStore* list)
{
    box->clear();
    if (!list) return;
    for (size_t i = 0; i < list->getCount(); ++i)
        if (const StrStore* entry = list->getStrStorePtr(static_cast<long long>(i))) box->addItem(qs(entry->c_str()));
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    // Sets the edit text explicitly, so an empty list also leaves an empty field.
    box->setEditText(box->count() > 0 ? box->itemText(0) : QString());
}

// Discards whatever was typed in the credential fields: the combos return to their first entry and
// PasswordEdit is emptied.
void TOpenFromWebForm::KyUpdate()
{
    fill(UsernameCombo, usernameList);
    if (mode & ModeNoPasswordList)
        PasswordCombo->clear();
    else
        fill(PasswordCombo, passwordList);
    PasswordEdit->clear();
}

// Serves both the click and the first show. Both password fields are switched, although one of
// them is hidden, so it does not matter here which one is in use.
void TOpenFromWebForm::UseUPCheckBoxClick()
{
    const bool on = UseUPCheckBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{UsernameCombo, PasswordCombo, PasswordEdit, UsernameLabel, PasswordLabel})
        w->setEnabled(on);
    // Stored at once, so the choice lasts even if the dialog is then cancelled.
    KyWebFetchSettings::setBit(&interfaceclass::flags40, interfaceclass::Flags40UseCredentials, on);
}

// Puts the text at the front of the list and writes the list to the store. An empty text is not
// added, yet the list is still written. A failed add is reported, after which the writing goes on
// and the caller continues.
void TOpenFromWebForm::record(StringArrayStore* list, const QString& text, const char16_t* key, unsigned int flags)
{
    if (!list) return;
    const std::u16string entry = u16(text);
    if (!entry.empty() && !list->addStringEx2(entry.c_str(), 1, nullptr, StringArrayStore::AddRemoveEqual))
        KyTaskDialogMBW(this, u"addString() Error", u"Quillmark: Error", MB_OK | MB_ICONERROR, u"Error!");
    KyWebFetchSettings::writeList(*list, key, flags);
}

void TOpenFromWebForm::OKBtnClick()
{
    if (URLCombo->currentText().isEmpty()) {
        KyTaskDialogMBW(this, u"Please enter a URL.", u"Quillmark: Enter URL", MB_OK | MB_ICONERROR | MB_SETFOREGROUND,
                        u"URL needed.");
        URLCombo->setFocus();
        return;
    }
    QString address = URLCombo->currentText().trimmed();
    if (!address.startsWith(QStringLiteral("http"), Qt::CaseInsensitive)) address.prepend(QStringLiteral("http://"));
    // The completed address goes back into the field because getFileInfoExtraClass reads the combo
    // after the dialog has closed.
    if (address != URLCombo->currentText()) URLCombo->setEditText(address);
    record(urlList, address, KyWebFetchSettings::UrlListKey, 0);
    const QString agent = AgentCombo->currentText();
    // An empty field is recorded as the placeholder. record would skip an empty text, and the next
    // dialog would then preselect the previous agent instead of none. POST data and language
    // follow the same rule.
    record(agentList, agent.isEmpty() ? qs(NotSpecified) : agent, KyWebFetchSettings::AgentListKey, 0);
    const QString post = PostDataCombo->currentText();
    record(postDataList, post.isEmpty() ? qs(NoPostData) : post, KyWebFetchSettings::PostDataListKey, 0);
    const QString language = LangCombo->currentText();
    record(languageList, language.isEmpty() ? qs(NotSpecified) : language, KyWebFetchSettings::LanguageListKey, 0);
    // Credentials enter the lists just when the box is checked. With ModeNoPasswordList the
    // password list is neither changed nor written, and the text of PasswordEdit is not recorded.
    if (UseUPCheckBox->isChecked()) {
        record(usernameList, UsernameCombo->currentText(), KyWebFetchSettings::UsernameListKey,
               StringArrayStore::RegistrySecrets);
        if (!(mode & ModeNoPasswordList))
            record(passwordList, PasswordCombo->currentText(), KyWebFetchSettings::PasswordListKey,
                   StringArrayStore::RegistrySecrets);
    }
    accept();
}

// Reads the widgets directly, so the dialog must still exist when this is called, though it may
// already be hidden.
fileinfoextraclass* TOpenFromWebForm::getFileInfoExtraClass() const
{
    auto* origin = new fileinfoextraclass();
    origin->url.setString(u16(URLCombo->currentText()).c_str());
    const QString agent = AgentCombo->currentText();
    // The placeholder turns into an empty agent, the same result as an empty field.
    origin->setAgent(agent.compare(qs(NotSpecified), Qt::CaseInsensitive) == 0 ? u"" : u16(agent).c_str());
    const QString post = PostDataCombo->currentText();
    if (post != qs(NoPostData)) origin->setSendStream(u16(post).c_str());
    const QString language = LangCombo->currentText();
    if (language.compare(qs(NotSpecified), Qt::CaseInsensitive) != 0) origin->acceptLanguage.setString(u16(language).c_str());
    // User name and password are copied even when the box is unchecked; FlagCredentials below
    // records whether the box was checked.
    origin->setUsername(u16(UsernameCombo->currentText()).c_str());
    // Once the dialog has closed, isVisible() is false for both password fields, so the mode bit
    // has to pick the right one. The visibility test alone would take the text from the combo.
    origin->setPassword(u16(PasswordEdit->isVisible() || (mode & ModeNoPasswordList) ? PasswordEdit->text()
                                                                                     : PasswordCombo->currentText())
                            .c_str());
    // The cookie setting is consulted for ModeOpen; without that bit in mode the flag stays unset
    // here.
    if ((mode & ModeOpen)
        && !KyWebFetchSettings::bit(&interfaceclass::flags5, interfaceclass::Flags5EnableCookies, true))
        origin->flags |= fileinfoextraclass::FlagNoCookies;
    // The flag has the opposite sense of the box: unchecked means HTTP/1.0.
    if (!HTTP11CheckBox->isChecked()) origin->flags |= fileinfoextraclass::FlagHttp10;
    if (UseUPCheckBox->isChecked()) origin->flags |= fileinfoextraclass::FlagCredentials;
    return origin;
}

// The editor gets the current text and hands back its result in the same variable. It goes into
// the field when the editor returns true; the list itself changes on OK.
void TOpenFromWebForm::PostDataEditButtonClick()
{
    StrStore text(u16(PostDataCombo->currentText()).c_str());
    if (TKyListEditorForm::editList_PostData(this, listEditor, text)) PostDataCombo->setEditText(qs(text.c_str()));
}

void TOpenFromWebForm::DeleteFromRegistryBtnClick()
{
    const int answer = KyTaskDialogMBW(
        this,
        u"Do you want to delete the username and password entries from the registry? If deleted, then the usernames "
        u"and passwords will no longer appear as selections in the dialog box and security will be increased.",
        u"Quillmark: Delete Registry Entries?", MB_YESNO | MB_ICONQUESTION, u"Delete usernames and passwords from registry?");
    // Any answer other than Yes leaves both lists untouched.
    if (answer != IDYES) return;
    for (StringArrayStore* list : {usernameList, passwordList}) {
        if (!list) continue;
        // Cleared in memory first, so that the write below replaces the stored entries with an
        // empty list.
        list->clear();
        KyWebFetchSettings::writeList(*list, list == usernameList ? KyWebFetchSettings::UsernameListKey
                                                                  : KyWebFetchSettings::PasswordListKey,
                                      StringArrayStore::RegistrySecrets);
    }
    // The combos still hold the deleted entries and have to be reloaded. The check box keeps its
    // state, so pressing OK with new credentials records them again.
    KyUpdate();
}

void TOpenFromWebForm::AgentHelpButtonClick()
{
    // A local whose address goes to the message call, so it has to be set up before that call. The
    // placeholder quoted in the footer must match NotSpecified, or users would type a text that is
    // sent as an agent.
    KyTDInfo info;
    info.setFooterInfo(u"If the web server doesn't care which agent is used (this is common), then the 'Agent' value "
                       u"should not matter. Use \"(not specified)\" to NOT set an agent.",
                       0);
    KyTaskDialogMBW(
        this,
        u"The 'Agent' sets the 'User-Agent' header that is used to tell the web server what user agent or web browser "
        u"(and possibly other information like operating system) is requesting the document. It can be used to trick "
        u"the server into thinking a certain agent and OS is being used. Some web servers may return different pages "
        u"depending on the agent. If this is the case, then specify what agent to use depending on what is being "
        u"tested.\n\nSome examples agents are below:\n\nInternet Explorer 8: \"Mozilla/4.0 (compatible; MSIE 8.0; "
        u"Windows NT 6.0; WOW64; Trident/4.0; SLCC1; .NET CLR 2.0.50727; Media Center PC 5.0; .NET CLR 3.5.30729; .NET "
        u"CLR 3.0.30729)\"\n\nInternet Explorer 7: \"Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; .NET CLR "
        u"1.1.4322; .NET CLR 2.0.50727; .NET CLR 3.0.04506.30; .NET CLR 3.0.04506.648)\"\n\nFirefox 1.5: "
        u"\"Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.0.4) Gecko/20060508 Firefox/1.5.0.4\"\n\nOpera "
        u"9.62: \"Opera/9.62 (Windows NT 5.1; U; de) Presto/2.1.1\"",
        u"Quillmark: Agent Quick Help", MB_OK | MB_ICONINFORMATION, u"About the 'Agent' header...", &info);
}

void TOpenFromWebForm::LangHelpButtonClick()
{
    // Same arrangement as in AgentHelpButtonClick: the quoted placeholder has to stay equal to
    // NotSpecified, which getFileInfoExtraClass looks for before setting a language.
    KyTDInfo info;
    info.setFooterInfo(u"If the web server doesn't care which language is accepted/requested (this is common), then "
                       u"the 'Accept-Language' value should not matter. Use \"(not specified)\" to NOT set a language.",
                       0);
    KyTaskDialogMBW(this,
                    u"The 'Accept-Language' header is used to tell the web server what language the client "
                    u"prefers/accepts. Some web servers may be configured to return different pages depending on "
                    u"'Accept-Language'. If this is the case, then specify what 'Accept-Language' value to use "
                    u"depending on what is being tested.\n\nSome example 'Accept-Language' header values are "
                    u"below:\n\nde = German\nen = English\nen-gb = English (United Kingdom)\nen-us = English (United "
                    u"States)\nen-us, en = English (United States) then English\nes = Spanish",
                    u"Quillmark: Accept-Language Quick Help", MB_OK | MB_ICONINFORMATION,
                    u"About the 'Accept-Language' header...", &info);
}
