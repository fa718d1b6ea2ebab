// CommandArgumentStuff: the editor's idle-time command processor, the only consumer of the
// run-time state's command queue. Each entry is one command line in the command language
// (KyCommandWord): its first word selects one of the commands below; an entry whose first word is
// no command is a list of files to open, each word one name (double quotes keep a name with
// blanks or quotes in one word, so no name can turn into a command).
//
// Commands, tested in this order (exact unless a prefix length is given; case-insensitive unless
// marked):
//   -LinkCheckMessage <percent>   link-check progress from the engine (101: finished)
//   -SearchNext (case-sensitive)  repeats the last find
//   -1 -2 -3 -4 -6 (case-sensitive) the engine's options dialog, configuration editor, the Batch
//                                 Wizard options, the editor options; -6 does nothing
//   -BringToFront  -x             the main window to the front; the file associations removed
//   -bwofile <file> (prefix 8)    the Batch Wizard options file
//   -b, -b0..-b9 [X] <list> (prefix 2)  a Batch Wizard run (tool from the third character; X: load
//                                 only); a started run is a stop mark
//   -Quit (prefix 5)              quit requested (a stop mark)
//   -IFACETIPFLAG... (4, case-sensitive), -PAUSE (a stop mark), -ShowStartupTips,
//   -CheckForUpdates[2|3], -CheckForFileTimeChange, -EditorOptionsOpenFileTypesPage,
//   -MaximizeWebBrowserPanelSPX, -veofile <file> (prefix 8), -FileExit,
//   -ViewWebBrowserClick and -WBClickWorkFlag4 (case-sensitive)
//
// What a command does in a window goes through the main window's roles (KyMainWindowCommands.h,
// KyWindowFeatureCommands.h, KyWindowTips.h, KyBatchWizardOpener.h, status texts through
// KyMainWindowStatus.h) and the Batch Wizard window's link (KyBatchWizardLink.h); a command whose
// role no window carries does nothing. After a stop mark the rest of the queue waits for the next call.
//
// Threads: the user-interface thread only. The program's command mutex is taken with try-lock, so
// a command that runs a nested event loop (a dialog) meets a second call that returns at once.
#pragma once

namespace CommandArgumentStuff {

// Runs the queued commands (see above). Returns at once without a program object, with an empty
// queue, while the Batch Wizard has a job or runs, or while another call is under way.
void process();

// The last link-check percentage reported (0 at start and after "101"). For tests.
int lastLinkCheckPercent();
void resetLinkCheckPercent();

}  // namespace CommandArgumentStuff
