// The drag-and-drop windows: TDragDropToolForm, the dialog "Drag and Drop Default Tool Select" that
// picks the tool dropped files are processed with (it edits a copy of the tool settings and writes
// it back on OK), and TDragDropForm, the small frameless, always-on-top window showing the
// program's icon that takes dropped files (their full local paths, whatever their length) and
// offers its menu. The window hands drops and its menu's commands to its owner's callbacks.
// User-interface thread only.
#pragma once

#include "toolsclass.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;

class TDragDropToolForm : public QDialog {
public:
    // The tool numbers of the radio items, in their order.
    static constexpr int ToolNumbers[8] = {1, 2, 11, 3, 4, 5, 12, 13};

    // settings: the program's tool settings, written back on OK.
    TDragDropToolForm(QWidget* owner, toolsclass& settings);
    // The tool number of the selected item, -1 when none is selected.
    int GetSelectedTool() const;
    // OKBtnClick: the copy with the selected tool goes back into the settings; then accept.
    void OKBtnClick();

    toolsclass tools;
    std::vector<QRadioButton*> ToolSelectRadioGroup;
    QCheckBox* ShowDragDropToolDialogCheckBox = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    toolsclass& settings;
};

class TDragDropForm : public QWidget {
public:
    explicit TDragDropForm(QWidget* owner);

    // The full local paths of a drop, in order.
    std::function<void(const std::vector<std::u16string>& files)> onDrop;
    // The menu's items by their names (RevalidateLastDocumentPopup ...).
    std::function<void(const char16_t* item)> onMenuItem;
    // Sets the menu's check marks and enabling before it opens.
    std::function<void(QMenu* menu)> onMenuPopup;

    QLabel* QuillmarkIconImage = nullptr;
    QMenu* DragDropPopupMenu = nullptr;

    // The full local paths of a drop's URLs (non-local URLs are left out).
    static std::vector<std::u16string> droppedFiles(const QList<QUrl>& urls);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPoint dragOffset;
};
