/* The validator engine's C interface: the 60 entry points that both programs bind by name.
 *
 * Handles are signed 64-bit (0 and above valid, negative = none or failure), option ids are 32-bit,
 * texts are null-terminated UTF-16. Texts returned by the engine are engine-owned and stay valid
 * until the next engine call on the same thread; callers copy them at once.
 *
 * The programs never link the engine: they load it with dlopen and fill the slots of
 * core/QXEBinding.h. Only the engine's own sources define QXE_ENGINE_IMPLEMENTATION and see the
 * function declarations; everybody else sees the pointer types and the name table.
 */
#ifndef QXEAPI_H
#define QXEAPI_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An owner window: an opaque pointer-sized integer (0 = none). */
typedef uintptr_t QXEOwner;

/* Object returned by QXEGetCookies; the caller reads `text` and frees it with QXEFreeObject. */
typedef struct QXECookieObject {
    const char16_t* text;
} QXECookieObject;

/* Record filled by QMVGetEngineVar_BatchWizard. Layout is fixed: type at byte 0, text pointer at
 * byte 8, integer at byte 24, float at byte 28. */
typedef struct QXEEngineVar {
    int32_t type;            /* 0 absent, 2 text, 3 integer, 4 float */
    int32_t reserved0;
    const char16_t* text;    /* engine-owned, valid until the next engine call on this thread */
    int64_t reserved1;
    int32_t intValue;
    float floatValue;
} QXEEngineVar;

/* Spell-check callbacks registered under ids 30002 and 30003. */
typedef int64_t (*QXESpellCheckCallbackW)(const char16_t* text, uint32_t op);
typedef const char16_t* (*QXESpellCheck3CallbackW)(int32_t op, int64_t n);

/* The binding table, in binding order:
 * X(number, name, result type, parameter list, argument names) */
#define QXE_ENTRY_POINTS(X) \
    X(1, QXEFreeHandle, int32_t, (int64_t handle, int32_t mode), (handle, mode)) \
    X(2, QXEFreeObject, int32_t, (void* object), (object)) \
    X(3, QXEHandle, int64_t, (void), ()) \
    X(4, QXEDisplayHelpW, int32_t, (QXEOwner owner, int32_t id, const char16_t* text, int32_t flags), (owner, id, text, flags)) \
    X(5, QXEDisplayMessage, int32_t, (QXEOwner owner, int32_t id, int32_t flag), (owner, id, flag)) \
    X(6, QXEDisplayHelp, int32_t, (int64_t handle, int32_t id, int64_t message, int32_t flags), (handle, id, message, flags)) \
    X(7, QXEGetCookies, void*, (const char16_t* url), (url)) \
    X(8, QXEGetFlag, int32_t, (int64_t handle, int32_t word, int32_t bit), (handle, word, bit)) \
    X(9, QXEGetFlag2, int32_t, (int32_t word, int32_t bit), (word, bit)) \
    X(10, QXEGetInteger4W, int32_t, (int64_t handle, int32_t id, const char16_t* name, int64_t* out), (handle, id, name, out)) \
    X(11, QXEGetInteger4EZW, int64_t, (int64_t handle, int32_t id, const char16_t* name), (handle, id, name)) \
    X(12, QXEGetInteger5W, int64_t, (int32_t id, const char16_t* text, int64_t* out), (id, text, out)) \
    X(13, QXEGetInteger5EZW, int64_t, (int32_t id, const char16_t* text), (id, text)) \
    X(14, QXEGetInteger, int32_t, (int64_t handle, int32_t id, int64_t* out), (handle, id, out)) \
    X(15, QXEGetIntegerEZ, int64_t, (int64_t handle, int32_t id), (handle, id)) \
    X(16, QXEGetInteger2, int32_t, (int64_t handle, int32_t id, int64_t index, int64_t* out), (handle, id, index, out)) \
    X(17, QXEGetInteger2EZ, int64_t, (int64_t handle, int32_t id, int64_t index), (handle, id, index)) \
    X(18, QXEGetInteger3, int32_t, (int32_t id, int32_t* out), (id, out)) \
    X(19, QXEGetInteger3EZ, int32_t, (int32_t id), (id)) \
    X(20, QXEGetInteger6, int32_t, (int64_t handle, int32_t id, const char16_t* key, int64_t index, int64_t* out), (handle, id, key, index, out)) \
    X(21, QXEGetInteger6EZ, int64_t, (int64_t handle, int32_t id, const char16_t* key, int64_t index), (handle, id, key, index)) \
    X(22, QXEGetInteger7, int32_t, (int64_t handle, int32_t id, int64_t a, int64_t b, int64_t* out), (handle, id, a, b, out)) \
    X(23, QXEGetInteger7EZ, int32_t, (int64_t handle, int32_t id, int64_t a, int64_t b), (handle, id, a, b)) \
    X(24, QXEGetNewHandle, int64_t, (int32_t kind), (kind)) \
    X(25, QXEGetNumberOfHandles, int64_t, (void), ()) \
    X(26, QXEGetStringW, const char16_t*, (int64_t handle, int32_t id), (handle, id)) \
    X(27, QXEGetString2W, const char16_t*, (int64_t handle, int32_t id, int64_t index), (handle, id, index)) \
    X(28, QXEGetString3W, const char16_t*, (int32_t id), (id)) \
    X(29, QXEGetString4W, const char16_t*, (int64_t handle, int32_t id, int64_t variable, int64_t element), (handle, id, variable, element)) \
    X(30, QXEGetString5W, const char16_t*, (int32_t id, const char16_t* text), (id, text)) \
    X(31, QXEGetString6W, const char16_t*, (int32_t id, int32_t n), (id, n)) \
    X(32, QXEGetString8W, const char16_t*, (int64_t handle, int32_t id, const char16_t* text), (handle, id, text)) \
    X(33, QXEGetString9W, const char16_t*, (int64_t handle, int32_t id, const char16_t* text, int64_t index), (handle, id, text, index)) \
    X(34, QXEHTMLConfiguration, int32_t, (QXEOwner owner, int64_t configuration, int32_t operation), (owner, configuration, operation)) \
    X(35, QXEOpenConfigurationEditor, int32_t, (QXEOwner owner, int64_t configuration, int32_t flags), (owner, configuration, flags)) \
    X(36, QXEOpenValidatorOptions, int32_t, (QXEOwner owner, int64_t configuration, int32_t flags), (owner, configuration, flags)) \
    X(37, QXEReadFromRegistry, int32_t, (int64_t configuration, int32_t flags), (configuration, flags)) \
    X(38, QXERunJob, int64_t, (QXEOwner owner, int64_t configuration, int64_t job, int32_t flags), (owner, configuration, job, flags)) \
    X(39, QXESetCookie, int32_t, (const char16_t* cookie, const char16_t* url), (cookie, url)) \
    X(40, QXESetFlag, int32_t, (int64_t handle, int32_t word, int32_t bit, int32_t on), (handle, word, bit, on)) \
    X(41, QXESetFlag2, int32_t, (int32_t word, int32_t bit, int32_t on), (word, bit, on)) \
    X(42, QXESetFlag6, int32_t, (int32_t id, int64_t index, int32_t bit, int32_t on), (id, index, bit, on)) \
    X(43, QXESetInteger, int32_t, (int64_t handle, int32_t id, int32_t value), (handle, id, value)) \
    X(44, QXESetInteger2, int32_t, (int64_t handle, int32_t id, int64_t index, int32_t value), (handle, id, index, value)) \
    X(45, QXESetInteger3, int32_t, (int32_t id, int64_t value), (id, value)) \
    X(46, QXESetInteger4W, int32_t, (int64_t handle, int32_t id, const char16_t* name, int32_t value), (handle, id, name, value)) \
    X(47, QXESetInteger6, int32_t, (int32_t id, int64_t handle, int64_t value), (id, handle, value)) \
    X(48, QXESetPointer, int32_t, (int32_t id, void* function), (id, function)) \
    X(49, QXESetStringW, int32_t, (int64_t handle, int32_t id, const char16_t* text), (handle, id, text)) \
    X(50, QXESetString2W, int32_t, (int64_t handle, int32_t id, int64_t index, const char16_t* text), (handle, id, index, text)) \
    X(51, QXESetString3W, int32_t, (int32_t id, const char16_t* text), (id, text)) \
    X(52, QXESetString7W, int32_t, (int32_t id, int64_t index, const char16_t* text), (id, index, text)) \
    X(53, QXESetString8W, int32_t, (int32_t id, int64_t handle, const char16_t* text), (id, handle, text)) \
    X(54, QXESpellCheck, int64_t, (int32_t id), (id)) \
    X(55, QXESpellCheck2, int64_t, (int32_t id, int64_t value), (id, value)) \
    X(56, QXESpellCheckW, int64_t, (int32_t id), (id)) \
    X(57, QXESpellCheck2W, int64_t, (int32_t id, const char16_t* text), (id, text)) \
    X(58, QXESpellCheck3W, int64_t, (int32_t id, const char16_t* text, int64_t value), (id, text, value)) \
    X(59, QXEWriteToRegistry, int32_t, (QXEOwner owner, int64_t configuration, int32_t flags), (owner, configuration, flags)) \
    X(60, QMVGetEngineVar_BatchWizard, int32_t, (int64_t handle, const char16_t* name, QXEEngineVar* record), (handle, name, record))

#define QXE_ENTRY_POINT_COUNT 60

/* Pointer types: QXEFreeHandle_t and so on. */
#define QXE_DECLARE_POINTER_TYPE(no, name, ret, params, args) typedef ret (*name##_t) params;
QXE_ENTRY_POINTS(QXE_DECLARE_POINTER_TYPE)
#undef QXE_DECLARE_POINTER_TYPE

#ifdef QXE_ENGINE_IMPLEMENTATION
#define QXE_EXPORT __attribute__((visibility("default")))
#define QXE_DECLARE_FUNCTION(no, name, ret, params, args) QXE_EXPORT ret name params;
QXE_ENTRY_POINTS(QXE_DECLARE_FUNCTION)
#undef QXE_DECLARE_FUNCTION
#endif

#ifdef __cplusplus
}
#endif

#endif /* QXEAPI_H */
