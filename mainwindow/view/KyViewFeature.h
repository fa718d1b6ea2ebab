// The View commands of the documents: the previous, next, first and last document (the View menu
// and the hidden first and last tab buttons), and the external viewer.
#pragma once

#include "KyFormContext.h"
#include "KyFormFeature.h"

class QObject;

class KyViewFeature : public KyFormFeature {
public:
    explicit KyViewFeature(KyFormContext context) : context(context) {}
    void registerCommands(KyFormCommands& commands) override;

    // sender: the browser's Back and Forward buttons select without activating the editors.
    void ViewNextDocumentClick(QObject* sender);
    void ViewPreviousDocumentClick(QObject* sender);
    void ViewFirstDocumentClick(QObject* sender);
    void LastTabBtnClick(QObject* sender);

private:
    KyFormContext context;
};
