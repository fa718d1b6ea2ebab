// A library with the engine's entry points that do nothing: linked with export lists that leave
// out one name each, to test that a library lacking any name is refused by the binding.
#define QXE_ENGINE_IMPLEMENTATION
#include "qxeapi.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {
template <class T>
T none()
{
    return T();
}
}  // namespace

#define QXE_DEFINE_STUB(no, name, ret, params, args) \
    extern "C" QXE_EXPORT ret name params { return none<ret>(); }
QXE_ENTRY_POINTS(QXE_DEFINE_STUB)
