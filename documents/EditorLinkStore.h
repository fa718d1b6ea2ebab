// The links of a validated document: one record per link the engine found (EditorLinkStore_Main),
// reached through a location that says where it stands in the text (EditorLinkStore_Loc), the pools
// that hold the texts many links repeat (EditorLinkStoreSupport), and the list of locations with
// its counters (EditorLinkList).
//
// fileinfoclass::createLinkArray builds a list from a validation result (fileinfoclassLinks.cpp);
// the link checker reads its results into the records and counts them by category into the
// counters. A record's pool pointers point at the pool's single copy of a text, so equal texts of
// one list are equal pointers; pools only grow and outlive every rebuild of their list.
//
// A list and its records are used by one thread at a time; each pool guards itself.
#pragma once

#include <cstdint>
#include <memory>

#include "PointerArrayManagerT.h"
#include "StrStore.h"
#include "StringArrayStoreEx.h"

class VarStore;

// The pools of one list.
class EditorLinkStoreSupport {
public:
    EditorLinkStoreSupport() = default;
    EditorLinkStoreSupport(const EditorLinkStoreSupport&) = delete;
    EditorLinkStoreSupport& operator=(const EditorLinkStoreSupport&) = delete;

    StringArrayStoreEx agents;
    StringArrayStoreEx linkTypes;
    StringArrayStoreEx statusStrings;
    StringArrayStoreEx expectedMediaTypes;
};

// One link.
class EditorLinkStore_Main {
public:
    // Record flags (flags).
    static constexpr uint32_t FlagHandedOver = 0x1;      // given to the link checker (or never to be)
    static constexpr uint32_t FlagCredentials = 0x2;     // username and password copied from the web origin
    static constexpr uint32_t FlagCSS = 0x4;
    static constexpr uint32_t FlagJavaScript = 0x8;
    static constexpr uint32_t FlagNoAbsolute = 0x20;     // no absolute address could be computed
    static constexpr uint32_t FlagNoCheck = 0x40;
    static constexpr uint32_t FlagImage = 0x80;
    static constexpr uint32_t FlagAudio = 0x100;
    static constexpr uint32_t FlagVideo = 0x200;
    static constexpr uint32_t FlagXML = 0x2000;
    static constexpr uint32_t FlagPNG = 0x4000;
    static constexpr uint32_t FlagDnsPrefetch = 0x8000;  // the link type is exactly "dns-prefetch"
    static constexpr uint32_t FlagFont = 0x10000;
    static constexpr uint32_t FlagJSON = 0x20000;
    static constexpr uint32_t FlagEngineMarked = 0x40000;  // the engine's own mark, for the Batch Wizard
    // The kinds whose received media type is checked.
    static constexpr uint32_t KindMask = FlagCSS | FlagJavaScript | FlagImage | FlagAudio | FlagVideo | FlagXML
                                         | FlagPNG | FlagFont | FlagJSON;

    // Status categories (category); -1 counts as not checked.
    static constexpr int8_t CategoryNotChecked = 1;
    static constexpr int8_t CategoryGood = 2;
    static constexpr int8_t CategoryBad = 3;
    static constexpr int8_t CategoryWarning = 4;

    // Status texts the list gives.
    static constexpr const char16_t* StatusNotChecked = u"[not checked]";
    static constexpr const char16_t* StatusNoAbsolute = u"Can't compute abs path";
    static constexpr const char16_t* StatusCheckMediaType = u"Check Media Type";
    static constexpr const char16_t* TypeNotAvailable = u"[not available]";

    EditorLinkStore_Main();
    explicit EditorLinkStore_Main(EditorLinkStoreSupport* pools);
    EditorLinkStore_Main(const EditorLinkStore_Main&) = delete;
    EditorLinkStore_Main& operator=(const EditorLinkStore_Main&) = delete;
    ~EditorLinkStore_Main();

    // ---- reading ----
    const StrStore& getLink() const { return absoluteLink; }
    // The text, or null when the field is absent.
    const char16_t* getActualLink() const { return actualLink ? actualLink->c_str() : nullptr; }
    const char16_t* getStatusString() const { return statusString ? statusString->c_str() : nullptr; }
    const StrStore* getLinkType() const { return linkType; }
    uint64_t getNumBytes() const { return numBytes; }
    const StrStore* getContentTypeString() const { return contentTypeString.get(); }
    // The decoded address: a copy, the address itself (decoding changed nothing), or null.
    const StrStore* getAbsDecoded() const { return absDecodedIsLink ? &absoluteLink : absDecoded.get(); }
    // The local path of a "file:" address (made when asked: a page's thousands of links rarely are);
    // false for any other.
    bool getLocalPath(StrStore& out) const;
    bool isBad() const { return category == CategoryBad; }
    // The check comment and the validator's comment, joined by one blank after a full stop, else
    // by "; ".
    void getComment_Total(StrStore& out) const;
    // The "useragent" string of the per-link variables, else the agent; null without agent.
    const char16_t* getAgent_ForLinkCheck() const;
    // Memory of the record and the texts it owns.
    size_t getSizeOf() const;

    // ---- changing ----
    // Refused (Exception) while the decoded form is the address itself.
    void setAbsoluteLink(const char16_t* text);
    // The decoded form (the local path of a "file:" address is made from it when asked).
    void setAbsDecoded(const KyStuff::StringBase& decoded);
    // Pooled texts (null or no pools: the field is cleared).
    void setStatusString(const char16_t* text);
    void setLinkType(const char16_t* text);
    // Owned texts: null or empty removes them.
    static void setText(std::unique_ptr<StrStore>& field, const char16_t* text);
    // With a value, checkVars takes it over by move (made when missing); null deletes checkVars.
    void setVars_LinkCheck_Move(VarStore* vars);
    void shrink_to_fit();

    // Order of the Batch Wizard's master list (records as const EditorLinkStore_Main*): address,
    // link as written, type, decoded address, agent, language, credentials when either record
    // carries them, then whether the result checked it.
    static int sortFunction(const void* a, const void* b);

    // ---- fields ----
    StrStore absoluteLink;
    std::unique_ptr<StrStore> username;
    std::unique_ptr<StrStore> password;
    std::unique_ptr<StrStore> actualLink;         // as written (after the window-opening extraction)
    std::unique_ptr<StrStore> checkComment;       // the checker's, a media-type complaint, or why no address
    std::unique_ptr<StrStore> contentTypeString;  // the Content-Type the checker received
    std::unique_ptr<StrStore> acceptLanguage;
    std::unique_ptr<StrStore> comment;            // the validator's
    std::unique_ptr<StrStore> host;               // of a DNS-prefetch link handed over by host
    const StrStore* expectedMediaType = nullptr;  // pooled
    const StrStore* agent = nullptr;              // pooled
    const StrStore* statusString = nullptr;       // pooled
    const StrStore* linkType = nullptr;           // pooled
    EditorLinkStoreSupport* support = nullptr;    // not owned
    std::unique_ptr<VarStore> checkVars;
    uint64_t numBytes = 0;                        // 0 unknown
    int32_t checkCode = -1;                       // the checker's integer status; -1 until read
    uint32_t flags = 0;
    int8_t category = CategoryNotChecked;
    bool preChecked = false;                      // the result carried the status: never handed over

private:
    std::unique_ptr<StrStore> absDecoded;         // a decoded copy that differs from the address
    bool absDecodedIsLink = false;                // the decoded form is absoluteLink itself
};

// One place of a link (line and character 0 when unknown).
class EditorLinkStore_Loc {
public:
    EditorLinkStore_Loc() = default;
    EditorLinkStore_Loc(EditorLinkStore_Main* record, bool owns) : link(record), ownsLink(owns) {}
    EditorLinkStore_Loc(const EditorLinkStore_Loc&) = delete;
    EditorLinkStore_Loc& operator=(const EditorLinkStore_Loc&) = delete;
    ~EditorLinkStore_Loc()
    {
        if (ownsLink) delete link;
    }

    EditorLinkStore_Main* link = nullptr;
    uint64_t line = 0;
    uint64_t character = 0;
    bool ownsLink = true;
};

// The list of a document (owning its locations) and the Batch Wizard's master list (owning its
// records). Their counters are the array's options.
using EditorLinkList = PointerArrayManagerExT<EditorLinkStore_Loc>;
using EditorLinkMainList = PointerArrayManagerExT<EditorLinkStore_Main>;

// The counters of a list; a counter beyond the array's end counts as absent.
namespace EditorLinkCounter {
constexpr size_t Built = 0;       // 1 when built for the current result
constexpr size_t Good = 1;
constexpr size_t Bad = 2;
constexpr size_t NotChecked = 3;  // categories 1 and -1
constexpr size_t Counted = 4;     // 1 once 1, 2, 3 and 5 are counted for the current list
constexpr size_t Warning = 5;
constexpr size_t Count = 6;

// Counter n of a list, or -1 when the list or the counter is absent.
template <typename List>
int read(const List* list, size_t n)
{
    return list && list->hasOption(n) ? list->getOptionFast(n) : -1;
}
}  // namespace EditorLinkCounter
