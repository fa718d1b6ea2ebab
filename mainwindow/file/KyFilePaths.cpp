// Which names name one file. On Linux case counts in names, so two names that differ only in case
// are two files; one file may have several names through links, and "a/./b" and "a/b" are one name.
// The open pipeline asks for every file it opens, so what each open document's file is (device and
// inode) is looked up once per path and kept, and looked up again only when it matches.
#include "KyPath.h"
#include "KyWide.h"
#include "StrStore.h"

#include "fileinfoclass.h"

#include "KyFileFeature.h"

#include <algorithm>

namespace {

bool identity(const char16_t* name, KyFileTarget::Identity& out)
{
    return name && *name && KyPath::fileIdentity(name, out);
}

// The name with "." and ".." and doubled "/" taken out (absolute names only).
std::u16string collapsed(const char16_t* name)
{
    std::u16string text(name ? name : u"");
    if (text.empty() || text[0] != u'/') return text;
    return KyPath::collapseSegments(text, u'/', 1);
}

}  // namespace

bool KyFileFeature::sameFile(const char16_t* a, const char16_t* b)
{
    if (!a || !b || !*a || !*b) return false;
    if (KyWide::cmp(a, b) == 0) return true;
    KyFileTarget::Identity first, second;
    if (identity(a, first) && identity(b, second)) return first == second;
    return collapsed(a) == collapsed(b);
}

bool KyFileFeature::identityOf(fileinfoclass* document, FileIdentity*& out)
{
    auto it = std::find_if(identities.begin(), identities.end(),
                           [document](const auto& entry) { return entry.first == document; });
    if (it == identities.end()) {
        // Records of closed documents go when the list has grown past the open ones.
        if (identities.size() > 2 * window.documentRecords()->size() + 8) {
            std::erase_if(identities, [this](const auto& entry) {
                PointerArrayManagerT<fileinfoclass>* open = window.documentRecords();
                for (size_t i = 0; i < open->size(); ++i)
                    if (open->at(i) == entry.first) return false;
                return true;
            });
        }
        identities.emplace_back(document, FileIdentity{});
        it = identities.end() - 1;
    }
    FileIdentity& known = it->second;
    if (!known.known || KyWide::cmp(known.path.c_str(), document->path.c_str()) != 0) {
        known.path.setString(document->path.c_str());
        KyFileTarget::Identity file;
        known.known = identity(document->path.c_str(), file);
        known.device = file.device;
        known.inode = file.inode;
    }
    out = &known;
    return known.known;
}

fileinfoclass* KyFileFeature::findOpenDocument(const StrStore& name)
{
    PointerArrayManagerT<fileinfoclass>* open = window.documentRecords();
    if (!open || name.getLength() == 0) return nullptr;
    for (size_t i = 0; i < open->size(); ++i) {
        fileinfoclass* document = open->at(i);
        if (document && document->path.getLength() == name.getLength()
            && KyWide::cmp(document->path.c_str(), name.c_str()) == 0)
            return document;
    }
    KyFileTarget::Identity wanted;
    if (!identity(name.c_str(), wanted)) {
        const std::u16string plain = collapsed(name.c_str());
        for (size_t i = 0; i < open->size(); ++i) {
            fileinfoclass* document = open->at(i);
            if (document && document->localFile && collapsed(document->path.c_str()) == plain) return document;
        }
        return nullptr;
    }
    for (size_t i = 0; i < open->size(); ++i) {
        fileinfoclass* document = open->at(i);
        if (!document || !document->localFile || document->path.getLength() == 0) continue;
        FileIdentity* known = nullptr;
        if (!identityOf(document, known) || known->device != wanted.device || known->inode != wanted.inode) continue;
        // What is kept may be old: a save by rename gives the file a new inode and frees the old
        // one, which the next new file may get. A match is looked at again before it counts.
        KyFileTarget::Identity now;
        known->known = identity(document->path.c_str(), now);
        known->device = now.device;
        known->inode = now.inode;
        if (known->known && now == wanted) return document;
    }
    return nullptr;
}
