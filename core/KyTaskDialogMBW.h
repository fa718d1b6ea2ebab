// Task dialogs: every question, notice and error of both programs goes through KyTaskDialogMBW,
// a function with the arguments of a message box. An optional KyTDInfo record adds custom buttons
// (answering 100, 101, ... in the order added), a footer with an icon, expandable text, a check box,
// links, an owner window and an input field.
//
// The dialog is described once and handed to the back end of the message-box layer
// (KyMessageBox.h): the Qt task dialog in the editor (KyTaskDialogQt), standard error in qmvcmd,
// a recorder in tests.
#pragma once

#include <cstdint>
#include <memory>

#include "KyMessageBox.h"
#include "StrStore.h"

class QWidget;
class StringArrayStore;

class KyTDInfo {
public:
    // Flag bits.
    static constexpr uint32_t LinksActive = 0x1;          // links in the texts open (http, https, mailto)
    static constexpr uint32_t ProgressMarquee = 0x2;
    // Custom buttons as command links; a caption's text after its first new line is the link's note.
    static constexpr uint32_t CommandLinks = 0x4;
    static constexpr uint32_t AddCancel = 0x8;
    static constexpr uint32_t RemoveOK = 0x10;
    static constexpr uint32_t ClearMainInstruction = 0x20;   // the texts of these three are used once
    static constexpr uint32_t ClearFooter = 0x40;
    static constexpr uint32_t ClearExpandedText = 0x80;
    static constexpr uint32_t VerificationChecked = 0x100;   // in: box starts checked; out: final state
    static constexpr uint32_t SaveButtons = 0x200;        // "&Save", "Do&n't Save" first
    static constexpr uint32_t NoCancel = 0x400;           // with 0x200 or 0x800
    static constexpr uint32_t ReloadButtons = 0x800;      // "&Reload", "Do&n't Reload" first
    static constexpr uint32_t ReloadAll = 0x1000;         // with 0x800: "Reload &All" too
    // Result bit: the check box is (was) checked.
    static constexpr uint8_t ResultVerified = 0x1;
    // Input kinds.
    static constexpr uint8_t InputNone = 6;

    KyTDInfo();
    ~KyTDInfo();
    KyTDInfo(const KyTDInfo&) = delete;
    KyTDInfo& operator=(const KyTDInfo&) = delete;

    StrStore mainInstruction;                     // replaces the function's argument when not empty
    std::unique_ptr<StrStore> collapseCaption;    // shows the expanded text (null: "More...")
    std::unique_ptr<StrStore> expandCaption;      // hides it again (null: "Less...")
    std::unique_ptr<StrStore> expandedText;
    std::unique_ptr<StrStore> footerText;
    std::unique_ptr<StrStore> inputText;          // initial text of the input field; the entered text after
    std::unique_ptr<StringArrayStore> customButtons;
    uint32_t flags = LinksActive;
    int32_t defaultButton = -1;                   // a button id; 0 the first button; negative: the dialog's own
    int32_t footerIcon = 0;                       // 0 none, 1 information, 2 warning, 3 error
    uint8_t resultBits = 0;
    uint8_t inputKind = InputNone;                // 0 edit, 1 memo, 2 combo with edit, 3 combo list,
                                                  // 4 date, 5 custom, 7 time, 8 password
    std::unique_ptr<StrStore> verificationText;   // caption of the check box, shown when not empty
    QWidget* ownerWindow = nullptr;
    bool useOwnerWindow = false;
    bool plainForm = false;                       // set by finalize

    // Ignores null; custom buttons answer 100, 101, ... after the fixed ones of 0x200 and 0x800.
    void addButton_Custom(const char16_t* caption);
    // Flags of setExpandedText and setFooterInfo.
    static constexpr unsigned int TextUsedOnce = 0x1;
    static constexpr unsigned int TextLinksActive = 0x2;
    void setExpandedText(const char16_t* text, unsigned int flags);
    void setFooterInfo(const char16_t* text, unsigned int flags);
    void setFooterWarning(const char16_t* text, unsigned int flags);
    // 1: "Changes will be lost if not saved." as a warning; other codes do nothing.
    void setFooterWarning(int code);
    void setVerificationText(const char16_t* text);
    void setInputText(const char16_t* text);

    // A link of the dialog was clicked: opened with the desktop when it is http, https or mailto.
    void TaskDialogDialogHyperlinkClick(void* sender, const char16_t* link);
    // The check box changed.
    void verifyClick(void* sender, bool checked);
    void finalize(void* dialog, unsigned int flags);
    // The dialog's icon value of the footer icon: 1, 2, 3 give 4, 1, 3; others 0.
    int getTDFooterIcon() const;

private:
    void setFooter(const char16_t* text, unsigned int flags, int32_t icon);
};

// window := the record's owner window when it carries one, else the form.
void KyTaskSetVars(QWidget* form, QWidget*& window, const KyTDInfo* info);

// Shows the task dialog and returns the pressed button: IDOK, IDCANCEL, IDRETRY, IDYES, IDNO, or
// 100, 101, ... for custom buttons. A record whose input kind is not 6 makes it an input dialog.
int KyTaskDialogMBW(QWidget* owner, const char16_t* text, const char16_t* caption, unsigned int flags,
                    const char16_t* mainInstruction = nullptr, KyTDInfo* info = nullptr);
// The input-dialog form; the entered text goes into the record's input text.
int KyInputTaskDialogMBW(QWidget* owner, const char16_t* text, const char16_t* caption, unsigned int flags,
                         const char16_t* mainInstruction = nullptr, KyTDInfo* info = nullptr);
// The plain form: a message box with the text and, after an empty line, the footer ("ERROR! " or
// "WARNING! " first for those footer kinds). Returns the message box's answer.
int KyTaskDialogMBWDisable(QWidget* ownerWindow, const char16_t* text, const char16_t* caption, unsigned int flags,
                           const char16_t* mainInstruction = nullptr, KyTDInfo* info = nullptr);

// The description KyTaskDialogMBW hands to the back end (applies the record's one-shot bits and
// the bits of 0x200 and 0x800 to the record, as showing does). For the input form when input.
KyMessageBoxContent KyTaskDialogContent(QWidget* owner, const char16_t* text, const char16_t* caption,
                                        unsigned int flags, const char16_t* mainInstruction, KyTDInfo* info,
                                        bool input);
