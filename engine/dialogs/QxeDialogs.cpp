/*
 * Finds the Qt library beside the engine and hands out its entry points as one table of function
 * pointers. findDialogs() loads the table through loadDialogs() and asks its ready entry whether
 * this thread can show a dialog. engineDialogs() puts the dialogsOff switch in front of that, and
 * tellUser() goes through it; askConvertFormat() calls findDialogs() itself, so the switch does
 * not reach it. The outcome of the one load, good or bad, stands for the life of the process.
 */
#include "QxeDialogs.h"

#include "QxeFiles.h"
#include "QxeText.h"

#include <atomic>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace qxe {

namespace {

std::atomic<bool> dialogsOff{false};

const char* const DialogsLibrary = "/qxevalidator-dialogs.so";

void say(const std::string& text)
{
    (void)!::write(2, text.data(), text.size());
}

// Loaded once and never unloaded: Qt keeps its classes registered for the life of the process.
const Dialogs* loadDialogs()
{
    static std::once_flag once;
    static Dialogs dialogs{};
    static bool loaded = false;
    // Threads that come during the load wait here, so none sees a half-filled table.
    std::call_once(once, [] {
        const std::string path = engineLibraryFolder() + DialogsLibrary;
        void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!lib) {
            const char* why = ::dlerror();
            say("Quillmark: the validator engine's dialogs cannot be loaded: " + std::string(why ? why : path) + "\n");
            return;
        }
        dialogs.ready = reinterpret_cast<QxeDialogsReadyFn>(::dlsym(lib, "qxeDialogsReady"));
        dialogs.options = reinterpret_cast<QxeDialogsOptionsFn>(::dlsym(lib, "qxeDialogsOptions"));
        dialogs.edit = reinterpret_cast<QxeDialogsEditFn>(::dlsym(lib, "qxeDialogsEdit"));
        dialogs.file = reinterpret_cast<QxeDialogsFileFn>(::dlsym(lib, "qxeDialogsFile"));
        dialogs.about = reinterpret_cast<QxeDialogsAboutFn>(::dlsym(lib, "qxeDialogsAbout"));
        dialogs.ask = reinterpret_cast<QxeDialogsAskFn>(::dlsym(lib, "qxeDialogsAsk"));
        dialogs.convert = reinterpret_cast<QxeDialogsConvertFn>(::dlsym(lib, "qxeDialogsConvert"));
        dialogs.tell = reinterpret_cast<QxeDialogsTellFn>(::dlsym(lib, "qxeDialogsTell"));
        // A table with a gap is never handed out, so callers need not test its pointers.
        loaded = dialogs.ready && dialogs.options && dialogs.edit && dialogs.file && dialogs.about && dialogs.ask &&
                 dialogs.convert && dialogs.tell;
        if (!loaded)
            say("Quillmark: the validator engine's dialogs library " + path + " is not complete.\n");
    });
    return loaded ? &dialogs : nullptr;
}

const Dialogs* findDialogs(bool make)
{
    if (!make) {
        // No Qt widgets in the process: no QApplication, and nobody to ask.
        void* widgets = ::dlopen("libQt6Widgets.so.6", RTLD_NOW | RTLD_NOLOAD);
        // RTLD_NOLOAD loads nothing, but a handle it finds counts as a use, which is given back
        // below.
        if (!widgets)
            return nullptr;
        ::dlclose(widgets);
    }
    const Dialogs* d = loadDialogs();
    // Asked on each call, because the answer depends on the calling thread.
    if (!d || d->ready(make ? 1 : 0) != QxeDialogYes)
        return nullptr;
    return d;
}

}  // namespace

void setDialogsOff() { dialogsOff.store(true); }

bool dialogsAreOff() { return dialogsOff.load(); }

const Dialogs* engineDialogs(bool make)
{
    if (dialogsOff.load())
        return nullptr;
    return findDialogs(make);
}

void tellUser(QXEOwner owner, const char* title, const std::string& text)
{
    if (const Dialogs* d = engineDialogs(false))
        d->tell(uint64_t(owner), title, text.c_str());
}

int32_t askConvertFormat(std::u16string_view file, int32_t& codePage, int32_t& byteOrderMark, int32_t& lineEnd)
{
    // Never makes an application: qmvcmd converts with the job's values and needs no display.
    const Dialogs* d = findDialogs(false);
    if (!d)
        return -1;
    const std::string name = toUtf8(file);
    const int32_t answer = d->convert(0, name.c_str(), &codePage, &byteOrderMark, &lineEnd);
    // Answers other than yes and no become -1, "nobody asked".
    return answer == QxeDialogYes ? 1 : answer == QxeDialogNo ? 0 : -1;
}

}  // namespace qxe
