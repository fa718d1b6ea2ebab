#include "QXEBinding.h"

#include <atomic>

#define QXE_DEFINE_SLOT(no, name, ret, params, args) name##_t name = nullptr;
QXE_ENTRY_POINTS(QXE_DEFINE_SLOT)
#undef QXE_DEFINE_SLOT

namespace {
std::atomic<bool> bound{false};
}

int QXEInitializeDLLPointers(KyDynLib::Handle module)
{
    bound.store(false);
    int missing = 0;
#define QXE_BIND_SLOT(no, name, ret, params, args)                                              \
    name = reinterpret_cast<name##_t>(module ? KyDynLib::symbol(module, #name) : nullptr); \
    if (!name)                                                                              \
        ++missing;
    QXE_ENTRY_POINTS(QXE_BIND_SLOT)
#undef QXE_BIND_SLOT
    if (missing) {
        QXEResetDLLPointers();
        return -1;
    }
    bound.store(true);
    return 0;
}

bool QXEIsBound()
{
    return bound.load();
}

void QXEResetDLLPointers()
{
    bound.store(false);
#define QXE_CLEAR_SLOT(no, name, ret, params, args) name = nullptr;
    QXE_ENTRY_POINTS(QXE_CLEAR_SLOT)
#undef QXE_CLEAR_SLOT
}
