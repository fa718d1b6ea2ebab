// Placeholders of a target's report section until the report files exist: the section is only
// marked open and no message table is written.
#include "BatchWizTargetClass.h"

void BatchWizTargetClass::report_Prepare()
{
    flags2 |= Flag2ReportOpen;
}

void BatchWizTargetClass::report_AddMessageTable(int64_t results)
{
    (void)results;
}
