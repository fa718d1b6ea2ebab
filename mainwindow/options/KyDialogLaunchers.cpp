// The launchers of the engine's dialogs and the log-file check.
#include "KyDialogLaunchers.h"

#include "KyFileOps.h"
#include "KyFormContext.h"
#include "KyFormMessages.h"
#include "KyOptionsSettings.h"
#include "KyWindowHelpers.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"

#include <QWidget>

namespace KyDialogLaunchers {

namespace {

// A missing owner becomes handle 0. In Qt, winId() creates the native window if the widget has
// none yet.
QXEOwner ownerOf(QWidget* owner)
{
    return owner ? static_cast<QXEOwner>(owner->winId()) : 0;
}

}  // namespace

bool ShowValidatorOptions(QWidget* owner, unsigned int engineFlags)
{
    // The binding is tested before anything else, since the calls below go into the engine.
    if (!QXEIsBound()) return false;
    const int64_t configuration = KyOptionsSettings::editorConfiguration();
    if (configuration < 0) return false;
    // Has to be a named object that lives to the end of the function, so that it covers the whole
    // time the dialog is open.
    KyFixStyleCrapClass styleHooksOff(static_cast<unsigned int>(KyOptionsSettings::styleInUse()));
    return QXEOpenValidatorOptions(ownerOf(owner), configuration, static_cast<int32_t>(engineFlags)) == 1;
}

int ShowHTMLConfigurationEditor(QWidget* owner, unsigned int engineFlags)
{
    if (!QXEIsBound()) return -1;
    const int64_t configuration = KyOptionsSettings::editorConfiguration();
    if (configuration < 0) return -1;
    KyFixStyleCrapClass styleHooksOff(static_cast<unsigned int>(KyOptionsSettings::styleInUse()));
    const int result = QXEOpenConfigurationEditor(ownerOf(owner), configuration, static_cast<int32_t>(engineFlags));
    // Reached only when the engine itself answered with a negative number. The two early returns
    // also give -1, but without a message.
    if (result < 0) displayStandardMessage(QXEMsgConfigurationEditor);
    return result;
}

bool CheckLogFilename(const std::u16string& path, KyFormFrame& frame)
{
    // An empty path, as configurationText gives without an engine, counts as a missing file and
    // brings up the same message.
    if (!path.empty() && KyFileOps::exists(path.c_str())) return true;
    frame.displayMessage(u"There is currently no log file on disk.", u"Quillmark: No Log File On Disk",
                         KyMessageFlags::Information, u"No log file.", nullptr);
    return false;
}

std::u16string configurationText(int id)
{
    if (!QXEIsBound()) return {};
    const int64_t configuration = KyOptionsSettings::editorConfiguration();
    if (configuration < 0) return {};
    const char16_t* text = QXEGetStringW(configuration, id);
    // The caller gets its own copy of the text, and a null answer becomes an empty text.
    return text ? std::u16string(text) : std::u16string();
}

}  // namespace KyDialogLaunchers
