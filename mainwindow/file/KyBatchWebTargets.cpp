#include "fileinfoextraclass.h"

#include "TOpenFromWebForm.h"

#include "KyBatchWebTargets.h"
#include "KyFileFeature.h"

#include <QMainWindow>

fileinfoextraclass* KyBatchWebTargets::askURLTarget(QWidget* owner)
{
    if (!owner) owner = &context.frame.mainWindow();
    TOpenFromWebForm dialog(owner);
    dialog.mode = TOpenFromWebForm::ModeBatchTarget;
    // Centred on the window that asked, not on the editor.
    dialog.adjustSize();
    const QRect frame = owner->frameGeometry();
    dialog.move(frame.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return dialog.getFileInfoExtraClass();
}

void KyBatchWebTargets::openURLTarget(const fileinfoextraclass& origin)
{
    if (!context.features.file) return;
    // The target keeps its own request (a run may be using it): the download takes a copy.
    context.features.file->openUsingFIEC(new fileinfoextraclass(origin), u"QMVBatchWizardOpenURL.txt", 0);
}
