// The Tools commands.
#include "KyFormCommands.h"
#include "KyToolsFeature.h"

void KyToolsFeature::registerCommands(KyFormCommands& commands)
{
    const std::function<void()> later;   // the command's work is not part of the window yet
    commands.add({
        {u"TidyBtn", u"Pretty Print and Fix", "", later},
        {u"SpellCheckBtnItem", u"Spell Check...", "", later},
        {u"SpellCheckSmallBtn", u"Spell Check (F7)", "", later},
    });
    commands.place("MainToolbarSPX", 40, {u"TidyBtn", u"SpellCheckBtnItem"});
    commands.place("EditorToolbarSPX", 30, {u"SpellCheckSmallBtn"});
}
