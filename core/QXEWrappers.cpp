/*
 * Stands between callers and the bound engine, and turns a failed call into a message box. A
 * wrapper tests the handle and the binding, makes its call, and hands a negative result to
 * reportIfNegative, which has displayStandardMessage pick the caption and text from a fixed table.
 * Two optional hooks come from outside: a source for the editor's configuration handle and a guard
 * around some job runs. They share one mutex, are copied under it and called after it is released.
 */
#include "QXEWrappers.h"

#include <mutex>
#include <string>

#include "GlobalConfigClass.h"
#include "KyMainWindowStatus.h"
#include "KySettingsStore.h"
#include "KyTaskDialogMBW.h"
#include "QXEBinding.h"

namespace {

// Guards the two hooks below. It is held just long enough to copy or replace one; the mutex is not
// recursive, so a hook called under it could not install another hook without deadlock.
std::mutex hookLock;
std::function<int64_t()> editorConfiguration;
QXEStyleGuard styleGuard;

struct StandardMessage {
    unsigned int bit;
    const char16_t* caption;
    const char16_t* text;   // null: made from the engine's state
};

// Rows stand in ascending bit order, because displayStandardMessage keeps the last match. A row
// with null text needs its own branch there, since a string cannot be built from a null pointer.
const StandardMessage StandardMessages[] = {
    {0x1, u"Quillmark: Error Opening Configuration File", nullptr},
    {0x2, u"Quillmark: Error Opening Configuration Editor", u"The Configuration Editor could not be opened."},
    {0x4, u"Quillmark: QXEGetNewHandle() Failed", u"QXEGetNewHandle() or GetNewHandle() failed."},
    {0x8, u"Quillmark: QXESetInteger() Failed", u"QXESetInteger() failed."},
    {0x10, u"Quillmark: QXERunJob() Failed", nullptr},
    {0x20, u"Quillmark: QXEFreeHandle() Failed", u"QXEFreeHandle() failed."},
    {0x40, u"Quillmark: QXESetStringW() Failed", u"QXESetStringW() failed."},
    {0x80, u"Quillmark: QXEGetFlag() Failed", u"QXEGetFlag() failed."},
    {0x100, u"Quillmark: QXESetFlag() Failed", u"QXESetFlag() failed."},
    {0x200, u"Quillmark: QXESetString3() Failed", u"QXESetString3() failed."},
};

std::u16string engineText(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

std::u16string configurationFileText()
{
    std::function<int64_t()> source;
    {
        std::lock_guard<std::mutex> hold(hookLock);
        source = editorConfiguration;
    }
    // Without a source the handle is -1, the engine is not asked, and the message shows an empty
    // pair of quotes for the file.
    const int64_t configuration = source ? source() : -1;
    std::u16string file;
    if (configuration >= 0 && QXEIsBound())
        file = KyMessageBoxLiteral(engineText(QXEGetStringW(configuration, QXEConfigTextFile)));
    return u"There was an error opening the configuration file \"" + file +
           u"\". The configuration could not be loaded.\n\n"
           u"If Quillmark was trying to load the default configuration file (for example, at startup) then it may "
           u"have tried to load an incorrect or missing configuration file.\n\n"
           u"Make sure that the configuration file (with a full path) is specified in the 'Config File' page of "
           u"the Validator Engine Options.";
}

std::u16string runJobText(int64_t job)
{
    std::u16string text = u"QXERunJob() failed.";
    if (job >= 0 && QXEIsBound()) {
        const std::u16string last = engineText(QXEGetStringW(job, QXEJobTextLastError));
        if (!last.empty()) text += u"\n\n" + KyMessageBoxLiteral(last);
    }
    return text;
}

// Result keeps the width of the engine's answer, so 64-bit handles and 32-bit codes both pass
// through unchanged. Zero and positive results are silent. No job is passed on, which is why
// runJob reports its own failures.
template <class Result>
Result reportIfNegative(Result result, unsigned int bit)
{
    if (result < 0) displayStandardMessage(bit);
    return result;
}

}  // namespace

int32_t freeHandle(int64_t handle, int32_t mode)
{
    if (handle < 0) return 0;
    if (!QXEIsBound()) return reportIfNegative(int32_t{QXEFailBadHandle}, QXEMsgFreeHandle);
    return reportIfNegative(QXEFreeHandle(handle, mode), QXEMsgFreeHandle);
}

int32_t freeAndResetHandle(int64_t& handle, int32_t mode)
{
    // After this the variable holds -1, for which freeHandle returns 0, so calling again on the
    // same variable does nothing.
    const int64_t held = handle;
    // Forgotten first: a handle whose release failed must not be freed a second time.
    handle = -1;
    return freeHandle(held, mode);
}

int32_t getFlag(int64_t handle, int32_t word, int32_t bit)
{
    if (handle < 0 || !QXEIsBound()) return reportIfNegative(int32_t{QXEFailBadHandle}, QXEMsgGetFlag);
    return reportIfNegative(QXEGetFlag(handle, word, bit), QXEMsgGetFlag);
}

int64_t getNewHandle(int32_t flags)
{
    int64_t handle = -1;
    // Flags without bit 2 make nothing: flags 0 leave the handle at -1, which is reported like a
    // failed call.
    if ((flags & 2) && QXEIsBound()) handle = QXEGetNewHandle(QXEKindJob);
    if (handle < -1) handle = -1;
    return reportIfNegative(handle, QXEMsgGetNewHandle);
}

int64_t runJob(QXEOwner owner, int64_t configuration, int64_t job, int32_t flags)
{
    if (job < 0 || !QXEIsBound()) {
        displayStandardMessage(QXEMsgRunJob, job);
        return QXEFailBadHandle;
    }
    // The guard is copied so that the lock is free during the run. A job may take long, and the
    // text of the configuration message needs the same lock on other threads.
    QXEStyleGuard guard;
    {
        std::lock_guard<std::mutex> hold(hookLock);
        guard = styleGuard;
    }
    // Refers to this function's variables, so a guard must run it before returning and must not
    // keep it.
    auto call = [&] { return QXERunJob(owner, configuration, job, flags); };
    int64_t result;
    // The guard is tested first, so the engine is asked for the job's type only when the answer
    // matters. Without a global configuration the guard gets style 0.
    if (guard && QXEGetIntegerEZ(job, QXEJobIntType) == QXEJobTypeTidyAsk) {
        const GlobalConfigClass* config = GlobalConfigClass::getGlobal();
        result = guard(config ? config->styleInUse : 0, call);
    } else {
        result = call();
    }
    if (result < 0 && result != QXEFailStopped && result != QXEFailReported) displayStandardMessage(QXEMsgRunJob, job);
    return result;
}

int32_t setQXEJobStuff_SourceCodePage(int64_t job, int32_t codePage)
{
    if (job < 0 || !QXEIsBound()) return QXEFailBadHandle;
    return QXESetInteger(job, QXEJobIntCodePage, codePage < 0 ? -1 : codePage);
}

int32_t setInteger(int64_t handle, int32_t id, int32_t value)
{
    if (handle < 0 || !QXEIsBound()) return reportIfNegative(int32_t{QXEFailBadHandle}, QXEMsgSetInteger);
    return reportIfNegative(QXESetInteger(handle, id, value), QXEMsgSetInteger);
}

int32_t setString(int64_t handle, int32_t id, const char16_t* text)
{
    if (handle < 0 || !QXEIsBound()) return reportIfNegative(int32_t{QXEFailBadHandle}, QXEMsgSetString);
    return reportIfNegative(QXESetStringW(handle, id, text), QXEMsgSetString);
}

int32_t SetString3(int32_t id, const char16_t* text)
{
    if (!QXEIsBound()) return reportIfNegative(int32_t{QXEFailBadHandle}, QXEMsgSetString3);
    return reportIfNegative(QXESetString3W(id, text), QXEMsgSetString3);
}

int32_t setFlag(int64_t handle, int32_t word, int32_t bit, int32_t on)
{
    if (handle < 0 || !QXEIsBound()) return reportIfNegative(int32_t{QXEFailBadHandle}, QXEMsgSetFlag);
    return reportIfNegative(QXESetFlag(handle, word, bit, on), QXEMsgSetFlag);
}

int displayStandardMessage(unsigned int bits, int64_t job)
{
    const StandardMessage* chosen = nullptr;
    // The loop runs on past a match: for bits 0x50 it first picks 0x10, then 0x40, and the
    // QXESetStringW message is shown.
    for (const StandardMessage& m : StandardMessages)
        if (bits & m.bit) chosen = &m;
    // Bits of 0, or only bits without a row such as 0x400, show nothing.
    if (!chosen) return 0;

    std::u16string text;
    if (chosen->bit == QXEMsgConfigurationFile)
        text = configurationFileText();
    else if (chosen->bit == QXEMsgRunJob)
        text = runJobText(job);
    else
        text = chosen->text;

    KyTDInfo info;
    const std::u16string footer = std::u16string(u"Please <a href=\"") + GlobalConfigClass::MakerWebSite +
                                  u"/contactus.php?s=Bug/Need+Assistance\">contact Brightfold LLC</a>"
                                  u" if you believe that you've found a bug or need assistance.";
    info.setFooterInfo(footer.c_str(), KyTDInfo::TextLinksActive);

    // The main window shows the message only while it is the active form. Otherwise the dialog
    // opens over the form it reports as active, or without an owner when there is no main window.
    KyMainWindowStatus* mainWindow = KyGetMainWindowStatus();
    if (mainWindow && mainWindow->isActiveForm())
        mainWindow->displayMessage(text.c_str(), chosen->caption, KyMainWindowStatus::MessageError,
                                   u"Function failure.", &info);
    else
        KyTaskDialogMBW(mainWindow ? mainWindow->activeForm() : nullptr, text.c_str(), chosen->caption,
                        MB_SETFOREGROUND | MB_ICONERROR, u"Function failure.", &info);
    return 0;
}

int QXEError(int code, const char16_t* functionName, const char16_t* text)
{
    std::u16string message = u"Quillmark error in function or function call for ";
    message += functionName ? functionName : u"";
    message += u"(): ";
    message += text ? text : u"";
    KyTaskDialogMBW(nullptr, message.c_str(), u"Quillmark Error", MB_SETFOREGROUND | MB_ICONERROR,
                    u"Error in function or function call.", nullptr);
    return code;
}

int QXEError(int code, const char16_t* functionName, int kind)
{
    // Any other kind is reported under the name QXEError itself, yet the caller's code is still
    // returned.
    if (kind == 1) return QXEError(code, functionName, u"nullptr passed for needed parameter");
    return QXEError(code, u"QXEError", u"internal error in QXEError(); an error generated another error");
}

bool QXEConfigurationFolderUsable()
{
    return KySettingsStore::folderUsable();
}

void QXESetEditorConfigurationSource(std::function<int64_t()> source)
{
    std::lock_guard<std::mutex> hold(hookLock);
    editorConfiguration = std::move(source);
}

void QXESetStyleGuard(QXEStyleGuard guard)
{
    std::lock_guard<std::mutex> hold(hookLock);
    // An empty function removes the guard. A run that has already copied the old guard finishes
    // with it.
    styleGuard = std::move(guard);
}
