// The Search commands.
#include "KyFormCommands.h"
#include "KySearchFeature.h"

void KySearchFeature::registerCommands(KyFormCommands& commands)
{
    const std::function<void()> later;   // the command's work is not part of the window yet
    commands.add({
        {u"SearchFind", u"&Find...", "Ctrl+F", later},
        {u"SearchFindNext", u"&Next", "F3", later},
        {u"SearchReplace", u"&Replace...", "Ctrl+H", later},
        {u"SearchFindMatchingTag", u"Find &Matching Tag", "Ctrl+M", later},
        {u"SearchFindBtn", u"Find", "", later},
        {u"SearchReplaceBtn", u"Replace", "", later},
    });
    commands.place("Search1", 10, {u"SearchFind", u"SearchFindNext", u"SearchReplace", u"SearchFindMatchingTag"});
    commands.place("MainToolbarSPX", 20, {u"SearchFindBtn", u"SearchReplaceBtn"});
}
