// The Tools, insertion and print commands' settings from the program object.
#include "KyToolsProgram.h"

#include "QXEBinding.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"
#include "toolsclass.h"
#include "volatileclass.h"

namespace KyToolsProgram {

int64_t engineConfiguration()
{
    // The binding is tested before the run-time state is asked, so no configuration is requested
    // while the engine is not bound.
    if (!prg || !QXEIsBound()) return -1;
    return prg->runtime.getEditorConfiguration();
}

std::u16string lastToolFile()
{
    if (!prg || !prg->toolSettings) return {};
    const StrStore& name = prg->toolSettings->lastToolFile;
    // Built from pointer and length, so the copy does not depend on where a terminator stands.
    return std::u16string(name.c_str(), name.getLength());
}

void setToolFile(const std::u16string& name)
{
    if (prg) prg->runtime.outsideFileName.setString(name.c_str());
}

std::u16string defaultFileExtension()
{
    // "html" stands in only for a missing record; an empty extension in an existing record is
    // returned empty.
    if (!prg || !prg->configRecord) return u"html";
    const StrStore& extension = prg->configRecord->defaultFileExtension;
    return std::u16string(extension.c_str(), extension.getLength());
}

const StringArrayStore* fileFilters()
{
    // Points into the interface record, so it must not be used after that record is gone.
    return prg && prg->interfaceRecord ? &prg->interfaceRecord->fileFilters : nullptr;
}

uint32_t printFlags()
{
    return prg && prg->configRecord ? prg->configRecord->printFlags : 0x0000FFFFu;
}

void setPrintFlags(uint32_t flags)
{
    if (prg && prg->configRecord) prg->configRecord->printFlags = flags;
}

}  // namespace KyToolsProgram
