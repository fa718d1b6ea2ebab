// Saving the scratch pads and listing template files.
#include "KyEditFiles.h"

#include "KyCodePage.h"
#include "KyDirectoryList.h"
#include "KyEditDocument.h"
#include "KyEditSetup.h"
#include "KyEditViewSetup.h"
#include "KyException.h"
#include "KyFileOps.h"
#include "KyMemoryStream.h"
#include "KyWide.h"
#include "KyEditViewSettings.h"
#include "StrStoreEx.h"

#include <string>
#include <vector>

namespace {

// A file-name pattern with "*" and "?", matched without case as the desktop's file dialogs do.
bool matches(const char16_t* name, const char16_t* pattern)
{
    // With the pattern used up, the name must be used up too: "a?" matches "ab" but not "abc".
    if (!*pattern) return !*name;
    if (*pattern == u'*') {
        // The star tries each tail of the name, the empty one included, since the end is tested
        // only after the attempt. For "*.txt" and "a.txt" the first try at "a.txt" fails and the
        // second, at ".txt", succeeds.
        for (const char16_t* rest = name;; ++rest) {
            if (matches(rest, pattern + 1)) return true;
            if (!*rest) return false;
        }
    }
    // The pattern still wants a character here. Leaving now also keeps name + 1 below from
    // stepping past the terminator.
    if (!*name) return false;
    if (*pattern != u'?' && KyWide::toLower(*pattern) != KyWide::toLower(*name)) return false;
    return matches(name + 1, pattern + 1);
}

bool endsWithTxt(const std::u16string& name)
{
    // The size test comes first so that the pointer never starts before the string. A name that is
    // just ".txt" passes.
    return name.size() >= 4 && KyWide::icmp(name.c_str() + name.size() - 4, u".txt") == 0;
}

bool isRobots(const std::u16string& name)
{
    return KyWide::icmp(name.c_str(), u"robots") == 0 || KyWide::icmp(name.c_str(), u"robots.txt") == 0;
}

// A pad's file as this window last read or wrote it.
struct PadFile {
    // False means that nothing is known of the file, and KySaveScratchPads then leaves the pad
    // alone. A file known to be absent is noted with present false, which is a state a save can
    // compare.
    bool noted = false;
    bool present = false;
    std::string bytes;
    // Comparing the bytes along with both flags makes a file that was created, deleted or
    // rewritten since count as changed, without relying on file times.
    bool operator==(const PadFile&) const = default;
};
// Indexed by pad number like KyScratchPadEditDoc. Both start un-noted, so no pad is saved before
// KyNoteScratchPadFile has recorded its file.
PadFile padFiles[2];

PadFile readPadFile(const char16_t* file)
{
    PadFile out;
    out.noted = true;
    if (!KyFileOps::exists(file)) return out;
    KyMemoryStream bytes;
    try {
        bytes.LoadFromFile(file);
    } catch (const Exception&) {
        out.noted = false;   // unreadable: nothing known, so nothing written over it
        return out;
    }
    out.present = true;
    out.bytes.assign(static_cast<const char*>(bytes.Memory()), static_cast<size_t>(bytes.Size()));
    return out;
}

std::u16string padText(const PadFile& file)
{
    std::string_view bytes(file.bytes);
    // The mark is no part of the text; left in, it would spoil the prefix comparison in merged.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return KyWide::fromUtf8(bytes);
}

// The other window's text, then what this window added to the text both started from (all of this
// window's text when it did not only add at the end).
std::u16string merged(const PadFile& theirs, const PadFile& base, const std::u16string& mine)
{
    std::u16string out = padText(theirs);
    const std::u16string start = base.present ? padText(base) : std::u16string();
    // With base "a\n", mine "a\nb\n" and theirs "a\nc\n", added is "b\n" and the result
    // "a\nc\nb\n". An absent base gives an empty start, which every text begins with, so all of
    // mine counts as added.
    std::u16string added = mine.starts_with(start) ? mine.substr(start.size()) : mine;
    // Text that the other window's file already holds whole is not appended a second time.
    if (added.empty() || out.find(mine) != std::u16string::npos) return out;
    // Without this break the first added line would run on from their last one: "c" and "b" would
    // become "cb".
    if (!out.empty() && out.back() != u'\n' && added.front() != u'\n') out += u'\n';
    return out + added;
}

}  // namespace

void KyNoteScratchPadFile(int pad, const char16_t* file)
{
    if (pad < 0 || pad > 1) return;
    // A null or empty file name puts the pad back to un-noted, which stops its saving.
    padFiles[pad] = file && *file ? readPadFile(file) : PadFile();
}

void KySaveScratchPads(bool merge)
{
    const KyEditViewSettings config = KyEditSettings::read();
    if (!config.present || !config.scratchPadsKept || !config.scratchPadsLoaded) return;
    for (int pad = 0; pad < 2; ++pad) {
        KyEditDocument* document = KyScratchPadEditDoc[pad];
        const StrStore& file = config.scratchPadFile[pad];
        if (!document || !document->isModified() || !file.getLength()) continue;
        const PadFile now = readPadFile(file.c_str());
        // Both readings must be known before they can be compared. A skipped pad stays modified
        // and is tried again at the next call.
        if (!now.noted || !padFiles[pad].noted) continue;
        if (!(now == padFiles[pad])) {
            if (!merge) continue;
            document->setText(merged(now, padFiles[pad], document->text()));
        }
        try {
            // The order matters: the modified flag is cleared only once the save has not thrown,
            // and the file is read back last to become the base of the next comparison.
            KySaveToFile(document, file.c_str(), KyCodePage::CP_UTF8, true, nullptr);
            document->setModified(false);
            padFiles[pad] = readPadFile(file.c_str());
        } catch (...) {
            // A pad that cannot be written keeps its changes for the next try.
        }
    }
}

void KyLoadTemplatesFromFile(PointerArrayManagerT<StrStoreEx>* list, const StrStore& pattern)
{
    if (!list) return;
    const std::u16string whole(pattern.c_str(), pattern.getLength());
    const size_t slash = whole.rfind(u'/');
    // The slash stays with the folder, so "/a*.txt" opens "/" and not an empty name.
    const std::u16string folder = slash == std::u16string::npos ? u"." : whole.substr(0, slash + 1);
    const std::u16string spec = slash == std::u16string::npos ? whole : whole.substr(slash + 1);
    KyDirectoryList entries;
    if (!entries.open(folder.c_str())) return;
    std::vector<std::u16string> names;
    bool robotsTaken = false;
    KyDirectoryList::Entry entry;
    while (entries.next(entry)) {
        // The ending is tested besides the pattern because a pattern such as "*" lets other files
        // through, and the next line cuts four characters unchecked.
        if (entry.isDirectory || !matches(entry.name.c_str(), spec.c_str()) || !endsWithTxt(entry.name)) continue;
        std::u16string name = entry.name.substr(0, entry.name.size() - 4);
        if (isRobots(name)) {
            if (robotsTaken) continue;
            robotsTaken = true;
        }
        // Binary search without case; an equal name goes before the one found.
        size_t low = 0, high = names.size();
        // Names before low sort below the new one, and names from high on are equal or above. With
        // "a", "b" in the list and "B" to place, the search ends at 1, just before "b".
        while (low < high) {
            const size_t middle = (low + high) / 2;
            if (KyWide::icmp(names[middle].c_str(), name.c_str()) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(low), std::move(name));
    }
    for (const std::u16string& name : names) {
        auto* item = new StrStoreEx();
        item->setString(name.c_str());
        list->add(item);
    }
}
