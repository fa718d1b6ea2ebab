/*
 * Builds the description of a task dialog from message-box arguments and an optional KyTDInfo
 * record, shows it, and writes the outcome back into the record. KyTaskDialogMBW logs the call and
 * picks the input or the button form. Both forms run showTaskDialog, which gets a
 * KyMessageBoxContent from KyTaskDialogContent and passes it to KyMessageBoxShow. The record is
 * both input and output, so it must outlive the call, and one-shot texts are gone from it
 * afterwards. When memory runs out while showing, a plain message box asks the question instead.
 */
#include "KyTaskDialogMBW.h"

#include <new>
#include <string>

#include "GlobalConfigClass.h"
#include "KyLauncher.h"
#include "StringArrayStore.h"

namespace {

// Both overloads turn null into an empty text, because constructing a std::u16string from a null
// pointer is undefined; optional captions and record texts can thus be passed unchecked.
std::u16string textOf(const StrStore* s)
{
    return s ? std::u16string(s->c_str(), s->getLength()) : std::u16string();
}

std::u16string textOf(const char16_t* s)
{
    return s ? std::u16string(s) : std::u16string();
}

void addButton(KyMessageBoxContent& box, int id, const char16_t* caption)
{
    box.buttons.push_back({id, caption});
}

}  // namespace

// ---- KyTDInfo ----

KyTDInfo::KyTDInfo() : mainInstruction(0, size_t{0}) {}

// Defined here because the header only forward-declares StringArrayStore, and the unique_ptr needs
// the complete type to delete it.
KyTDInfo::~KyTDInfo() = default;

void KyTDInfo::addButton_Custom(const char16_t* caption)
{
    if (!caption) return;
    // The store is created with the first caption, so a null customButtons means no custom
    // buttons. No id is stored with a caption; KyTaskDialogContent derives it from the position.
    if (!customButtons) customButtons = std::make_unique<StringArrayStore>();
    customButtons->addStringEx2(caption, 1, nullptr,
                                StringArrayStore::AddAtEnd | StringArrayStore::AddNoLimit
                                    | StringArrayStore::AddEmptySucceeds | StringArrayStore::AddAcceptEmpty);
}

void KyTDInfo::setExpandedText(const char16_t* text, unsigned int how)
{
    expandedText = std::make_unique<StrStore>(text);
    // These bits are only ever set here: a later call without 0x1 leaves an earlier
    // ClearExpandedText in force. LinksActive is on in a new record, so 0x2 matters only after a
    // caller has cleared it.
    if (how & 0x1) flags |= ClearExpandedText;
    if (how & 0x2) flags |= LinksActive;
}

void KyTDInfo::setFooter(const char16_t* text, unsigned int how, int32_t icon)
{
    footerText = std::make_unique<StrStore>(text);
    footerIcon = icon;
    if (how & 0x1) flags |= ClearFooter;
    if (how & 0x2) flags |= LinksActive;
}

void KyTDInfo::setFooterInfo(const char16_t* text, unsigned int how)
{
    setFooter(text, how, 1);
}

void KyTDInfo::setFooterWarning(const char16_t* text, unsigned int how)
{
    setFooter(text, how, 2);
}

void KyTDInfo::setFooterWarning(int code)
{
    if (code == 1) setFooter(u"Changes will be lost if not saved.", 0, 2);
}

void KyTDInfo::setVerificationText(const char16_t* text)
{
    verificationText = std::make_unique<StrStore>(text);
}

void KyTDInfo::setInputText(const char16_t* text)
{
    inputText = std::make_unique<StrStore>(text);
}

void KyTDInfo::TaskDialogDialogHyperlinkClick(void*, const char16_t* link)
{
    const std::u16string target = textOf(link);
    // A link that does not open is no error for the dialog; it leaves a trace only when a debug
    // logger exists.
    if (!KyLauncher::current().openLink(target)) {
        if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) {
            StrStore line(u"KyTDInfo: link not opened: ");
            line.append(target.c_str());
            line.removeNonprintable();
            log->DebugLog(line);
        }
    }
}

void KyTDInfo::verifyClick(void*, bool checked)
{
    if (checked)
        resultBits |= ResultVerified;
    else
        resultBits &= static_cast<uint8_t>(~ResultVerified);
}

void KyTDInfo::finalize(void*, unsigned int how)
{
    const GlobalConfigClass* config = GlobalConfigClass::getGlobal();
    // Only ever turns plainForm on. Without a global configuration the 0x40000 bit alone decides.
    if ((how & 0x40000) || (config && config->isUnderWine())) plainForm = true;
}

int KyTDInfo::getTDFooterIcon() const
{
    switch (footerIcon) {
    case 1: return 4;
    case 2: return 1;
    case 3: return 3;
    default: return 0;
    }
}

void KyTaskSetVars(QWidget* form, QWidget*& window, const KyTDInfo* info)
{
    // The flag decides, not the pointer: a record with useOwnerWindow set and a null ownerWindow
    // gives a null window rather than the form.
    window = info && info->useOwnerWindow ? info->ownerWindow : form;
}

// ---- the dialogs ----

KyMessageBoxContent KyTaskDialogContent(QWidget* owner, const char16_t* text, const char16_t* caption,
                                        unsigned int mbFlags, const char16_t* mainInstruction, KyTDInfo* info,
                                        bool input)
{
    // Building the description also changes the record (button bits, one-shot texts, result bit),
    // so build it once per showing; a second build would miss the texts already used.
    KyMessageBoxContent box;
    QWidget* window = nullptr;
    KyTaskSetVars(owner, window, info);
    box.owner = window;
    box.taskDialog = true;
    box.flags = mbFlags;
    box.caption = textOf(caption);
    box.text = textOf(text);
    box.icon = KyMessageBoxIconOf(mbFlags);
    box.topmost = (mbFlags & MB_TOPMOST) != 0;
    box.inputKind = input ? (info ? info->inputKind : 0) : KyTDInfo::InputNone;
    int defaultId = -1;
    // KyInputTaskDialogMBW can be called directly with a record still at its default kind 6; an
    // input dialog needs a field, so that becomes the plain edit, kind 0.
    if (input && box.inputKind == KyTDInfo::InputNone) box.inputKind = 0;

    if (info) {
        // Save and reload questions swap OK for their own buttons and gain Cancel unless NoCancel
        // is set. MB_OK with SaveButtons therefore shows Save, Don't Save and Cancel. The bits
        // stay set in the record after the call.
        if (!input && (info->flags & (KyTDInfo::SaveButtons | KyTDInfo::ReloadButtons))) {
            info->flags |= KyTDInfo::RemoveOK;
            if (!(info->flags & KyTDInfo::NoCancel)) info->flags |= KyTDInfo::AddCancel;
        }
        // One counter runs through the fixed and the custom buttons, so custom answers shift: with
        // SaveButtons the first custom button is 102, with ReloadButtons and ReloadAll it is 103,
        // and with neither it is 100.
        int id = 100;
        int def = info->defaultButton;
        if (!input && (info->flags & KyTDInfo::SaveButtons)) {
            addButton(box, id++, u"&Save");
            addButton(box, id++, u"Do&n't Save");
            // Only a negative defaultButton is replaced, so a caller's choice wins. 0 means the
            // first button, which is Save here.
            if (def < 0) def = 0;
        }
        if (!input && (info->flags & KyTDInfo::ReloadButtons)) {
            addButton(box, id++, u"&Reload");
            addButton(box, id++, u"Do&n't Reload");
            if (info->flags & KyTDInfo::ReloadAll) addButton(box, id++, u"Reload &All");
            // Reached with a negative value only when SaveButtons is off, and then 100 is the
            // Reload button.
            if (def < 0) def = 100;
        }
        if (info->customButtons)
            for (size_t i = 0; i < info->customButtons->getCount(); ++i)
                box.buttons.push_back({id++, textOf(info->customButtons->getStrStorePtr(static_cast<long long>(i)))});

        if (info->footerText && info->footerText->getLength() > 0) {
            box.footer = textOf(info->footerText.get());
            box.footerIcon = info->footerIcon == 1   ? KyMessageBoxIcon::Information
                             : info->footerIcon == 2 ? KyMessageBoxIcon::Warning
                             : info->footerIcon == 3 ? KyMessageBoxIcon::Error
                                                     : KyMessageBoxIcon::None;
            // The text has been copied into the box, so emptying the record's copy does not affect
            // this showing; the next one skips the footer because its length is 0.
            if (info->flags & KyTDInfo::ClearFooter) info->footerText->reset();
        }
        if (info->expandedText && info->expandedText->getLength() > 0) {
            box.expandedText = textOf(info->expandedText.get());
            box.expandCaption = info->collapseCaption ? textOf(info->collapseCaption.get()) : u"More...";
            box.collapseCaption = info->expandCaption ? textOf(info->expandCaption.get()) : u"Less...";
            if (info->flags & KyTDInfo::ClearExpandedText) info->expandedText->reset();
        }
        if (input) {
            box.inputText = textOf(info->inputText.get());
        } else {
            if (info->verificationText && info->verificationText->getLength() > 0) {
                box.verificationText = textOf(info->verificationText.get());
                box.verificationChecked = (info->flags & KyTDInfo::VerificationChecked) != 0;
                // Sets the result bit from the starting state, so that it is right even if the
                // user never touches the check box.
                info->verifyClick(nullptr, box.verificationChecked);
                // The callback keeps the bare record pointer, as the link callback below does, so
                // the record must stay alive as long as the box can call back.
                box.onVerify = [info](bool checked) { info->verifyClick(nullptr, checked); };
            }
            box.linksActive = (info->flags & KyTDInfo::LinksActive) != 0;
            if (box.linksActive)
                box.onLink = [info](const std::u16string& link) {
                    info->TaskDialogDialogHyperlinkClick(nullptr, link.c_str());
                };
            box.commandLinks = (info->flags & KyTDInfo::CommandLinks) != 0;
            box.progressMarquee = (info->flags & KyTDInfo::ProgressMarquee) != 0;
        }
        defaultId = def;
    }

    // Common buttons.
    const unsigned int type = mbFlags & MB_TYPEMASK;
    // Read after the record block on purpose: AddCancel and RemoveOK may have been set there just
    // now, and an earlier copy would miss them.
    const uint32_t recordFlags = info ? info->flags : 0;
    bool ok = false, yes = false, no = false, retry = false, cancel = false;
    switch (type) {
    case MB_OK: ok = true; break;
    case MB_OKCANCEL: ok = cancel = true; break;
    case MB_ABORTRETRYIGNORE:
    case MB_RETRYCANCEL:
    // All three types show just Retry and Cancel, so the answers here are IDRETRY and IDCANCEL,
    // whichever of them was asked for.
    case MB_CANCELTRYCONTINUE: retry = cancel = true; break;
    case MB_YESNOCANCEL: yes = no = cancel = true; break;
    case MB_YESNO: yes = no = true; break;
    default: break;
    }
    // Applied after the type's own buttons, so the record has the last word: MB_YESNO with
    // AddCancel gives Yes, No and Cancel, and Esc then answers IDCANCEL instead of IDNO.
    if (recordFlags & KyTDInfo::AddCancel) cancel = true;
    if (recordFlags & KyTDInfo::RemoveOK) ok = false;
    if (ok) addButton(box, IDOK, u"OK");
    if (yes) addButton(box, IDYES, u"&Yes");
    if (no) addButton(box, IDNO, u"&No");
    if (retry) addButton(box, IDRETRY, u"&Retry");
    if (cancel) addButton(box, IDCANCEL, u"Cancel");
    if (box.buttons.empty()) addButton(box, IDOK, u"OK");   // a dialog always has a way out

    // Esc and the close box: only where the answer is plain.
    if (cancel)
        box.escapeButton = IDCANCEL;
    else if (ok && !yes && !no && !retry)
        box.escapeButton = IDOK;
    else if (yes && no && !ok && !retry)
        box.escapeButton = IDNO;

    // A default of 0 is the first button; an id that is not shown leaves the first one too.
    box.defaultButton = box.buttons.front().id;
    // For example, MB_OKCANCEL with defaultButton IDCANCEL picks Cancel, while -1 or 0 keeps OK,
    // the first one added.
    if (defaultId > 0)
        for (const KyMessageBoxButton& b : box.buttons)
            if (b.id == defaultId) box.defaultButton = b.id;

    // Main instruction: the record's, else the argument, else the caption.
    if (info && info->mainInstruction.getLength() > 0) {
        box.mainInstruction = textOf(&info->mainInstruction);
        if (info->flags & KyTDInfo::ClearMainInstruction) info->mainInstruction.reset();
    } else if (mainInstruction && *mainInstruction) {
        box.mainInstruction = mainInstruction;
    } else {
        box.mainInstruction = box.caption;
    }
    return box;
}

namespace {

int showTaskDialog(QWidget* owner, const char16_t* text, const char16_t* caption, unsigned int flags,
                   const char16_t* mainInstruction, KyTDInfo* info, bool input)
{
    KyMessageBoxContent box = KyTaskDialogContent(owner, text, caption, flags, mainInstruction, info, input);
    int answer;
    try {
        answer = KyMessageBoxShow(box);
    } catch (const std::bad_alloc&) {
        QWidget* window = nullptr;
        // The plain form uses the window it is given and does not look at the record's owner, so
        // the owner is worked out here for both boxes.
        KyTaskSetVars(owner, window, info);
        KyMessageBox(window, u"Failed to create TAdvTaskDialog object.", u"Quillmark: Error",
                     MB_SETFOREGROUND | MB_ICONERROR);
        return KyTaskDialogMBWDisable(window, text, caption, flags, input ? nullptr : mainInstruction, info);
    }
    if (info) {
        if (input) {
            // Stores the field's text whatever button was pressed, so callers must check the
            // answer first. This replaces the StrStore object, so pointers to the earlier
            // inputText do not survive.
            info->setInputText(box.inputText.c_str());
        } else if (!box.verificationText.empty()) {
            // Brings the result bit and the VerificationChecked flag to the same final state; a
            // record used again therefore starts with the box as the user left it.
            info->verifyClick(nullptr, box.verificationChecked);
            if (box.verificationChecked)
                info->flags |= KyTDInfo::VerificationChecked;
            else
                info->flags &= ~KyTDInfo::VerificationChecked;
        }
    }
    return answer;
}

}  // namespace

int KyTaskDialogMBW(QWidget* owner, const char16_t* text, const char16_t* caption, unsigned int flags,
                    const char16_t* mainInstruction, KyTDInfo* info)
{
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) {
        StrStore line(u"KyTaskDialogMBW(): ");
        line.append(mainInstruction ? mainInstruction : u"");
        line.append(u" : ");
        line.append(text ? text : u"");
        line.removeNonprintable();
        log->DebugLog(line);
    }
    // Any kind other than 6 leads to the input form, where save, reload, check box and command
    // link settings are not applied.
    if (info && info->inputKind != KyTDInfo::InputNone)
        return KyInputTaskDialogMBW(owner, text, caption, flags, mainInstruction, info);
    return showTaskDialog(owner, text, caption, flags, mainInstruction, info, false);
}

int KyInputTaskDialogMBW(QWidget* owner, const char16_t* text, const char16_t* caption, unsigned int flags,
                         const char16_t* mainInstruction, KyTDInfo* info)
{
    return showTaskDialog(owner, text, caption, flags, mainInstruction, info, true);
}

int KyTaskDialogMBWDisable(QWidget* ownerWindow, const char16_t* text, const char16_t* caption, unsigned int flags,
                           const char16_t*, KyTDInfo* info)
{
    // With text "Delete?", footer "No undo." and footer icon 2 the box reads "Delete?", an empty
    // line, then "WARNING! No undo."; the main instruction is not shown.
    std::u16string shown = textOf(text);
    if (info && info->footerText && info->footerText->getLength() > 0) {
        shown += u"\n\n";
        if (info->footerIcon == 3)
            shown += u"ERROR! ";
        else if (info->footerIcon == 2)
            shown += u"WARNING! ";
        shown += textOf(info->footerText.get());
    }
    return KyMessageBox(ownerWindow, shown.c_str(), caption, flags);
}
