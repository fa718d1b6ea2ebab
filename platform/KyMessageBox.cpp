#include "KyMessageBox.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "KyWide.h"

namespace {

std::mutex handlerMutex;
KyMessageBoxHandler currentHandler;

int showOnStandardError(const char16_t* text, const char16_t* caption, unsigned int flags)
{
    std::string line;
    if (caption && *caption) {
        line = KyWide::toUtf8(caption);
        line += ": ";
    }
    line += KyWide::toUtf8(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return KyMessageBoxDefaultAnswer(flags);
}

}  // namespace

int KyMessageBoxDefaultAnswer(unsigned int flags)
{
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},                     // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},             // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},           // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},                // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},                    // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},          // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE},     // MB_CANCELTRYCONTINUE
    };
    const unsigned int type = flags & MB_TYPEMASK;
    if (type > MB_CANCELTRYCONTINUE) return IDOK;
    unsigned int def = (flags & MB_DEFMASK) >> 8;
    if (def > 2) def = 0;
    return buttons[type][def];
}

int KyMessageBox(void* owner, const char16_t* text, const char16_t* caption, unsigned int flags)
{
    if (!text) text = u"";
    if (!caption) caption = u"";
    KyMessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        handler = currentHandler;
    }
    // Called outside the lock: a handler may show a further box.
    if (handler) return handler(owner, text, caption, flags);
    return showOnStandardError(text, caption, flags);
}

KyMessageBoxHandler KyMessageBoxSetHandler(KyMessageBoxHandler handler)
{
    std::lock_guard<std::mutex> lock(handlerMutex);
    KyMessageBoxHandler previous = std::move(currentHandler);
    currentHandler = std::move(handler);
    return previous;
}
