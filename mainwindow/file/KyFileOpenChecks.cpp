// The open pipeline's checks before a document exists: the program's own temporary files and the
// file type (target lists to the Batch Wizard, binary and unknown files).
#include "FileStore.h"
#include "KyCommandWord.h"
#include "KyFile.h"
#include "KyFileOps.h"
#include "KyFileTarget.h"
#include "KyPath.h"
#include "KyFileName.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "StrStore.h"
#include "prgclass.h"
#include "prgconfigclass.h"

#include "fileinfoclass.h"

#include "AddNewFileTabArgsClass.h"
#include "KyFileFeature.h"

#include <QMainWindow>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Args = AddNewFileTabArgsClass;

// The editor's own temporary files start with this (a folder separator before it).
constexpr const char16_t* TempFileMark = u"/~qmv_";

// Extensions of files the editor never opens.
constexpr const char16_t* BinaryExtensions[] = {u"exe", u"dll", u"gif", u"png", u"bmp", u"bin",
                                                u"dat", u"dsk", u"raw", u"jpg", u"zip"};

// The list holds extensions without a dot, so the caller must pass them that way too. The whole
// extension has to match: "png" is found, "png2" is not, and an empty extension gives false.
bool isBinaryExtension(const StrStore& extension)
{
    for (const char16_t* each : BinaryExtensions)
        if (KyWide::icmp(extension.c_str(), each) == 0) return true;
    return false;
}

// Used for the name shown in the last question of the type check. A null path gives an empty
// string, a path without a slash comes back whole, and "/home/a.txt" gives "a.txt" because the
// slash is at 5 and the copy starts at 6.
std::u16string filePart(const char16_t* path)
{
    std::u16string p(path ? path : u"");
    const size_t slash = p.find_last_of(u'/');
    return slash == std::u16string::npos ? p : p.substr(slash + 1);
}

constexpr const char16_t* TextOnlyFooter = u"The editor is designed for editing text-based files only.";

// Returns 1 so that a caller can show the message and set request.result in one statement.
int refuse(QWidget* owner, const std::u16string& instruction)
{
    KyTDInfo info;
    info.setFooterInfo(TextOnlyFooter, 0);
    KyTaskDialogMBW(owner, nullptr, u"Quillmark: Cannot Open in Editor", MB_OK | MB_ICONINFORMATION,
                    instruction.c_str(), &info);
    return 1;
}

}  // namespace

// For a single file nothing is installed, so refusedFiles stays null and a refusal shows its own
// dialog. Otherwise the feature keeps a pointer into this object, which must therefore outlive the
// opens it covers.
KyFileFeature::RefusalsTogether::RefusalsTogether(KyFileFeature& feature, bool several) : feature(feature)
{
    // An outer batch collects for the inner ones.
    if (!several || feature.refusedFiles) return;
    feature.refusedFiles = &names;
    installed = true;
}

// Shows the collected refusals in one dialog, one per line. An object that did not install its
// list leaves here at once, so an inner batch neither clears the outer list nor reports early.
KyFileFeature::RefusalsTogether::~RefusalsTogether()
{
    if (!installed) return;
    // Cleared before the early return and before the dialog: names dies with this object, and a
    // refusal arriving while the dialog is up must not change the list being shown.
    feature.refusedFiles = nullptr;
    if (names.empty() || feature.isShuttingDown()) return;
    std::u16string text;
    for (const std::u16string& each : names) text += (text.empty() ? u"" : u"\n") + each;
    const std::u16string instruction =
        u"Cannot open " + KyWide::format(u"%I64u", static_cast<unsigned long long>(names.size()))
        + (names.size() == 1 ? u" file." : u" files.");
    KyTDInfo info;
    info.setFooterInfo(TextOnlyFooter, 0);
    KyTaskDialogMBW(&feature.context.frame.mainWindow(), text.c_str(), u"Quillmark: Cannot Open Files",
                    MB_OK | MB_ICONINFORMATION, instruction.c_str(), &info);
}

// True means the refusal is on the batch's list and the caller must show no dialog; false means
// the caller has to report it itself. The reason comes without a final period, which is added
// here.
bool KyFileFeature::collectRefusal(const char16_t* name, const std::u16string& reason)
{
    if (!refusedFiles) return false;
    refusedFiles->push_back(u"\"" + std::u16string(name ? name : u"") + u"\": " + reason + u".");
    return true;
}

// As in the other checks that return bool, true lets the open go on, and false stops it with
// request.result already set.
bool KyFileFeature::addNewFileTab_CheckForTempFile(AddNewFileTabArgsClass& request)
{
    const char16_t* name = request.name;
    // The mark includes its slash and is searched for in the whole path. "/tmp/~qmv_1" asks, a
    // bare "~qmv_1" does not, and a folder whose name starts with the mark asks for the files
    // inside it.
    if (!name || KyStuff::getStringStartIndexNoCase(name, TempFileMark) < 0) return true;
    std::u16string text = u"This appears to be a Quillmark temporary file.\n\nThe file is \"";
    text += name;
    text += u"\".";
    showOpenRunTabs();
    const int answer = KyTaskDialogMBW(&context.frame.mainWindow(), text.c_str(), u"Quillmark: Open this Document?",
                                       MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND, u"Open this file anyway?");
    if (answer != IDNO) return true;
    request.result = 4;
    return false;
}

bool KyFileFeature::addNewFileTab_CheckReadable(AddNewFileTabArgsClass& request)
{
    // Asked before anything opens the file: a pipe without a writer would hold the window, and a
    // device would be read without end. The words are those of the command-line processor.
    const std::u16string reason = KyFile::refusalReasonFor(request.name);
    if (reason.empty()) return true;
    // Set before the refusal is collected, because that branch returns without a dialog and the
    // result must be in place by then.
    request.result = 1;
    if (collectRefusal(request.name, reason)) return false;
    const std::u16string text = u"Cannot open \"" + std::u16string(request.name) + u"\": " + reason + u".";
    showOpenRunTabs();
    KyTaskDialogMBW(&context.frame.mainWindow(), text.c_str(), u"Quillmark: Cannot Open File",
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND, u"Can't open file.");
    request.result = 1;
    return false;
}

// Returns nothing, as no outcome here stops the open: it decides what the file holds when it is
// loaded and which leftovers stay on disk. It has to run before the load, or a restored copy would
// not be what the user sees.
void KyFileFeature::addNewFileTab_CheckSaveLeftovers(AddNewFileTabArgsClass& request)
{
    const std::string target = KyPath::toBytes(request.name);
    const std::vector<KyFileTarget::Leftover> leftovers = KyFileTarget::saveLeftovers(target);
    if (leftovers.empty()) return;
    auto remove = [](const KyFileTarget::Leftover& each) { KyFileOps::deleteFile(KyPath::fromBytes(each.path).c_str()); };
    // Newest first: only the newest whole copy can be the version the user last saved.
    const KyFileTarget::Leftover* offered = leftovers.front().newer ? &leftovers.front() : nullptr;
    // With no newer copy in front, offered stays null, no question is asked, and the loop at the
    // end removes all leftovers.
    if (offered) {
        const std::u16string copy = KyPath::fromBytes(offered->path);
        const std::u16string text = u"A save of \"" + std::u16string(request.name)
                                    + u"\" did not finish, and left a whole copy of the newer version in \"" + copy
                                    + u"\".\n\nUse the newer copy to put it in place of the file, or remove it to keep the "
                                      u"file as it is.";
        KyTDInfo info;
        info.addButton_Custom(u"&Use the Newer Copy");
        info.addButton_Custom(u"&Remove the Copy");
        // The custom buttons answer with 100 and 101 in the order they were added, so changing
        // that order means changing the tests below.
        info.defaultButton = 100;
        info.setFooterInfo(u"Cancel opens the file as it is and keeps the copy for later.", 0);
        info.flags |= KyTDInfo::AddCancel | KyTDInfo::RemoveOK;
        showOpenRunTabs();
        const int answer = KyTaskDialogMBW(&context.frame.mainWindow(), text.c_str(), u"Quillmark: Unfinished Save",
                                           MB_ICONQUESTION | MB_SETFOREGROUND, u"Use the newer copy of this document?",
                                           &info);
        // After a successful restore the final loop skips this entry by its address and removes
        // the others.
        if (answer == 100) {
            if (!KyFileTarget::restoreLeftover(*offered, target)) {
                const std::u16string failed = u"The newer copy \"" + copy + u"\" could not be put in place: "
                                              + KyWide::fromUtf8(std::strerror(errno)) + u".";
                KyTaskDialogMBW(&context.frame.mainWindow(), failed.c_str(), u"Quillmark: Unfinished Save",
                                MB_OK | MB_ICONERROR, u"Can't use the newer copy.");
                // Leaves before the final loop, so a failed restore deletes no leftover and the
                // file still opens.
                return;
            }
        } else if (answer == 101) {
            remove(*offered);
        } else {
            return;   // everything stays until the next open
        }
    }
    // What remains is stale: parts of saves that died, whole copies older than the file.
    for (const KyFileTarget::Leftover& each : leftovers)
        if (&each != offered) remove(each);
}

// Works from the cheapest evidence to the dearest: the type by name, the extension, then the
// content, and the user is asked last.
bool KyFileFeature::addNewFileTab_CheckFileType(AddNewFileTabArgsClass& request)
{
    const char16_t* name = request.name;
    if ((request.flags & Args::FlagNoTypeCheck) || !name) return true;

    const int kind = fileinfoclass::getFileType(name, nullptr, 0);
    if (kind != fileinfoclass::KindUnknown && kind != fileinfoclass::KindNoExtension) return true;
    // A configured type for files without an extension counts as recognition, so "README" opens
    // with no question once that setting is filled.
    if (kind == fileinfoclass::KindNoExtension && prg && prg->configRecord
        && prg->configRecord->noExtensionFileTypeID.getLength() > 0)
        return true;
    // A question or a refusal may follow: the window shows whole under a dialog.
    showOpenRunTabs();

    StrStore extension;
    KyStuff::getFilenameExtension2(extension, StrStore(name), 0x1);
    bool listDeclined = false;
    if (KyWide::icmp(extension.c_str(), u"lst") == 0) {
        const int answer = KyTaskDialogMBW(
            &context.frame.mainWindow(),
            u"The file extension indicates that this may be a Batch Wizard target list.\n\nWould you like to open "
            u"this file in the Batch Wizard?",
            u"Quillmark: Open in Batch Wizard?", MB_YESNO | MB_ICONQUESTION, u"Open this file in the Batch Wizard?");
        if (answer == IDYES) {
            // The name goes as one quoted word, so that nothing in it can read as another switch.
            const std::u16string command = u"-b0x " + KyCommandWord::quoteAlways(name);
            if (prg) prg->runtime.addCommand(command.c_str(), 0);
            request.result = 3;
            return false;
        }
        // Remembered so that the last question leaves out the text about an unrecognizable type,
        // the user having just answered one about this extension.
        listDeclined = true;
    }

    // Both conditions must hold, as in "/Temporary Internet Files/page[1]". The bracket ending
    // hides the real extension, so the file is marked as HTML here and skips the content check.
    if (KyStuff::getStringStartIndexNoCase(name, u"temporary internet files") >= 0
        && KyStuff::endsWithNoCase(name, u"]")) {
        request.flags |= Args::FlagKindHTML;
        return true;
    }

    if (isBinaryExtension(extension)) {
        if (collectRefusal(name, u"files of type \"" + std::u16string(extension.c_str()) + u"\" are not opened in the editor")) {
            request.result = 1;
            return false;
        }
        request.result =
            refuse(&context.frame.mainWindow(),
                   u"Cannot open files of type \"" + std::u16string(extension.c_str()) + u"\" in the editor.");
        return false;
    }

    unsigned int sniffed = 0;
    if (FileStore::looksLikeHTML(name, &sniffed)) return true;
    // Reached only when the content did not pass as HTML, so that verdict wins over the binary
    // bit.
    if (sniffed & 0x1) {
        if (collectRefusal(name, u"binary files are not opened in the editor")) {
            request.result = 1;
            return false;
        }
        request.result = refuse(&context.frame.mainWindow(), u"Cannot open binary files in the editor.");
        return false;
    }

    KyTDInfo info;
    std::u16string text;
    if (!listDeclined) {
        text = u"The file \"" + filePart(name) + u"\" does not have a recognizable file type.\n\n";
        info.setFooterInfo(u"You can add your own recognizable file types using the 'File Types' page at 'Options > "
                           u"Editor Options' to avoid this message in the future.",
                           0);
    }
    text += u"Would you like to open this file in the editor anyway?";
    info.setVerificationText(u"Open 'File Types' options page");
    const int answer = KyTaskDialogMBW(&context.frame.mainWindow(), text.c_str(), u"Quillmark: Open in Editor?",
                                       MB_YESNO | MB_ICONQUESTION, u"Open in editor?", &info);
    // The check box counts whatever the answer: with No the options page is still requested, while
    // the file stays closed.
    if ((info.resultBits & KyTDInfo::ResultVerified) && prg)
        prg->runtime.addCommand(u"-EditorOptionsOpenFileTypesPage", 0);
    if (answer == IDNO) {
        request.result = 1;
        return false;
    }
    return true;
}
