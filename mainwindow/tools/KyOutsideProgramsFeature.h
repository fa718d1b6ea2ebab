// The commands that hand the current document to programs outside the editor and the main
// window's side of the drop window: View with Browser/External Viewer (the desktop's program for
// the file's extension), Edit with the outside editor (the program the setting "UltraEditPath"
// names, looked up on PATH when it is a bare name; started with an argument vector), and the Drag
// and Drop menu: showing the drop window, what dropped files are used for, the default tool
// dialog. The drop window is made at its first show and then only shown and hidden.
#pragma once

#include "KyFormContext.h"
#include "KyFormFeature.h"

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QPoint;
class TDragDropForm;
struct KyDropSteps;

class KyOutsideProgramsFeature : public KyFormFeature {
public:
    // Pixels between the drop window and the screen's edges when its place is moved off the menus.
    static constexpr int DropWindowMargin = 20;

    explicit KyOutsideProgramsFeature(KyFormContext context);
    ~KyOutsideProgramsFeature() override;
    void registerCommands(KyFormCommands& commands) override;

    void ViewExternalBtnClick();
    void EditWithUltraEditClick();
    void DragAndDropMenuPopup();
    void DragDropViewDragDropWindowClick();
    void HideDragDropWindowClick();
    void DragDropUseToolClick();
    void DragDropUseValidatorClick();
    // The default tool dialog: 1 OK, 2 Cancel.
    int ShowDragDropToolForm(QWidget* owner);
    // Brings the drop window in line with its bit (the first idle stage and the toggles).
    void UpdateDragView();
    // Where the drop window shows for its stored place: the place itself, unless the window would
    // sit over the main window's title, menu bar or toolbars; then the screen's lower right corner.
    QPoint dropWindowPlace(const QPoint& stored) const;
    // The files dropped on the drop window.
    void dropFiles(const std::vector<std::u16string>& files);

    // The outside editor's program: the setting, else empty; a bare name is looked up on PATH.
    std::u16string getUltraEditPath();

    TDragDropForm* DragDropForm = nullptr;   // owned by the window through Qt
    // Seams for tests: the steps of a drop (empty: the engine's runs) and how a modal dialog runs.
    std::function<void(KyDropSteps& steps)> adjustDropSteps;
    std::function<int(QDialog& dialog)> runDialog;

private:
    void menuItem(const char16_t* item);
    void check(const char16_t* name, bool on) const;

    KyFormContext context;
};
