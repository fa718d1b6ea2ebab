// Date, time and colour insertion; enclose and character-reference conversions.
#include "KyMessageBox.h"
#include "KyTaskDialogMBW.h"
#include "KyToolsProgram.h"
#include "StrStore.h"

#include "KyClockService.h"
#include "KyEditDocument.h"
#include "KyEditFeature.h"
#include "KyEditLineCommands.h"
#include "KyEditSelection.h"
#include "KyEditTargets.h"
#include "KyEditView.h"
#include "KyFormCommands.h"
#include "KyFormMessages.h"
#include "KyInsertConvertFeature.h"
#include "KyInsertHTMLText.h"
#include "KyMainWindowStatus.h"
#include "KyServices.h"
#include "KyStatusBar.h"
#include "KySuspendGuard.h"
#include "KyTagsFeature.h"
#include "KyWindowTips.h"
#include "QXEBinding.h"
#include "interfaceclass.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include <utility>

namespace {

// One row per menu item: the item's name and the form it inserts.
struct DateTimeItem {
    const char16_t* item;
    KyDateTimeForm form;
};

// Serves both registration and captions. registerCommands adds "Click" to the name, so
// "TagsDateTimeDate" handles "TagsDateTimeDateClick", while the submenu looks up the action by the
// bare name. A row whose name matches no action still registers its command but gets no caption.
const DateTimeItem DateTimeItems[] = {
    {u"TagsDateTimeDate", KyDateTimeForm::Date},
    {u"TagsDateTimeTime", KyDateTimeForm::Time},
    {u"TagsDateTimeDateTime", KyDateTimeForm::DateTime},
    {u"TagsDateTimeTimeDate", KyDateTimeForm::TimeDate},
    {u"TagsDateTimeDate2", KyDateTimeForm::ShortUSDate},
    {u"TagsDateTimeDate3", KyDateTimeForm::FullDate},
    {u"TagsDateTimeDateTime2", KyDateTimeForm::ShortUSDateTime},
    {u"TagsDateTimeDateTime3", KyDateTimeForm::FullDateTime},
};

constexpr const char16_t* DateTimeFormatsTip =
    u"Some of the time and date formats can be changed by changing the default time and date format strings for "
    u"the template tool. The appropriate options page will open after this tip is closed. See the help for more "
    u"information about how to change these format picture strings.\n\nSome time and date formats are fixed and "
    u"cannot be changed, like the formats below the \"Customize\" option.";

constexpr const char16_t* ElementQuestion =
    u"Please enter the element name. Each selected line will be enclosed with this element's start and end "
    u"tags.\n\nDo not enter the '<' and '>' characters. For example, for the \"span\" element, enter only \"span\" "
    u"without the quotes.\n";

// Keeps a missing text apart from an empty one: no configuration or a null from the engine gives
// nullopt, while an empty string stays a value. The text is copied, so the result does not depend
// on the engine's buffer.
std::optional<std::u16string> engineText(int64_t configuration, int32_t id)
{
    if (configuration < 0) return std::nullopt;
    const char16_t* text = QXEGetStringW(configuration, id);
    if (!text) return std::nullopt;
    return std::u16string(text);
}

// The window that owns the engine's dialogs, or 0 when the main window's status is not available.
QXEOwner ownerHandle()
{
    const KyMainWindowStatus* status = KyGetMainWindowStatus();
    return status ? status->applicationWindow() : 0;
}

}  // namespace

void KyInsertConvertFeature::registerCommands(KyFormCommands& commands)
{
    // The form is copied into the lambda, because the loop's entry is only a reference. The one
    // handler insertDateTime thus serves all rows.
    for (const DateTimeItem& entry : DateTimeItems)
        commands.handle(std::u16string(entry.item) + u"Click",
                        [this, form = entry.form](QAction* sender) { insertDateTime(sender, form); });
    commands.handlePopup(u"TagsInsertTimeDateSubmenuPopup", [this](QMenu*) { TagsInsertTimeDateSubmenuPopup(); });
    commands.handle(u"TagsDateTimeSetFormatClick", [this](QAction*) { TagsDateTimeSetFormatClick(); });
    commands.handle(u"TagsColorClick", [this](QAction* sender) { TagsColorClick(sender); });
    commands.handle(u"EditorPopupEncloseInLIClick", [this](QAction* sender) { enclose(sender, u"li"); });
    commands.handle(u"EditorPopupEncloseInPClick", [this](QAction* sender) { enclose(sender, u"p"); });
    commands.handle(u"EditorPopupEncloseInCustomElementClick",
                    [this](QAction* sender) { EditorPopupEncloseInCustomElementClick(sender); });
    commands.handle(u"EditorPopupEndInBRClick", [this](QAction*) { EditorPopupEndInBRClick(); });
    commands.handle(u"EditorPopupConvertToEntitiesClick",
                    [this](QAction* sender) { convertSelection(sender, KyConvertToEntities); });
    commands.handle(u"ConvertToReferencesClick", [this](QAction* sender) { ConvertToReferencesClick(sender); });
    commands.handle(u"EditorPopupChangeReferencesToCharsClick",
                    [this](QAction* sender) { convertSelection(sender, KyConvertReferencesToChars); });
}

// ---- insertion ----

void KyInsertConvertFeature::insertText(const std::u16string& text, unsigned int flags)
{
    // An empty end text: the text replaces a selection and the caret follows it.
    KyInsertHTMLTextEx(context, text.c_str(), nullptr, nullptr, (flags & InsertKeepCase) ? InsertAsIs : 0u);
}

// The tags feature keeps the command that can be repeated. Without that feature nothing is
// recorded, and the insertion itself is unaffected.
void KyInsertConvertFeature::recordRepeatLast(QAction* sender)
{
    if (context.features.tags) context.features.tags->recordRepeatLast(sender);
}

// Reads the format pictures and the clock anew on each call, so a format changed on the options
// page applies to the next insertion or caption without a restart.
std::u16string KyInsertConvertFeature::dateTimeText(KyDateTimeForm form)
{
    const int64_t configuration = KyToolsProgram::engineConfiguration();
    KyDateTimePictures pictures;
    pictures.date = engineText(configuration, QXEConfigTextDateFormat);
    pictures.time = engineText(configuration, QXEConfigTextTimeFormat);
    return KyDateTimeText(form, KyClockService::current().localTime(), pictures);
}

void KyInsertConvertFeature::insertDateTime(QAction* sender, KyDateTimeForm form)
{
    if (!ready()) return;
    // With InsertKeepCase, insertText passes InsertAsIs on to the insertion, unlike the colour
    // command, which passes 0.
    insertText(dateTimeText(form), InsertKeepCase);
    recordRepeatLast(sender);
}

// The captions are samples made when the submenu opens. insertDateTime computes its text again on
// the click, so the inserted time can be later than the one the caption showed.
void KyInsertConvertFeature::TagsInsertTimeDateSubmenuPopup()
{
    if (context.frame.shuttingDown()) return;
    for (const DateTimeItem& entry : DateTimeItems)
        if (QAction* item = context.parts.actions.find(entry.item))
            item->setText(QString::fromStdU16String(KyDateTimeCaption(entry.form, dateTimeText(entry.form))));
}

void KyInsertConvertFeature::TagsDateTimeSetFormatClick()
{
    // The order matters: the tip first, then a new check for shutdown, since the window may have
    // begun to close while the modal tip was open. Only then is the configuration fetched for the
    // options page.
    if (!ready()) return;
    // The tip says that the page opens after it: it is answered first.
    if (KyWindowTips* tips = KyGetWindowTips())
        tips->showTipModal(DateTimeFormatsTip, interfaceclass::TipFlagsDateTimeFormats);
    if (context.frame.shuttingDown()) return;
    const int64_t configuration = KyToolsProgram::engineConfiguration();
    if (configuration < 0) return;
    // Taken after the last early return and held until the method ends, so the window's suspended
    // work stays paused for the whole of the options call and resumes on its own afterwards.
    KySuspendGuard suspended(context.parts.suspendCounters);
    QXEOpenValidatorOptions(ownerHandle(), configuration, QXEOptionsDateTimePage);
}

void KyInsertConvertFeature::TagsColorClick(QAction* sender)
{
    if (!ready()) return;
    // The editor is taken before the dialog: when it closes, the focus belongs to nobody until the
    // window manager gives it back.
    KyEditView* view = context.frame.commandEditor();
    if (!view) return;
    // The dialog works on a copy that starts from the last colour. If it is cancelled, lastColor
    // keeps its value and nothing is inserted or recorded.
    int32_t color = lastColor;
    if (!KyDialogs::current().chooseColor(&context.frame.mainWindow(), color)) return;
    lastColor = color;
    // The editor is passed explicitly, so the insertion does not have to find its target by the
    // focus after the dialog.
    KyInsertHTMLTextEx(context, view, KyColorText(color).c_str(), nullptr, nullptr, 0);
    recordRepeatLast(sender);
}

// ---- enclose ----

void KyInsertConvertFeature::enclose(QAction* sender, const char16_t* element)
{
    if (!ready()) return;
    // Recorded with the sender, so that the repeat command can run the same menu item again.
    recordRepeatLast(sender);
    context.features.edit->lines.invokeEditorLinesCommand(context.parts.activeEdit, element, KyLinesEnclose);
}

void KyInsertConvertFeature::EditorPopupEndInBRClick()
{
    if (!ready()) return;
    // Uses the same line command as enclosing, but in the mode that ends each line with the tag.
    // This command is not recorded for repeating.
    context.features.edit->lines.invokeEditorLinesCommand(context.parts.activeEdit, u"br", KyLinesEndWithTag);
}

void KyInsertConvertFeature::EditorPopupEncloseInCustomElementClick(QAction* sender)
{
    if (!ready()) return;
    // A copy, so that a cancelled dialog leaves the remembered element as it was.
    std::u16string element = lastEncloseElement;
    // Shift (Shift+F4 repeats the command) uses the element remembered without asking.
    if (!KyKeyState::current().isShiftDown() || element.empty()) {
        // Reached without Shift, and also with Shift while nothing is remembered yet, as on the
        // first use. The field starts with the last element, so pressing OK repeats it.
        KyTDInfo info;
        info.inputKind = 0;
        info.setInputText(element.c_str());
        info.setFooterInfo(u"Attributes are allowed; example: span class=\"myclass\"", 0);
        const int answer = KyTaskDialogMBW(&context.frame.mainWindow(), ElementQuestion,
                                           u"Quillmark: Specify Element Name",
                                           MB_OKCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND,
                                           u"What element do you want to enclose each line in?", &info);
        if (answer != IDOK) {
            context.frame.setStatusBarText(u"Canceled.", KyStatusBar::Green);
            return;
        }
        // The length is passed along with the characters, and a missing input text counts as an
        // empty entry.
        element = info.inputText ? std::u16string(info.inputText->c_str(), info.inputText->getLength()) : std::u16string();
    }
    // Recorded only after the dialog was confirmed or skipped with Shift; a cancelled question
    // does not replace the command to repeat.
    recordRepeatLast(sender);
    context.features.edit->lines.invokeEditorLinesCommand(context.parts.activeEdit, element.c_str(), KyLinesEnclose);
    // An empty entry does not erase the element remembered for Shift. What was typed is kept
    // whole: after span class="myclass", the attributes are there again next time.
    if (!element.empty()) lastEncloseElement = element;
}

// ---- conversions ----

void KyInsertConvertFeature::convertSelection(QAction* sender, KyLineToolResult (*conversion)(StrStore&))
{
    // Shared by the conversion commands, which differ only in the function passed in. Without a
    // view, a document or a selection it returns before anything is recorded or shown.
    if (!ready()) return;
    KyEditView* view = context.parts.activeEdit;
    if (!view || !view->editDocument()) return;
    const std::u16string selected = view->selectedText16();
    if (selected.empty()) return;
    // Recorded before the conversion runs, so the command can be repeated even when this selection
    // needed no change or the document was read-only.
    recordRepeatLast(sender);
    StrStore text;
    // The length goes along here and again at the replacement, so the text is not measured by its
    // terminating null.
    text.setStringAndStringLength(selected.c_str(), static_cast<long long>(selected.size()));
    // The conversion rewrites the text in place. Its result says whether the selection is to be
    // replaced and which message to show.
    const KyLineToolResult result = conversion(text);
    if (result.replace) {
        // A read-only document is refused before anything is counted as changed.
        if (!KyIsEditable(view)) {
            context.frame.setStatusBarText(ReadOnlyRefusal, KyStatusBar::Red | KyStatusBar::Beep);
            return;
        }
        KyReplaceSelectedText(view, std::u16string(text.c_str(), text.getLength()));
    }
    // Also reached when there was nothing to replace: the document stays untouched and only the
    // conversion's message appears.
    context.frame.setStatusBarText(result.status.c_str(), KyStatusBar::Green);
}

void KyInsertConvertFeature::ConvertToReferencesClick(QAction* sender)
{
    // Two menu items share this handler, and the action's object name tells them apart. Any other
    // sender, or none, converts with the second argument false.
    const bool onlyNonASCII = sender && sender->objectName() == QStringLiteral("ConvertNonASCIIToReferences");
    // convertSelection takes a plain function pointer, and only a lambda without captures converts
    // to one. The choice therefore cannot be captured, and each case has a lambda with its value
    // written in.
    convertSelection(sender, onlyNonASCII ? [](StrStore& text) { return KyConvertToReferences(text, true); }
                                          : [](StrStore& text) { return KyConvertToReferences(text, false); });
}
