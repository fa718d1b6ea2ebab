// Loading the dialog library beside the engine when a dialog is first needed.
#include "QxeDialogs.h"

#include "QxeFiles.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace qxe {
namespace {

using AskConvertFormat = int32_t (*)(const char16_t*, int32_t*, int32_t*, int32_t*);

// Whether the program runs a Qt application: Qt's core library is loaded and has made its
// application object. Nothing of Qt is loaded to find out.
bool qtApplicationRuns()
{
    void* self = dlsym(RTLD_DEFAULT, "_ZN16QCoreApplication4selfE");
    return self && *static_cast<void**>(self);
}

// The dialog library's entry, loaded once (and kept: a dialog may be asked for again).
AskConvertFormat convertEntry()
{
    static std::once_flag once;
    static AskConvertFormat entry = nullptr;
    std::call_once(once, [] {
        const std::string path = engineLibraryFolder() + "/qxevalidatordialogsV220-x64.so";
        if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            entry = reinterpret_cast<AskConvertFormat>(dlsym(library, "QxeAskConvertFormat"));
    });
    return entry;
}

}  // namespace

int32_t askConvertFormat(std::u16string_view file, int32_t& codePage, int32_t& byteOrderMark, int32_t& lineEnd)
{
    if (!qtApplicationRuns())
        return -1;
    const AskConvertFormat ask = convertEntry();
    if (!ask)
        return -1;
    const std::u16string name(file);
    return ask(name.c_str(), &codePage, &byteOrderMark, &lineEnd);
}

}  // namespace qxe
