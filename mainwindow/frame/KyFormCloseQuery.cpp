// The main window's close query.
#include "QMVEditorLinks.h"
#include "ShutdownFunction.h"

#include "KyFormCloseQuery.h"

bool KyCloseQuery::FormCloseQuery()
{
    if (agreed) return true;
    if (asking) return false;
    const std::function<bool()>& links = QMVGetEditorLinks().shutdown;
    const std::function<bool()>& ask = shutdown ? shutdown : links;
    asking = true;
    try {
        agreed = ask ? ask() : QMVShutdown();
    } catch (...) {
        // The query can be asked again after a failure.
        asking = false;
        throw;
    }
    asking = false;
    return agreed;
}
