// The list editor: a one-line list ("a;b;c", or POST data "name=value&...") edited one entry per
// line. Callers keep one dialog per owner in a pointer and reuse it; its mode and separator
// survive between calls.
#pragma once

#include <QDialog>

#include <functional>

#include "StrStore.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TKyListEditorForm : public QDialog {
public:
    // Modes: a separated list, POST data; FixedModes and above are set once and kept by
    // setMode and reset.
    static constexpr int ModeList = 0;
    static constexpr int ModePostData = 1;
    static constexpr int FixedModes = 2;

    explicit TKyListEditorForm(QWidget* owner);

    // Edits edit's text as a list with separator; after OK a changed list goes back into edit.
    static void editList(QWidget* owner, TKyListEditorForm*& dialog, QLineEdit* edit, char16_t separator);
    // Edits POST data ("(none)" stands for an empty text); true when OK changed text.
    static bool editList_PostData(QWidget* owner, TKyListEditorForm*& dialog, StrStore& text);

    void setMode(int newMode);
    void reset();
    // The memo's lines joined into one list.
    void getList(StrStore& out) const;

    // The memo's lines for a text, and the text for lines, by mode and separator.
    static QString linesOf(const StrStore& text, int mode, char16_t separator);
    static void listOf(const QString& lines, int mode, char16_t separator, StrStore& out);

    int mode = ModeList;
    char16_t separator = u';';
    StrStore caption;     // replaces the mode's caption when not empty
    StrStore text;        // the text being edited

    QPlainTextEdit* Memo1;
    QPushButton* ClearBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

    // Tests answer the dialog here instead of a modal loop.
    static std::function<int(TKyListEditorForm&)> modalRunner;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int runModal();
    void FormShow();
    void ClearBtnClick();
    void HelpBtnClick();
};
