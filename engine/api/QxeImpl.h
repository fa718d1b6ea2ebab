// The engine's own implementations of the entry points; the exported C functions forward to
// them (through the call recorder in the spy variant).
#pragma once

#include "qxeapi.h"

#include <string_view>

namespace qxe {

#define QXE_DECLARE_IMPL(no, name, ret, params, args) ret impl_##name params;
QXE_ENTRY_POINTS(QXE_DECLARE_IMPL)
#undef QXE_DECLARE_IMPL

// Cookie objects handed to callers of QXEGetCookies.
void* makeCookieObject(std::u16string_view text);

}  // namespace qxe
