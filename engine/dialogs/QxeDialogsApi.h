/* The engine's dialogs: a small Qt library (qxevalidator-dialogs.so) that the engine loads beside
 * itself when a dialog is asked for, so that the engine links no Qt and qmvcmd loads none for its
 * other commands. Only C crosses between them: texts are UTF-8, settings travel as lines of the
 * engine's settings file ("flag.<id>=", "int.<id>=", "text.<id>="). No entry point lets an
 * exception out.
 */
#ifndef QXEDIALOGSAPI_H
#define QXEDIALOGSAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Answers of the dialogs. */
enum QxeDialogAnswer {
    QxeDialogNo = 0,          /* cancelled, closed, "No" */
    QxeDialogYes = 1,         /* accepted, "Yes", the button asking for more (About: the update check) */
    QxeDialogNotHere = -1,    /* not on the QApplication's thread (a worker's run): nobody is asked */
    QxeDialogNoDisplay = -3   /* no QApplication and no display to make one on (said on standard error) */
};

/* Receives a text from a dialog (its values when accepted). */
typedef void (*QxeDialogsPut)(void* context, const char* utf8);
/* Checks a text; null when it is good, else why not (valid until the next call). */
typedef const char* (*QxeDialogsCheck)(void* context, const char* utf8);

/* A QApplication for the dialogs: the process's own, or (with make) one made now when there is a
 * display. QxeDialogYes when there is one and the caller is on its thread, QxeDialogNo without one
 * and without make, QxeDialogNotHere on another thread. */
typedef int32_t (*QxeDialogsReadyFn)(int32_t make);
/* The validator options: the message groups and the link checker's settings in `values`; on OK
 * the changed lines go to put. `flags` are QXEOptionsDialogFlags (the page to open). */
typedef int32_t (*QxeDialogsOptionsFn)(uint64_t owner, int32_t flags, const char* values, QxeDialogsPut put,
                                       void* context);
/* A text file edited as text; OK passes the text through check first, then to put. */
typedef int32_t (*QxeDialogsEditFn)(uint64_t owner, const char* title, const char* path, const char* text,
                                    QxeDialogsCheck check, QxeDialogsPut put, void* context);
/* A file name chosen in a file dialog (save: a name to write) goes to put. */
typedef int32_t (*QxeDialogsFileFn)(uint64_t owner, int32_t save, const char* title, const char* filter,
                                    const char* start, QxeDialogsPut put, void* context);
/* The About box (text: the program's name and version first, then the engine's lines);
 * QxeDialogYes when the user asks for the update check. */
typedef int32_t (*QxeDialogsAboutFn)(uint64_t owner, const char* text);
/* A question with Yes and No. */
typedef int32_t (*QxeDialogsAskFn)(uint64_t owner, const char* title, const char* question);
/* A warning with OK: what went wrong with something the user asked for. */
typedef int32_t (*QxeDialogsTellFn)(uint64_t owner, const char* title, const char* text);
/* The convert tool's question: the encoding (code page and byte-order mark) and line ends
 * (QXEConvertLineEnd) to convert `file` to, starting from the values given; on QxeDialogYes the
 * values are the chosen ones. */
typedef int32_t (*QxeDialogsConvertFn)(uint64_t owner, const char* file, int32_t* codePage, int32_t* byteOrderMark,
                                       int32_t* lineEnd);

#ifdef __cplusplus
}
#endif

#endif
