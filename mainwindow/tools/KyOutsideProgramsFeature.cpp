// The outside programs and the drop window's commands.
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"
#include "toolsclass.h"
#include "KyEditDocument.h"
#include "KyFileFeature.h"
#include "KyFileName.h"
#include "KyFormCommands.h"
#include "KyFormMessages.h"
#include "KyOptionsSettings.h"
#include "KyLauncher.h"
#include "KyProcess.h"
#include "KyQtText.h"
#include "KyRegistryExW.h"
#include "KyTaskDialogMBW.h"
#include "KyValidateFeature.h"
#include "KyValidationRuns.h"
#include "QXEBinding.h"
#include "WindowControl.h"

#include "KyDialogLaunchers.h"
#include "KyDropProcessing.h"
#include "KyExternalViewer.h"
#include "KyOutsideProgramsFeature.h"
#include "TDragDropForms.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QThread>

#include <algorithm>

namespace {

constexpr const char16_t* OptionsKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\Options";
// The Drag and Drop Options item: the dialog's owner is the drop window.
constexpr int ToolDialogCancelled = 2;

void toggleConfigBit(uint32_t bit)
{
    // Exclusive or flips just this bit and leaves the other options in flags40 alone. Without a
    // configuration record nothing changes.
    if (prgconfigclass* config = KyOptionsSettings::configRecord()) config->flags40 ^= bit;
}

}  // namespace

KyOutsideProgramsFeature::KyOutsideProgramsFeature(KyFormContext context) : context(context) {}

KyOutsideProgramsFeature::~KyOutsideProgramsFeature() = default;

void KyOutsideProgramsFeature::registerCommands(KyFormCommands& commands)
{
    // The handlers capture this, so the feature must outlive the commands registered here. The
    // names are the keys by which the form's actions find their handlers.
    commands.handle(u"ViewExternalBtnClick", [this](QAction*) { ViewExternalBtnClick(); });
    commands.handle(u"EditWithUltraEditClick", [this](QAction*) { EditWithUltraEditClick(); });
    commands.handlePopup(u"DragAndDropMenuPopup", [this](QMenu*) { DragAndDropMenuPopup(); });
    commands.handle(u"DragDropViewDragDropWindowClick", [this](QAction*) { DragDropViewDragDropWindowClick(); });
    commands.handle(u"DragDropUseToolClick", [this](QAction*) { DragDropUseToolClick(); });
    commands.handle(u"DragDropUseValidatorClick", [this](QAction*) { DragDropUseValidatorClick(); });
    commands.handle(u"DragDropOptionsClick", [this](QAction*) {
        // The dialog item has its guard here because ShowDragDropToolForm itself tests neither
        // shutdown nor startup; the drop window calls it as well.
        if (!context.frame.shuttingDown() && context.frame.isStartupComplete())
            ShowDragDropToolForm(&context.frame.mainWindow());
    });
}

void KyOutsideProgramsFeature::check(const char16_t* name, bool on) const
{
    // An action that isn't found is skipped, so a menu without this item does no harm.
    if (QAction* action = context.parts.actions.find(name)) action->setChecked(on);
}

// ---- the external viewer ----

void KyOutsideProgramsFeature::ViewExternalBtnClick()
{
    prgconfigclass* config = KyOptionsSettings::configRecord();
    // All three conditions are needed: the frame must be past its startup, not closing, and the
    // option record must exist, since the flow reads it and may write to it.
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete() || !config) return;
    fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr();
    if (!document) return;
    StrStore name;
    // The path is asked for anew at each call instead of being kept, because a save in the middle
    // of the flow can give the document a new name. The buffer name and this lambda are captured
    // by reference, which holds because view runs to its end before this method returns.
    auto path = [document, &name] {
        return std::u16string(
            document->getFilename(name, fileinfoclass::NamePath | fileinfoclass::NameNoUntitled).c_str());
    };
    KyViewerSteps steps;
    // Builds the snapshot the flow decides on. It is called once before and again after a save, so
    // it must read live state and cache nothing.
    steps.document = [document, &path] {
        KyViewerDocument state;
        const std::u16string file = path();
        // Both are required: the document's own flag and a path that isn't empty.
        state.localFile = document->localFile && !file.empty();
        // A document without an edit buffer has nothing unsaved and counts as unmodified.
        state.modified = document->editDoc && document->editDoc->isModified();
        StrStore ext;
        KyStuff::getFilenameExtension2(ext, StrStore(file.c_str()), 0);
        state.hasExtension = ext.length > 0;
        return state;
    };
    steps.save = [this] {
        // Without the file feature no save happens; the flow notices by reading the state again.
        if (context.features.file) context.features.file->FileSaveClick(nullptr);
    };
    steps.askSave = [this, document](bool& ticked) {
        StrStore shown;
        document->getFilename2(shown, fileinfoclass::NameFilePart);
        const std::u16string text =
            std::u16string(shown.c_str()) + u" must be saved before viewing.\n\nDo you want to save this document now?";
        // The record works both ways: its flags choose the links and buttons before the call, and
        // afterwards they tell whether the box was ticked.
        KyTDInfo info;
        info.flags = KyTDInfo::LinksActive | KyTDInfo::SaveButtons | KyTDInfo::NoCancel;
        info.setVerificationText(u"Enable automatic saving and don't ask again");
        const int answer = KyTaskDialogMBW(&context.frame.mainWindow(), text.c_str(), u"Quillmark: Save Document Now?",
                                           MB_SETFOREGROUND | MB_ICONQUESTION, u"Save document now?", &info);
        // Read after the dialog has closed, and handed back for either answer, so that a tick
        // together with a refusal is kept too.
        ticked = (info.flags & KyTDInfo::VerificationChecked) != 0;
        return answer == 100;
    };
    // Takes the path at the moment of opening, so a document just saved under another name opens
    // from its new place.
    steps.open = [&path] { KyLauncher::current().openWithDesktop(path()); };
    steps.extensionMessage = [this] {
        context.frame.displayMessage(
            u"This file must have a file extension before the desktop knows how to view it with an external viewer.",
            u"Quillmark: File Extension Required", KyMessageFlags::Information, u"A file extension is required.",
            nullptr);
    };
    // The option is one bit of flags40, and a bool reference can't bind to a bit, so the flow
    // works on a local copy.
    bool autoSave = (config->flags40 & prgconfigclass::Flags40SaveBeforeViewing) != 0;
    KyExternalViewer::view(autoSave, steps);
    // Only ever sets the bit. The flow can turn the option on but not off, so a false value needs
    // no writing back.
    if (autoSave) config->flags40 |= prgconfigclass::Flags40SaveBeforeViewing;
}

// ---- the outside editor ----

std::u16string KyOutsideProgramsFeature::getUltraEditPath()
{
    KyRegistryExW registry;
    StrStore value;
    // When the key can't be opened, value stays empty and is treated like a setting that was never
    // made.
    if (registry.OpenKeyReadOnly(OptionsKey)) {
        registry.ReadString(u"UltraEditPath", value, 0);
        registry.CloseKey();
    }
    const std::u16string setting(value.c_str());
    if (setting.empty()) return {};
    // A bare name is looked up on PATH.
    return KyProcess::findProgram(setting);
}

void KyOutsideProgramsFeature::EditWithUltraEditClick()
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    // Looked up at each click, so a changed setting takes effect without a restart. The program is
    // checked before the document is touched, and nobody is asked to save for an editor that can't
    // be started.
    const std::u16string program = getUltraEditPath();
    if (program.empty()) {
        context.frame.displayMessage(
            u"This feature requires UltraEdit or UEStudio. Neither were found on this system.\n\nUltraEdit is a text, "
            u"HEX, HTML, and programmer's editor with integrated support for Quillmark. UEStudio includes all the "
            u"features of UltraEdit plus more.",
            u"Quillmark: UltraEdit/UEStudio Not Found", KyMessageFlags::Information, u"A required program was not found.",
            nullptr);
        return;
    }
    fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr();
    if (!document) return;
    // The outside editor reads the file from disk, so unsaved changes have to be written first.
    if (context.features.file) context.features.file->SaveBeforeQuery(nullptr, document, u" before editing in UltraEdit");
    StrStore name;
    // Fetched after the save question, because saving can give the document its first name or a
    // different one.
    const std::u16string file(document->getFilename(name, fileinfoclass::NamePath | fileinfoclass::NameNoUntitled).c_str());
    // Whatever the outcome of the save was, the result is tested here: no path, no local file or
    // changes still unsaved end the command silently, and the outside editor doesn't start on old
    // content.
    if (file.empty() || !document->localFile || (document->editDoc && document->editDoc->isModified())) return;
    long pid = 0;
    // The file name is an argument of its own, so spaces in it need no quoting. The first element
    // repeats the program, as an argument vector expects. On success the method ends here; what
    // follows is the failure message.
    if (KyProcess::spawnDetached(program, {program, file}, &pid)) return;
    const std::u16string text = u"An error occurred opening this document with \"" + program + u"\".";
    context.frame.displayMessage(text.c_str(), u"Quillmark: Could Not Open With UltraEdit/UEStudio",
                                 KyMessageFlags::Error, u"Can't open document.", nullptr);
}

// ---- the Drag and Drop menu and the drop window ----

void KyOutsideProgramsFeature::DragAndDropMenuPopup()
{
    const prgconfigclass* config = KyOptionsSettings::configRecord();
    const interfaceclass* ui = KyOptionsSettings::interfaceRecord();
    // The checks are set from the stored bits each time the menu opens. A missing record shows as
    // unchecked.
    check(u"DragDropUseValidator", config && (config->flags40 & prgconfigclass::Flags40ValidateDroppedFiles));
    check(u"DragDropUseTool", config && (config->flags40 & prgconfigclass::Flags40ToolOnDroppedFiles));
    check(u"DragDropViewDragDropWindow", ui && (ui->flags40 & interfaceclass::Flags40DropWindow));
}

void KyOutsideProgramsFeature::DragDropViewDragDropWindowClick()
{
    interfaceclass* ui = KyOptionsSettings::interfaceRecord();
    if (context.frame.shuttingDown() || !ui) return;
    // The bit is the stored truth and the window follows it: change the bit first, then let
    // UpdateDragView show or hide.
    ui->flags40 ^= interfaceclass::Flags40DropWindow;
    UpdateDragView();
}

void KyOutsideProgramsFeature::HideDragDropWindowClick()
{
    interfaceclass* ui = KyOptionsSettings::interfaceRecord();
    if (context.frame.shuttingDown() || !ui) return;
    // Clears the bit rather than flipping it, so hiding twice leaves the window hidden.
    ui->flags40 &= ~interfaceclass::Flags40DropWindow;
    UpdateDragView();
}

void KyOutsideProgramsFeature::DragDropUseToolClick()
{
    if (context.frame.shuttingDown()) return;
    toggleConfigBit(prgconfigclass::Flags40ToolOnDroppedFiles);
    // The drop window's own menu also ends up here, so the main menu's check marks are brought in
    // line with the new bit at once.
    DragAndDropMenuPopup();
}

void KyOutsideProgramsFeature::DragDropUseValidatorClick()
{
    if (context.frame.shuttingDown()) return;
    toggleConfigBit(prgconfigclass::Flags40ValidateDroppedFiles);
    // Refreshes the marks for the same reason as in DragDropUseToolClick.
    DragAndDropMenuPopup();
}

int KyOutsideProgramsFeature::ShowDragDropToolForm(QWidget* owner)
{
    toolsclass* tools = KyOptionsSettings::toolSettings();
    // Without tool settings there is nothing to edit. The -1 differs from both dialog answers, so
    // dropFiles does not take it for a cancel.
    if (!tools) return -1;
    // The dialog works on the tool settings record itself, which must therefore stay alive while
    // it runs.
    TDragDropToolForm dialog(owner, *tools);
    return runDialog ? runDialog(dialog) : dialog.exec();
}

QPoint KyOutsideProgramsFeature::dropWindowPlace(const QPoint& stored) const
{
    QMainWindow& window = context.frame.mainWindow();
    // Uses the size including the window's frame, so DragDropForm must exist before this is
    // called; UpdateDragView creates it first.
    const QRect wanted(stored, DragDropForm->frameGeometry().size());
    // A main window that isn't visible has no menus to cover.
    if (!window.isVisible()) return stored;
    // The band of the main window's title, menu bar and toolbars, down to its working area.
    const QRect frame = window.frameGeometry();
    const QWidget* below = window.centralWidget();
    // The working area's top edge in screen coordinates ends the band. Without a central widget
    // the top of the window's client area is used, and the band is then the title bar alone.
    const int bandBottom = below ? below->mapToGlobal(QPoint(0, 0)).y() : window.mapToGlobal(QPoint(0, 0)).y();
    // For a main window at (100, 100), 800 wide, whose working area starts at y = 180, the band
    // runs from x = 100 to 899 and from y = 100 to 180. A drop window stored at (150, 170) touches
    // it; one stored at (150, 200) does not.
    const QRect band(frame.topLeft(), QPoint(frame.right(), bandBottom));
    if (!wanted.intersects(band)) return stored;
    // Over the menus it would hide them: the screen's lower right corner instead.
    const QScreen* screen = window.screen();
    if (!screen) return stored;
    // The available geometry leaves out space reserved by the desktop, such as a taskbar.
    const QRect area = screen->availableGeometry();
    const int margin = DropWindowMargin;
    // With an area of 1920 by 1040 at the origin, right is 1919 and bottom 1039, so a drop window
    // of 120 by 80 goes to (1779, 939). The maximum keeps the top left corner on the screen when
    // the window is larger than the area.
    return QPoint(std::max(area.left(), area.right() - wanted.width() - margin),
                  std::max(area.top(), area.bottom() - wanted.height() - margin));
}

void KyOutsideProgramsFeature::UpdateDragView()
{
    interfaceclass* ui = KyOptionsSettings::interfaceRecord();
    if (!ui) return;
    const bool shown = (ui->flags40 & interfaceclass::Flags40DropWindow) != 0;
    if (!DragDropForm) {
        // A window that was never made has nothing to hide and no place to store.
        if (!shown) return;
        // The main window is the parent, so Qt deletes the form with it. The callbacks capture
        // this and must not be called after the feature is gone.
        DragDropForm = new TDragDropForm(&context.frame.mainWindow());
        DragDropForm->onDrop = [this](const std::vector<std::u16string>& files) { dropFiles(files); };
        DragDropForm->onMenuItem = [this](const char16_t* item) { menuItem(item); };
        DragDropForm->onMenuPopup = [this](QMenu* menu) {
            const prgconfigclass* config = KyOptionsSettings::configRecord();
            const toolsclass* tools = KyOptionsSettings::toolSettings();
            // The popup's items are recognised by object name, and their state is read from the
            // records at each opening. Validating the last document again is possible only once a
            // last file is recorded.
            for (QAction* action : menu->actions()) {
                const QString name = action->objectName();
                if (name == QLatin1String("DragDropUseValidatorPopup"))
                    action->setChecked(config && (config->flags40 & prgconfigclass::Flags40ValidateDroppedFiles));
                else if (name == QLatin1String("DragDropUseToolPopup"))
                    action->setChecked(config && (config->flags40 & prgconfigclass::Flags40ToolOnDroppedFiles));
                else if (name == QLatin1String("RevalidateLastDocumentPopup"))
                    action->setEnabled(tools && tools->lastValidateToolFile.length > 0);
            }
        };
    }
    if (shown) {
        // A window placed off the screen's top or left comes back to its edge.
        if (ui->dragDropWindowTop < 0) ui->dragDropWindowTop = 0;
        if (ui->dragDropWindowLeft < 0) ui->dragDropWindowLeft = 0;
        // The stored place is not overwritten when the window is moved off the menus; the corner
        // gets stored only if the window is hidden while it is there.
        DragDropForm->move(dropWindowPlace(QPoint(ui->dragDropWindowLeft, ui->dragDropWindowTop)));
        // Shown without taking the focus from the window that has it.
        DragDropForm->setAttribute(Qt::WA_ShowWithoutActivating, true);
        DragDropForm->show();
    } else {
        // The place is taken at hiding, so a window the user has dragged comes back where it was.
        // For a top-level window x and y include the frame, as move expects, so the place doesn't
        // drift from one showing to the next.
        ui->dragDropWindowTop = DragDropForm->y();
        ui->dragDropWindowLeft = DragDropForm->x();
        DragDropForm->hide();
    }
}

void KyOutsideProgramsFeature::menuItem(const char16_t* item)
{
    // Copied into a string so that the comparisons below compare text and not pointers. A name
    // that matches none of them is ignored, as are the validation items when that feature is
    // absent.
    const std::u16string name(item);
    if (name == u"HideDragDropWindowPopup") HideDragDropWindowClick();
    else if (name == u"DragDropUseToolPopup") DragDropUseToolClick();
    else if (name == u"DragDropUseValidatorPopup") DragDropUseValidatorClick();
    else if (name == u"DragDropOptionsPopup") ShowDragDropToolForm(DragDropForm);
    else if (name == u"DragDropValidatorEngineOptions")
        KyDialogLaunchers::ShowValidatorOptions(DragDropForm, QXEOptionsFromEditorWindow);
    else if (name == u"DragDropHTMLConfigurationEditor")
        KyDialogLaunchers::ShowHTMLConfigurationEditor(DragDropForm, QXEOptionsFromEditorWindow);
    else if (name == u"RevalidateLastDocumentPopup" && context.features.validate)
        context.features.validate->RevalidateLastDocument1Click(nullptr);
    else if (name == u"DragDropBatchWizard" && context.features.validate)
        context.features.validate->ToolsBatchWizardClick(nullptr);
}

void KyOutsideProgramsFeature::dropFiles(const std::vector<std::u16string>& files)
{
    const prgconfigclass* config = KyOptionsSettings::configRecord();
    toolsclass* tools = KyOptionsSettings::toolSettings();
    if (context.frame.shuttingDown() || !config || !tools) return;
    // Translates the stored option bits into the bits of KyDropProcessing. With neither set, use
    // is 0 and processDroppedFiles asks for a choice.
    const unsigned int use =
        ((config->flags40 & prgconfigclass::Flags40ValidateDroppedFiles) ? KyDropProcessing::UseValidator : 0)
        | ((config->flags40 & prgconfigclass::Flags40ToolOnDroppedFiles) ? KyDropProcessing::UseTool : 0);
    // The tool dialog is shown once before the whole batch, not once per file. Cancel drops
    // everything, including a validation that was also chosen.
    if ((use & KyDropProcessing::UseTool) && (tools->flags40 & toolsclass::Flags40ShowOnDrop)
        && ShowDragDropToolForm(DragDropForm) == ToolDialogCancelled)
        return;
    QWidget* owner = DragDropForm;
    KyDropSteps steps;
    steps.runTool = [owner, tools](const std::u16string& file) {
        // The run receives no file name as an argument, only the mode for an outside file, so the
        // file has to be set just before each run.
        KyOptionsSettings::setOutsideFile(file);
        // The default tool is read at the time of the run, after the dialog above may have changed
        // it.
        return runTool(owner, tools->defaultDragAndDropTool, ToolOutsideFile);
    };
    steps.validate = [](const std::u16string& file) {
        KyOptionsSettings::setOutsideFile(file);
        return runValidation(nullptr, 0, KyValidate::OutsideFile);
    };
    steps.progress = [this](const std::u16string& text) { context.frame.setStatusBarText(text.c_str(), 0); };
    steps.pauseBetweenValidations = [] {
        const int64_t configuration = KyOptionsSettings::editorConfiguration();
        // The order matters: the engine is asked only with a valid configuration and a bound
        // library. Otherwise the answer is false and there is no pause.
        return configuration >= 0 && QXEIsBound()
               && QXEGetFlag(configuration, QXEConfigWordDropFiles, QXEConfigDropNoPause) == 0;
    };
    steps.sleep = [](unsigned int milliseconds) { QThread::msleep(milliseconds); };
    // Comes after all the steps are filled in, so that a test can replace a single one and keep
    // the rest.
    if (adjustDropSteps) adjustDropSteps(steps);
    {
        // The inner block ends the life of busy before the file check below, which may need the
        // user.
        WindowControl busy(1, DragDropForm);
        KyDropProcessing::processDroppedFiles(owner, files, use, steps);
    }
    // A tool may have rewritten a file that is open in the editor, so the check for changed files
    // waits until the whole batch is done.
    if (context.features.file) context.features.file->checkForFileTimeChange(0, nullptr);
}
