// KySaveDialog: the main window's one file save dialog. It keeps what the user chose last (folder,
// file type) between uses; each user sets the title, the proposed name and the filters before
// Execute. The dialog itself is the desktop services' save dialog (KyDialogs, a QFileDialog; a
// fake in tests). The window owns it through Qt. User-interface thread only.
#pragma once

#include <QObject>

#include <string>
#include <vector>

#include "KyServices.h"
#include "StringArrayStore.h"

class QWidget;

class KySaveDialog : public QObject {
public:
    explicit KySaveDialog(QObject* owner) : QObject(owner) {}

    // Shows the dialog (owner: its parent window). On OK, FileName is the chosen path (possibly
    // empty), the folder its folder (proposed next time) and FilterIndex the chosen file type;
    // false when cancelled.
    bool Execute(QWidget* owner);

    // The filters of a stored filter list ("HTML Files (*.htm;*.html)") as the dialog shows them
    // ("HTML Files (*.htm *.html)"; "*.*" becomes "*", which also matches names without a dot).
    void setFilters(const StringArrayStore& stored);
    static std::u16string qtFilter(const std::u16string& stored);

    std::u16string Title;
    std::u16string InitialDir;
    std::u16string FileName;
    std::vector<std::u16string> Filters;
    int FilterIndex = 1;  // 1-based
};
