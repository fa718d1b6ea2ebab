/*
 * Fills the engine's global function-pointer slots from a loaded library, all or none.
 * QXE_ENTRY_POINTS is expanded once each to define, bind and clear the slots, so the three cannot
 * drift apart. A complete binding also lends two slots to KyProxyEngine; a reset takes them back.
 */
#include "QXEBinding.h"

#include <atomic>

#include "KyProxySettings.h"

#define QXE_DEFINE_SLOT(no, name, ret, params, args) name##_t name = nullptr;
QXE_ENTRY_POINTS(QXE_DEFINE_SLOT)
#undef QXE_DEFINE_SLOT

namespace {
std::atomic<bool> bound{false};
std::string bindingFailure;
}

int QXEInitializeDLLPointers(KyDynLib::Handle module)
{
    bound.store(false);
    bindingFailure.clear();
    int missing = 0;
// Goes on after a miss, but only the first one records its reason.
#define QXE_BIND_SLOT(no, name, ret, params, args)                                              \
    name = reinterpret_cast<name##_t>(module ? KyDynLib::symbol(module, #name) : nullptr); \
    if (!name && missing++ == 0)                                                            \
        bindingFailure = module ? KyDynLib::lastError() : "no library";
    QXE_ENTRY_POINTS(QXE_BIND_SLOT)
#undef QXE_BIND_SLOT
    if (missing) {
        QXEResetDLLPointers();
        return -1;
    }
    bound.store(true);
    // The shared library reads proxy settings of engine configurations through these two.
    KyProxyEngine::setEntryPoints(QXEGetIntegerEZ, QXEGetStringW);
    return 0;
}

const std::string& QXEBindingFailure()
{
    return bindingFailure;
}

bool QXEIsBound()
{
    return bound.load();
}

void QXEResetDLLPointers()
{
    bound.store(false);
    // Withdrawn as well, since KyProxyEngine was handed the addresses themselves and clearing the
    // slots would not reach it.
    KyProxyEngine::setEntryPoints(nullptr, nullptr);
#define QXE_CLEAR_SLOT(no, name, ret, params, args) name = nullptr;
    QXE_ENTRY_POINTS(QXE_CLEAR_SLOT)
#undef QXE_CLEAR_SLOT
}
