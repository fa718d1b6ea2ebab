// The program object's settings as the edit views' set-up reads them.
#include "KyEditViewSettings.h"

#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

namespace KyEditSettings {

KyEditViewSettings read()
{
    // The member defaults stand for whatever is not reached below, so each early return hands back
    // a usable record.
    KyEditViewSettings out;
    if (!prg) return out;
    out.style = prg->styleInUse;
    out.scratchPadsLoaded = (prg->runtime.flags & volatileclass::FlagScratchPadsLoaded) != 0;
    // The two records are tested separately: the style and the interface words can be filled while
    // `present` is still false.
    if (const interfaceclass* ui = prg->interfaceRecord) {
        out.hasInterface = true;
        out.flags2 = ui->flags2;
        out.flags3 = ui->flags3;
        out.flags4 = ui->flags4;
        out.flags40 = ui->flags40;
    }
    const prgconfigclass* config = prg->configRecord;
    if (!config) return out;
    out.present = true;
    out.tabWidth = config->tabWidth;
    out.indentWidth = config->indentWidth;
    out.backgroundColor = config->backgroundColor;
    out.fontColor = config->fontColor;
    out.lineNumberColor = config->lineNumberColor;
    out.selectedLineBgColor = config->selectedLineBgColor;
    config->getMemoFont(nullptr, &out.font, prgconfigclass::MemoFontColor);
    // This is the configured option, whereas scratchPadsLoaded above is run-time state; neither
    // implies the other.
    out.scratchPadsKept = (config->flags40 & prgconfigclass::Flags40ScratchPads) != 0;
    out.scratchPadFile[0] = config->scratchPad1File;
    out.scratchPadFile[1] = config->scratchPad2File;
    return out;
}

int32_t saveLineEnds()
{
    return prg && prg->configRecord ? prg->configRecord->saveLineEnds : prgconfigclass::SaveLineEndsUnix;
}

int32_t styledColor(int32_t color)
{
    // Without a program object the value comes back unresolved, so it may still be a system colour
    // value.
    return prg ? prg->getSystemColor(color) : color;
}

void setWidths(int32_t tabWidth, int32_t indentWidth)
{
    // Both widths change together or not at all, and the next read() returns them.
    if (!prg || !prg->configRecord) return;
    prg->configRecord->tabWidth = tabWidth;
    prg->configRecord->indentWidth = indentWidth;
}

}  // namespace KyEditSettings
