// The editor's back end of the message-box layer: a Qt task dialog with a main instruction, the
// text, custom buttons (as command links when asked: a caption's text after its first new line is
// the link's note, wrapped under its title), common buttons, an expandable text, a check box, an
// input field and a footer with its icon.
//
// Texts render as plain text; where links are active, only the layer's anchors become links (all
// other text is escaped), and a clicked link opens only when it is http, https or mailto. A box
// shown from another thread is shown by the user-interface thread while the caller waits.
//
// Parts of the dialog carry object names for tests: "icon", "mainInstruction", "content",
// "progress", "input", "expandButton", "expandedText", "verification", "footerIcon", "footer";
// every button has the property "kyButtonId".
#pragma once

#include <QDialog>
#include <QString>

#include "KyMessageBox.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QWidget;

class KyTaskDialogQt : public QDialog {
public:
    // Builds the dialog for the box; owner (when it is a live widget) becomes its parent.
    explicit KyTaskDialogQt(KyMessageBoxContent& box, QWidget* owner = nullptr);

    // The id of the button that closed the dialog (the box's default until then).
    int answer() const { return chosen; }
    // Copies the check box and the input field back into the box.
    void collect();

    void reject() override;

    // Shows a box modally and returns its answer: the handler of the layer.
    static int showModal(KyMessageBoxContent& box);
    // Makes the Qt task dialog the back end of every box; returns the one it replaces.
    static KyMessageBoxHandler install();
    // A text as the dialog's labels show it: plain text, or HTML with only the links as markup.
    static QString labelText(const std::u16string& text, bool linksActive, Qt::TextFormat& format);

private:
    QLabel* addLabel(QWidget* parent, const char* name, const std::u16string& text);
    QPushButton* addButton(const KyMessageBoxButton& button, bool commandLink);
    void press(int id);

    KyMessageBoxContent& box;
    int chosen;
    QWidget* input = nullptr;
};
