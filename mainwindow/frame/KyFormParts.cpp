// The shared parts of the main window.
#include "KyEditDocument.h"

#include "KyFormParts.h"

KyFormParts::KyFormParts(QObject* owner)
    : actions(owner), MasterEditDocument(std::make_unique<KyEditDocument>()),
      structureEditDocument(std::make_unique<KyEditDocument>())
{
}

KyFormParts::~KyFormParts() = default;
