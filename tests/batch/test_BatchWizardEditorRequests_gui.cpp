// What the Batch Wizard window asks of the editor, against a recording editor: a URL target from the
// editor's web dialog (after the spider question and the properties, refused when it exists), the
// address box without the editor, URL targets opened through the editor's web download and files
// through the command queue, and the validator options from the menu, the options dialog and the
// job confirmation.
#include <cstdlib>

#include <algorithm>

#include "../editor/GuiTestSupport.h"
#include "BatchWindowSupport.h"
#include "KyBatchWizardProgram.h"
#include "KyEditorWebTargets.h"
#include "KyMainWindowRoles.h"
#include "TWizOptForm.h"
#include "TWizardPropertiesForm.h"
#include "fileinfoextraclass.h"
#include "qxeapi.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

using namespace batchtest;

namespace {

using Target = BatchWizTargetClass;

// The editor's side: a scripted web dialog, the web opens and the validator options it was asked for.
class RecordingEditor : public KyEditorWebTargets, public KyWindowFeatureCommands {
public:
    RecordingEditor()
    {
        KyMainWindowRoles roles;
        roles.webTargets = this;
        roles.featureCommands = this;
        KySetMainWindowRoles(roles);
    }
    ~RecordingEditor() override { KySetMainWindowRoles({}); }

    fileinfoextraclass* askURLTarget(QWidget* owner) override
    {
        owners.push_back(owner);
        if (url.empty()) return nullptr;
        auto* origin = new fileinfoextraclass();
        origin->url.setString(w(url).c_str());
        origin->setAgent(w(agent).c_str());
        origin->acceptLanguage.setString(u"en-gb");
        return origin;
    }
    void openURLTarget(const fileinfoextraclass& origin) override
    {
        opened.push_back(u8(origin.url) + " | " + (origin.agent ? u8(*origin.agent) : std::string()));
    }
    void showValidatorOptions(unsigned int flags) override { validatorOptions.push_back(flags); }

    void formStateStuff(unsigned int) override {}
    void* foregroundWindow() const override { return nullptr; }
    void setForegroundWindow(void*) override {}
    void searchFindNextClick() override {}
    void optionsHTMLConfigurationEditorClick() override { commands.push_back("configuration editor"); }
    void optionsOfflineModeClick() override
    {
        commands.push_back("offline mode");
        offline = !offline;
    }
    bool offlineMode() const override { return offline; }
    void helpAboutClick(void* owner) override
    {
        auto* window = static_cast<QWidget*>(owner);
        commands.push_back(std::string("about over ") + (window ? window->objectName().toStdString() : "nothing"));
    }
    void optionsEditorOptionsClickWork(int) override {}
    void maximizeWebBrowserPanel() override {}
    void viewWebBrowserClick() override {}
    void wbClickWork(unsigned int) override {}
    void updateLinksSheetImageIndex(int) override {}
    void updateLinksResults(int) override {}
    void updateLinkCheckButtons() override {}
    void deleteAssociationsFromRegistry() override {}
    void restoreSourceViewer(unsigned int) override {}

    std::string url;  // the dialog's answer; empty: Cancel
    std::string agent = "Agent/1";
    std::vector<QWidget*> owners;
    std::vector<std::string> opened;
    std::vector<unsigned int> validatorOptions;
    std::vector<std::string> commands;
    bool offline = false;
};

class EditorRequests : public BatchWindowTest {
protected:
    void TearDown() override
    {
        TWizardPropertiesForm::modalRunner = nullptr;
        TWizOptForm::modalRunner = nullptr;
        BatchWindowTest::TearDown();
    }
    // The properties dialog of a new target answers accept; its titles are kept.
    void answerProperties(bool accept)
    {
        propertyTitles.clear();
        TWizardPropertiesForm::modalRunner = [this, accept](TWizardPropertiesForm& dialog) {
            propertyTitles.push_back(dialog.windowTitle().toStdString());
            if (!accept) return static_cast<int>(QDialog::Rejected);
            dialog.OKBtnClick();
            return dialog.result();
        };
    }
    std::vector<std::string> captions()
    {
        std::vector<std::string> out;
        for (const auto& box : sandbox.boxes.boxes) out.push_back(u8(box.caption));
        return out;
    }
    int rows() const { return form->TargetListView->model()->rowCount(); }

    std::vector<std::string> propertyTitles;
};

TEST_F(EditorRequests, TheEditorsWebDialogGivesTheTargetItsRequestAfterTheSpiderQuestionAndTheProperties)
{
    RecordingEditor editor;
    struct Case {
        const char* url;
        int spider;         // the answer to "Do you want to spider (crawl) this target?"
        bool acceptProperties;
        bool added;
        bool followLinks;
    };
    const Case cases[] = {
        {"http://127.0.0.1/yes.html", IDYES, true, true, true},
        {"http://127.0.0.1/no.html", IDNO, true, true, false},
        {"http://127.0.0.1/spider-cancel.html", IDCANCEL, true, false, false},
        {"http://127.0.0.1/properties-cancel.html", IDNO, false, false, false},
    };
    size_t count = 0;
    for (const Case& c : cases) {
        sandbox.boxes.boxes.clear();
        list().setSaved(true);
        editor.url = c.url;
        sandbox.boxes.answer(c.spider);
        answerProperties(c.acceptProperties);
        form->action("TargetAddURL")->trigger();

        EXPECT_EQ(editor.owners.back(), form) << "the dialog belongs to the Batch Wizard window";
        ASSERT_EQ(captions(), std::vector<std::string>{"Quillmark: Spider (Crawl) Target?"}) << c.url;
        EXPECT_EQ(propertyTitles.size(), c.spider == IDCANCEL ? 0u : 1u) << c.url;
        count += c.added ? 1 : 0;
        ASSERT_EQ(list().size(), count) << c.url;
        EXPECT_EQ(rows(), static_cast<int>(count)) << "one row for each target";
        EXPECT_EQ(list().isSaved(), !c.added);
        if (!c.added) continue;
        Target* target = nullptr;
        for (size_t i = 0; i < list().size(); ++i)
            if (u8(list().at(i)->target) == c.url) target = list().at(i);
        ASSERT_NE(target, nullptr) << c.url;
        EXPECT_TRUE(target->flags & Target::FlagURL);
        EXPECT_EQ(bool(target->flags & Target::FlagFollowLinks), c.followLinks) << c.url;
        ASSERT_NE(target->fiecptr, nullptr);
        ASSERT_NE(target->fiecptr->agent, nullptr);
        EXPECT_EQ(u8(*target->fiecptr->agent), "Agent/1") << "the dialog's request stays with the target";
        EXPECT_EQ(u8(target->fiecptr->acceptLanguage), "en-gb");
    }
}

TEST_F(EditorRequests, ASecondEqualRequestIsRefusedAnotherAgentIsAnotherTargetAndCancelAddsNothing)
{
    RecordingEditor editor;
    list().setSaved(true);
    form->action("TargetAddURL")->trigger();
    EXPECT_EQ(editor.owners.size(), 1u);
    EXPECT_EQ(list().size(), 0u);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    EXPECT_TRUE(list().isSaved());

    editor.url = "http://127.0.0.1/page.html";
    answerProperties(true);
    sandbox.boxes.answer(IDNO);
    form->action("TargetAddURL")->trigger();
    ASSERT_EQ(list().size(), 1u);

    // The same request again: refused before any question.
    sandbox.boxes.boxes.clear();
    propertyTitles.clear();
    form->action("TargetAddURL")->trigger();
    EXPECT_EQ(captions(), std::vector<std::string>{"Quillmark: Target Already Exists"});
    EXPECT_TRUE(propertyTitles.empty());
    EXPECT_EQ(list().size(), 1u);

    editor.agent = "Agent/2";
    sandbox.boxes.boxes.clear();
    sandbox.boxes.answer(IDNO);
    form->action("TargetAddURL")->trigger();
    EXPECT_EQ(captions(), std::vector<std::string>{"Quillmark: Spider (Crawl) Target?"});
    EXPECT_EQ(list().size(), 2u);
    EXPECT_EQ(rows(), 2);
}

TEST_F(EditorRequests, WithoutTheEditorAnAddressBoxAsksForTheURL)
{
    sandbox.boxes.script({IDOK, std::nullopt, u"  http://127.0.0.1/typed.html "});
    form->action("TargetAddURL")->trigger();
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Add what URL?");
    EXPECT_EQ(arrayOrder(), std::vector<std::string>{"http://127.0.0.1/typed.html"});
    ASSERT_NE(list().at(0)->fiecptr, nullptr);

    // Not a web address: nothing is added.
    sandbox.boxes.script({IDOK, std::nullopt, u"ftp://127.0.0.1/x"});
    form->action("TargetAddURL")->trigger();
    EXPECT_EQ(list().size(), 1u);
}

TEST_F(EditorRequests, OpenInEditorFetchesURLTargetsThroughTheEditorAndQueuesFiles)
{
    Target* url = add("http://127.0.0.1/site/a.html", 0x20);
    url->fiecptr->setAgent(u"Agent/3");
    add("/q/b.html", 0x8);
    add("/q", 0x10);
    add("-dash.html", 0x8);
    program->runtime.clearCommands();

    struct Case {
        bool editor;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {false, {}},  // without the editor's download URL targets are left out
        {true, {"http://127.0.0.1/site/a.html | Agent/3"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<RecordingEditor> editor = c.editor ? std::make_unique<RecordingEditor>() : nullptr;
        form->TargetListView->selectAll();
        form->findChild<QAction*>(QStringLiteral("WizardPopupOpenInEditor"))->trigger();
        if (editor) {
            EXPECT_EQ(editor->opened, c.opened);
        }
        std::vector<std::string> queued;
        for (const std::u16string& command : program->runtime.queuedCommands()) queued.push_back(u8(command));
        std::sort(queued.begin(), queued.end());
        EXPECT_EQ(queued, (std::vector<std::string>{"\"./-dash.html\"", "\"/q/b.html\""})) << "files only, as names";
        program->runtime.clearCommands();
    }
    EXPECT_EQ(url->fiecptr->bodyFile.length, 0u) << "the target's own request is not used for the fetch";
}

TEST_F(EditorRequests, ValidatorEngineOptionsReachTheEditorFromTheMenuTheOptionsDialogAndTheConfirmation)
{
    // Without the editor nothing opens (and nothing fails).
    form->action("OptionsValidatorEngineOptions")->trigger();

    RecordingEditor editor;
    EXPECT_EQ(form->action("OptionsValidatorEngineOptions")->shortcut(), QKeySequence(QStringLiteral("Ctrl+F4")));
    form->action("OptionsValidatorEngineOptions")->trigger();
    ASSERT_EQ(editor.validatorOptions, std::vector<unsigned int>{QXEOptionsFromEditorWindow});

    TWizOptForm::modalRunner = [](TWizOptForm& dialog) {
        QTest::mouseClick(dialog.VEOButton, Qt::LeftButton);
        return static_cast<int>(QDialog::Rejected);
    };
    form->OptionsWizardClick(nullptr);
    ASSERT_EQ(editor.validatorOptions.size(), 2u);
    EXPECT_EQ(editor.validatorOptions[1], 0u);
    // The Limits page's button opens them on the link page (connections to the user's own hosts).
    TWizOptForm::modalRunner = [](TWizOptForm& dialog) {
        QTest::mouseClick(dialog.LinkConnectionsButton, Qt::LeftButton);
        return static_cast<int>(QDialog::Rejected);
    };
    form->OptionsWizardClick(nullptr);
    ASSERT_EQ(editor.validatorOptions.size(), 3u);
    EXPECT_EQ(editor.validatorOptions[2], static_cast<unsigned int>(QXEOptionsLinkCheckingPage));
    editor.validatorOptions.pop_back();

    // The job confirmation's "Check or change Validator Engine Options" and then its dialog again.
    add("/q/b.html", 0x8);
    form->lastSelectionRefreshTick = 0;
    form->OnIdle();  // the idle refresh enables Start for the new target
    KyBatchWizardProgram::setConfirmJob(true);
    sandbox.boxes.boxes.clear();
    sandbox.boxes.script({103, true, std::nullopt});
    sandbox.boxes.script({IDCANCEL, true, std::nullopt});
    form->action("FileStartProcessing")->trigger();
    EXPECT_EQ(sandbox.boxes.boxes.size(), 2u);
    ASSERT_EQ(editor.validatorOptions.size(), 3u);
    EXPECT_EQ(editor.validatorOptions[2], 0u);
    EXPECT_FALSE(form->runActive());
}

// Options > Offline Mode, Options > Configuration Editor... and Help > About are the main window's
// commands; the Offline Mode item shows the main window's state each time the menu opens.
TEST_F(EditorRequests, OfflineModeTheConfigurationEditorAndAboutAreTheMainWindowsCommands)
{
    // Without the editor nothing opens (and nothing fails).
    for (const char* name : {"OptionsOfflineMode", "OptionsHTMLConfigurationEditor", "HelpAbout"})
        form->action(name)->trigger();
    EXPECT_FALSE(form->action("OptionsOfflineMode")->isChecked());

    RecordingEditor editor;
    EXPECT_EQ(form->action("OptionsHTMLConfigurationEditor")->shortcut(), QKeySequence(QStringLiteral("Ctrl+F5")));
    form->action("OptionsOfflineMode")->trigger();
    EXPECT_TRUE(form->action("OptionsOfflineMode")->isChecked());
    form->action("OptionsHTMLConfigurationEditor")->trigger();
    form->action("HelpAbout")->trigger();
    EXPECT_EQ(editor.commands,
              (std::vector<std::string>{"offline mode", "configuration editor", "about over BatchWizardForm"}));
    // Offline mode changed in the main window: the menu shows it when it opens.
    editor.offline = false;
    QMenu* menu = form->findChild<QMenu*>(QStringLiteral("Options"));
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(form->action("OptionsOfflineMode")->isChecked());
    editor.offline = true;
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(form->action("OptionsOfflineMode")->isChecked());
}

}  // namespace

QM_GUI_TEST_MAIN()
