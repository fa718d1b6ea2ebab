// The plain command line's output.
#include "QMVCmdRunOutput.h"

#include "KyTaskDialogMBW.h"

const StrStore* QMVCmdRunOutput::documentText() const
{
    return nullptr;
}

int32_t QMVCmdRunOutput::setJobParams(int64_t)
{
    return 0;
}

void QMVCmdRunOutput::sendResults(int64_t)
{
    // The job told the engine where to write them.
}

void QMVCmdRunOutput::error(QWidget* owner, const char16_t* text, const char16_t* caption, unsigned int flags,
                            const char16_t* mainInstruction, KyTDInfo* record, bool noDialogs)
{
    if (noDialogs)
        return;
    KyTaskDialogMBW(owner, text, caption, flags, mainInstruction, record);
}

QMVCmdRunOutput& QMVCmdRunOutput::plain()
{
    static QMVCmdRunOutput output;
    return output;
}
