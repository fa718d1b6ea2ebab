// The processing of dropped files.
#include "KyDropProcessing.h"

#include "KyMessageBox.h"
#include "KyTaskDialogMBW.h"

namespace KyDropProcessing {

namespace {

// The failure of one file: the last one only reported, an earlier one asked about. True to go on.
bool reportFailure(QWidget* owner, const char16_t* what, const std::u16string& file, bool last,
                   const char16_t* caption, const char16_t* lastInstruction)
{
    std::u16string text = std::u16string(what) + u"\"" + file + u"\".";
    if (last) {
        // The last file has nothing after it to decide about, so the box only informs and the
        // answer is always false.
        KyTaskDialogMBW(owner, text.c_str(), caption, MB_ICONERROR, lastInstruction);
        return false;
    }
    text += u"\n\nDo you want to continue processing the rest of the dropped files?";
    // Anything but Yes, including closing the box, counts as a refusal and ends the run.
    return KyTaskDialogMBW(owner, text.c_str(), caption, MB_YESNO | MB_ICONERROR, u"Continue processing?") == IDYES;
}

}  // namespace

// "/docs/a.html" gives "a.html"; a name without a slash comes back whole, and one ending in a
// slash gives an empty text.
std::u16string filePart(const std::u16string& name)
{
    const size_t slash = name.find_last_of(u'/');
    return slash == std::u16string::npos ? name : name.substr(slash + 1);
}

int processDroppedFiles(QWidget* owner, const std::vector<std::u16string>& files, unsigned int use,
                        const KyDropSteps& steps)
{
    // Bits other than the two known ones don't count as an action, so they lead here too.
    if (!(use & (UseValidator | UseTool))) {
        KyTaskDialogMBW(owner,
                        u"You must first choose whether you want to use the dragged and dropped file(s) with the "
                        u"validator, the default tool, or both. You can choose this from the Drag and Drop Menu.",
                        u"Quillmark: Drag And Drop Action Not Specified", MB_ICONINFORMATION | MB_SETFOREGROUND,
                        u"Need to specify drag and drop action.");
        return -1;
    }
    const size_t n = files.size();
    int done = 0;
    for (size_t k = 0; k < n; ++k) {
        const std::u16string& file = files[k];
        const bool last = k + 1 == n;
        if (steps.progress) {
            // The text holds only ASCII characters, so widening it char by char is exact. With k =
            // 0 and n = 3 it reads "[1<>3] ".
            const std::string counts = "[" + std::to_string(k + 1) + "<>" + std::to_string(n) + "] ";
            steps.progress(std::u16string(counts.begin(), counts.end()) + filePart(file));
        }
        bool ok = true;
        // A step that isn't supplied counts as neither run nor failed.
        if ((use & UseTool) && steps.runTool && steps.runTool(file) < 0) {
            ok = false;
            // A Yes here goes on with the same file: it is still validated below, though it no
            // longer counts as done. A No leaves the loop, so its validation is skipped as well.
            if (!reportFailure(owner, u"An error occurred attempting to use the tool on the document ", file, last,
                               u"Quillmark: Error Using Tool On Dropped File", u"Error using tool."))
                break;
        }
        if (use & UseValidator) {
            if (steps.validate && steps.validate(file) < 0) {
                ok = false;
                if (!reportFailure(owner, u"An error occurred attempting to validate the document ", file, last,
                                   u"Quillmark: Error Using Validator On Dropped File", u"Error validating document."))
                    break;
            }
            // The pause also follows a failed validation the user chose to pass over. After the
            // last file there is none.
            if (!last && steps.pauseBetweenValidations && steps.pauseBetweenValidations() && steps.sleep)
                steps.sleep(PauseMilliseconds);
        }
        // A file counts once, and only when no step that ran on it failed.
        if (ok) ++done;
    }
    return done;
}

}  // namespace KyDropProcessing
