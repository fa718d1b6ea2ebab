// Where a run of the processor takes its document from and sends what it produces: the document
// given with the run, the run's own job parameters, the results of a validation and the
// processor's error texts.
//
// The base class is the plain command line: the document is a file named on the line, the run adds
// no job parameters, the results stay where the engine wrote them (a file, standard output), and
// error texts go to the message-box layer unless the run wants no dialogs. Whoever serves the run
// another way (the FastCGI responder, one request at a time) derives from it and installs its
// output for exactly that time with QMVCmdRunOutputScope; the job code and cmdvolatileclass::error
// only ever talk to the output installed.
#pragma once

#include <cstdint>

#include "StrStore.h"

class KyTDInfo;
class QWidget;

class QMVCmdRunOutput {
public:
    QMVCmdRunOutput() = default;
    virtual ~QMVCmdRunOutput() = default;
    QMVCmdRunOutput(const QMVCmdRunOutput&) = delete;
    QMVCmdRunOutput& operator=(const QMVCmdRunOutput&) = delete;

    // The document to validate from memory instead of a file; null when the run brings none.
    virtual const StrStore* documentText() const;
    // Sets the run's own parameters on a validation job once the processor's settings are made:
    // the setter's result, 0 when there is nothing to set.
    virtual int32_t setJobParams(int64_t job);
    // After a successful validation, while the results handle is still valid.
    virtual void sendResults(int64_t results);
    // An error or notice of the processor (the arguments of KyTaskDialogMBW); noDialogs: the run
    // wants no dialogs.
    virtual void error(QWidget* owner, const char16_t* text, const char16_t* caption, unsigned int flags,
                       const char16_t* mainInstruction, KyTDInfo* record, bool noDialogs);

    // The plain command line's output: what a slot holding null stands for.
    static QMVCmdRunOutput& plain();
};

// Installs an output in a slot for the scope's lifetime and puts back what the slot held before,
// also when an exception leaves the scope. The output must outlive the scope.
class QMVCmdRunOutputScope {
public:
    QMVCmdRunOutputScope(QMVCmdRunOutput*& slot, QMVCmdRunOutput& output) : slot(slot), previous(slot)
    {
        slot = &output;
    }
    ~QMVCmdRunOutputScope() { slot = previous; }
    QMVCmdRunOutputScope(const QMVCmdRunOutputScope&) = delete;
    QMVCmdRunOutputScope& operator=(const QMVCmdRunOutputScope&) = delete;

private:
    QMVCmdRunOutput*& slot;
    QMVCmdRunOutput* previous;
};
