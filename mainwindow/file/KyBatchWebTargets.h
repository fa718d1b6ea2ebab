// The main window's answer to the Batch Wizard's URL targets (KyEditorWebTargets): a new target's
// request comes from the Open from the Web dialog in its Batch Wizard mode, and a target opens in
// the editor through the open pipeline's web download. User-interface thread only.
#pragma once

#include "KyEditorWebTargets.h"
#include "KyFormContext.h"

class KyBatchWebTargets : public KyEditorWebTargets {
public:
    explicit KyBatchWebTargets(KyFormContext context) : context(context) {}

    fileinfoextraclass* askURLTarget(QWidget* owner) override;
    void openURLTarget(const fileinfoextraclass& origin) override;

private:
    KyFormContext context;
};
