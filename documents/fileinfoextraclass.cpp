// fileinfoextraclass: request settings of a web origin and their record forms.
#include "fileinfoextraclass.h"

#include "FileStore.h"
#include "GlobalConfigClass.h"
#include "KyNodeClass.h"
#include "KyRegistryExW.h"
#include "KyWebFetchSettings.h"
#include "KyWide.h"
#include "PathProcessorW.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"

#include "TUpdateCheckForm.h"

// Records keep plain pointers into these three pools, so copying a record copies the pointer and
// its destructor leaves the text alone. Only auth and sendStream are owned and deleted by each
// record.
StringArrayStoreEx fileinfoextraclass::agentPool;
StringArrayStoreEx fileinfoextraclass::charsetPool;
StringArrayStoreEx fileinfoextraclass::mediaTypePool;

namespace {

constexpr const char16_t* NoPostData = u"(none)";

// The text is interned because the local StrStore dies on return, while the pooled copy stays
// valid for each record that points to it.
const StrStore* defaultAgent()
{
    StrStore text;
    return fileinfoextraclass::agentPool.getOrAdd(
        GlobalConfigClass::getDefaultAgent(text, GlobalConfigClass::AgentDefault));
}

// Null counts as empty, so setting a null user name on a record without credentials is no change
// and creates nothing.
bool sameText(const StrStore& stored, const char16_t* text)
{
    return KyWide::cmp(stored.c_str(), text ? text : u"") == 0;
}

// The clear text of a stored credential (protected, scrambled by an older version, or plain).
StrStore revealed(const char16_t* stored)
{
    // revealSecret rewrites its argument in place, so it works on a copy and the caller's stored
    // text stays as it was.
    StrStore io(stored ? stored : u"");
    KyRegistryExW::revealSecret(io);
    return io;
}

StrStore protectedForm(const char16_t* clear)
{
    StrStore stored;
    KyRegistryExW::protectSecret(StrStore(clear), stored);
    return stored;
}

// Case matters, and only the length of key is compared. The field keys carry their '=', so "URL="
// cannot match a longer field name that merely starts with URL.
bool startsWith(const char16_t* line, const char16_t* key)
{
    return KyWide::ncmp(line, key, KyWide::len(key)) == 0;
}

}  // namespace

fileinfoextraclass::fileinfoextraclass() : agent(defaultAgent()) {}

// The member initializers have already set auth and sendStream to null when the body runs, so the
// assignment finds nothing old to delete.
fileinfoextraclass::fileinfoextraclass(const fileinfoextraclass& other)
{
    *this = other;
}

fileinfoextraclass& fileinfoextraclass::operator=(const fileinfoextraclass& other)
{
    // Without this test, self-assignment would delete sendStream below and then have no POST data
    // left to copy.
    if (&other == this) return *this;
    acceptLanguage = other.acceptLanguage;
    referrer = other.referrer;
    // setAuth copies the texts instead of sharing the pointer, because both records delete their
    // own auth.
    setAuth(other.auth);
    bodyFile = other.bodyFile;
    urlNoAnchor = other.urlNoAnchor;
    redirectLocation = other.redirectLocation;
    url = other.url;
    agent = other.agent;
    mediaType = other.mediaType;
    setSendStream(nullptr);
    // Copied directly, not through setSendStream, so the text is taken over as it is, even where
    // that method would read it as a request to remove the data.
    if (other.sendStream) sendStream = new StrStore(*other.sendStream);
    flags = other.flags;
    state = other.state;
    result = other.result;
    contentType = other.contentType;
    progressLog = other.progressLog;
    // A fetch belongs to the record that started it: the target drops its own run and does not
    // take over the other's.
    run.reset();
    return *this;
}

fileinfoextraclass::~fileinfoextraclass()
{
    // The window holds a plain pointer back to this record, which must be cleared before the
    // record goes. The run member still exists here, since members are destroyed after this body.
    if (TUpdateCheckForm* window = getProgressForm()) window->webOrigin = nullptr;
    delete auth;
    delete sendStream;
}

// Each bit works independently of the others. The parameter is named copyFlags so that flags in
// the body means the member.
void fileinfoextraclass::copyFrom(const fileinfoextraclass* other, unsigned int copyFlags)
{
    if (copyFlags & CopyRequest) {
        // With no media type, getFileType goes by the URL until a new response supplies one.
        mediaType = nullptr;
        if (other) {
            agent = other->agent;
            acceptLanguage = other->acceptLanguage;
            // Only the cookie and HTTP version bits come from the other record. With flags 0x25
            // and other flags 0x9, the own part is 0x21, the other's part 0x8 and the result 0x29.
            flags = (flags & ~(FlagNoCookies | FlagHttp10)) | (other->flags & (FlagNoCookies | FlagHttp10));
        } else {
            agent = defaultAgent();
            acceptLanguage.setString(u"");
        }
    }
    if (copyFlags & CopyCredentials) {
        if (other) {
            setAuth(other->auth);
            // The flag is set whenever a source is given, even one whose auth is null, so code
            // that needs the texts must test auth as well, as saveToNode does.
            flags |= FlagCredentials;
        } else {
            setAuth(nullptr);
            flags &= ~FlagCredentials;
        }
    }
    // After a redirect the referrer is the address that finally answered. Both the flag and a
    // non-empty location are needed; otherwise the other's url is used.
    if (copyFlags & CopyReferrer) {
        if (!other)
            referrer.setString(u"");
        else if ((other->flags & FlagRedirected) && other->redirectLocation.length > 0)
            referrer = other->redirectLocation;
        else
            referrer = other->url;
    }
}

int fileinfoextraclass::getFileType() const
{
    if (mediaType && mediaType->getLength()) {
        const int type = FileStore::getFileTypeFromMimeType(*mediaType);
        // A media type that maps to no known type does not settle the matter: the URL still gets
        // its chance below.
        if (type != FileStore::TypeUnknown) return type;
    }
    return fileinfoclass::getFileType(url.c_str(), nullptr, fileinfoclass::TypeOfURL);
}

std::u16string fileinfoextraclass::mediaTypeOf(std::u16string_view contentType)
{
    // Without a ';' find gives npos and substr takes the whole text. " text/html ; charset=utf-8"
    // is cut to " text/html " and then trimmed to "text/html".
    std::u16string_view type = contentType.substr(0, contentType.find(u';'));
    while (!type.empty() && KyWide::isSpace(type.front())) type.remove_prefix(1);
    while (!type.empty() && KyWide::isSpace(type.back())) type.remove_suffix(1);
    return std::u16string(type);
}

void fileinfoextraclass::setResponseContentType(const char16_t* type)
{
    contentType.setString(type ? type : u"");
    const std::u16string media = mediaTypeOf(std::u16string_view(contentType.c_str(), contentType.length));
    // A value with nothing before the ';', such as "; charset=utf-8", gives a null media type, not
    // a pooled empty text.
    mediaType = media.empty() ? nullptr : mediaTypePool.getOrAdd(media.c_str());
    StrStore named;
    named.getCharset(contentType.c_str());
    charset = named.getLength() > 0 ? charsetPool.getOrAdd(named.c_str()) : nullptr;
}

void fileinfoextraclass::setAuth(const KyAuthStore* source)
{
    // This also covers null given to a record that has no credentials.
    if (source == auth) return;
    if (!source) {
        delete auth;
        auth = nullptr;
        return;
    }
    if (!auth) auth = new KyAuthStore;
    *auth = *source;
}

void fileinfoextraclass::setUsername(const char16_t* text)
{
    // Comparing first keeps an empty name from creating credentials. Clearing an existing name
    // leaves auth in place with an empty text, and FlagCredentials is not touched here.
    if (sameText(auth ? auth->username : StrStore(), text)) return;
    if (!auth) auth = new KyAuthStore;
    auth->username.setString(text ? text : u"");
}

// Works as setUsername does. The save methods write a password only while FlagCredentials is set,
// which this setter leaves to its caller.
void fileinfoextraclass::setPassword(const char16_t* text)
{
    if (sameText(auth ? auth->password : StrStore(), text)) return;
    if (!auth) auth = new KyAuthStore;
    auth->password.setString(text ? text : u"");
}

void fileinfoextraclass::setSendStream(const char16_t* text)
{
    if (!text || KyWide::cmp(text, NoPostData) == 0) {
        delete sendStream;
        sendStream = nullptr;
        return;
    }
    if (sendStream)
        sendStream->setString(text);
    else
        sendStream = new StrStore(text);
}

void fileinfoextraclass::setAgent(const char16_t* text)
{
    // Null is interned as the empty text, so it does not turn agent into a null pointer.
    agent = agentPool.getOrAdd(text ? text : u"");
}

StrStore fileinfoextraclass::getUserAgent_NonNull() const
{
    // The address passed on is urlNoAnchor, not url, and reset() empties it.
    return GlobalConfigClass::getUserAgent(agent, &urlNoAnchor);
}

namespace {

// "scheme://host/" of an address (the authority with any port), empty when it names no site.
std::u16string siteRoot(const char16_t* address)
{
    const std::u16string text(address ? address : u"");
    const size_t colon = text.find(u"://");
    // A text starting with "://" has no scheme and names no site.
    if (colon == std::u16string::npos || colon == 0) return {};
    for (size_t i = 0; i < colon; ++i)
        if (!KyWide::isAsciiAlnum(text[i]) && text[i] != u'+' && text[i] != u'-' && text[i] != u'.') return {};
    const size_t start = colon + 3;
    const size_t end = text.find_first_of(u"/?#\\", start);
    const std::u16string authority = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    // An authority ending in '@' holds user information but no host.
    if (authority.empty() || authority.back() == u'@') return {};
    return text.substr(0, start) + authority + u"/";
}

}  // namespace

StrStore fileinfoextraclass::getCredentialScope(bool byDomain) const
{
    StrStore scope;
    // The flag decides here, not auth. An empty scope makes isInCredentialScope answer false for
    // each address.
    if (!(flags & FlagCredentials) || url.getLength() == 0) return scope;
    const std::u16string root = siteRoot(url.c_str());
    if (root.empty()) return scope;
    if (byDomain) {
        scope.setString(root.c_str());
        return scope;
    }
    StrStore folder;
    if (PathProcessorW::getAbsolutePathFromRelative(folder, url.c_str(), u"./",
                                                    PathProcessorW::ModeUrl | PathProcessorW::FlagBaseIsFile)
        != PathProcessorW::Ok)
        return scope;
    // The folder must lie within the site: a scope shorter than "scheme://host/" would match other
    // sites' addresses too.
    if (folder.getLength() < root.size() || KyWide::nicmp(folder.c_str(), root.c_str(), root.size()) != 0)
        scope.setString(root.c_str());
    else
        scope = folder;
    return scope;
}

StrStore fileinfoextraclass::getCredentialScope() const
{
    return getCredentialScope(
        KyWebFetchSettings::bit(&interfaceclass::flags2, interfaceclass::Flags2CredentialsByDomain, false));
}

bool fileinfoextraclass::isInCredentialScope(const StrStore& scope, const char16_t* address)
{
    // An empty scope must be refused first, because comparing zero characters would match every
    // address.
    return scope.getLength() > 0 && address && KyWide::len(address) >= scope.getLength()
           && KyWide::nicmp(address, scope.c_str(), scope.getLength()) == 0;
}

void fileinfoextraclass::reset()
{
    // The flag and the location are cleared together because copyFrom reads both to choose a
    // referrer. The request settings, url and credentials stay for the next fetch.
    flags &= ~FlagRedirected;
    redirectLocation.setString(u"");
    urlNoAnchor.setString(u"");
    charset = nullptr;
    mediaType = nullptr;
    contentType.setString(u"");
    progressLog.clear();
}

int fileinfoextraclass::getCodePage(int fallback) const
{
    if (!charset || charset->getLength() == 0) return fallback;
    const codepage_t page = StrStore::getCodePageFromString(charset->c_str());
    // A charset name that gives no positive code page counts as no charset.
    return page > 0 ? static_cast<int>(page) : fallback;
}

void fileinfoextraclass::shrink_to_fit()
{
    // The list holds pointers, so the members themselves shrink and not copies of them.
    for (StrStore* s : {&acceptLanguage, &bodyFile, &urlNoAnchor, &redirectLocation, &referrer, &url})
        s->shrink_to_fit2();
}

bool fileinfoextraclass::agentIsDefault() const
{
    StrStore standard;
    GlobalConfigClass::getDefaultAgent(standard, GlobalConfigClass::AgentDefault);
    // Texts are compared, not pool pointers, because the pool may hold spellings that differ only
    // in case. The save methods leave out a default agent, so a loaded record takes the default in
    // force when it is read.
    return agent->length == standard.length && agent->matchNoCase(standard);
}

// ---- record forms ----

void fileinfoextraclass::saveToNode(KyNodeClass& element) const
{
    // Removing matters as much as writing: the element may still carry attributes from an earlier
    // save, and a stale password would otherwise survive.
    auto put = [&](const char16_t* name, bool write, const char16_t* value) {
        if (write)
            element.setAttributeValue_NotRaw(name, value, KyNodeClass::SetAddWhenMissing);
        else
            element.removeAttributeCase(name);
    };
    element.setAttributeValue_NotRaw(u"flags", KyWide::format(u"%u", flags).c_str(), KyNodeClass::SetAddWhenMissing);
    put(u"agent", agent && agent->length > 0 && !agentIsDefault(), agent ? agent->c_str() : u"");
    put(u"acceptlanguage", acceptLanguage.length > 0, acceptLanguage.c_str());
    // The password needs FlagCredentials as well as a text, while the user name below is kept even
    // when credentials are not to be sent.
    const bool password = (flags & FlagCredentials) && auth && auth->password.length > 0;
    // The temporary from protectedForm lives until the end of the whole statement, so the pointer
    // is valid throughout the put call.
    put(u"password", password, password ? protectedForm(auth->password.c_str()).c_str() : u"");
    put(u"sendstream", sendStream != nullptr, sendStream ? sendStream->c_str() : u"");
    put(u"url", url.length > 0, url.c_str());
    const bool username = auth && auth->username.length > 0;
    put(u"username", username, username ? protectedForm(auth->username.c_str()).c_str() : u"");
}

void fileinfoextraclass::saveToFileStore(FileStore& store) const
{
    auto line = [&](const std::u16string& text) { store.addLine_Raw(StrStore(text.c_str())); };
    auto field = [&](const char16_t* key, bool write, const StrStore& value) {
        if (write) line(std::u16string(key) + value.c_str());
    };
    line(u"<FIEC>");
    // VERSION must come before the credentials: the reader judges each one by the version it has
    // met so far.
    line(u"VERSION=" + KyWide::format(u"%d", TextRecordVersion));
    field(u"AGENT=", agent && agent->length > 0 && !agentIsDefault(), agent ? *agent : StrStore());
    field(u"SENDSTREAM=", sendStream != nullptr, sendStream ? *sendStream : StrStore());
    field(u"ACCEPTLANGUAGE=", acceptLanguage.length > 0, acceptLanguage);
    line(u"FLAGS=" + KyWide::format(u"%u", flags));
    if ((flags & FlagCredentials) && auth && auth->password.length > 0)
        line(u"PASSWORD=" + std::u16string(protectedForm(auth->password.c_str()).c_str()));
    field(u"URL=", url.length > 0, url);
    if (auth && auth->username.length > 0)
        line(u"USERNAME=" + std::u16string(protectedForm(auth->username.c_str()).c_str()));
    line(u"</FIEC>");
}

fileinfoextraclass* fileinfoextraclass::loadFromNode(const KyNodeClass* element)
{
    if (!element) return nullptr;
    // The constructor's defaults stand for each absent attribute, and the unique_ptr frees the
    // record if a later step throws.
    auto origin = std::make_unique<fileinfoextraclass>();
    // Null means the attribute is absent, which differs from present but empty: an empty agent
    // attribute replaces the default agent.
    auto value = [&](const char16_t* name) -> const char16_t* {
        const StrStore* text = element->getAttributeValueString2(name, KyNodeClass::LookupSkipTagName);
        return text ? text->c_str() : nullptr;
    };
    if (const char16_t* text = value(u"agent")) origin->setAgent(text);
    if (const char16_t* text = value(u"acceptlanguage")) origin->acceptLanguage.setString(text);
    if (const char16_t* text = value(u"url")) origin->url.setString(text);
    if (const char16_t* text = value(u"flags")) origin->flags = KyWide::toULong(text);
    if (const char16_t* text = value(u"password")) origin->setPassword(revealed(text).c_str());
    if (const char16_t* text = value(u"username")) origin->setUsername(revealed(text).c_str());
    if (const char16_t* text = value(u"sendstream")) origin->setSendStream(text);
    return origin.release();
}

fileinfoextraclass* fileinfoextraclass::loadFromFileStore(FileStore& store, unsigned long long first,
                                                          unsigned long long* next)
{
    auto origin = std::make_unique<fileinfoextraclass>();
    // A block without a VERSION line keeps -1, which is below 2, so its credentials are taken as
    // plain text.
    int version = -1;
    const unsigned long long count = store.getLineCount();
    for (unsigned long long i = first; i < count; ++i) {
        const char16_t* line = store.getLine(i);
        if (!line) continue;
        // The end line has no '=', so it must be tested before lines without one are skipped.
        if (startsWith(line, u"</FIEC>")) {
            // next is written only when the block ends properly; on a null result the caller's
            // value is unchanged.
            if (next) *next = i + 1;
            return origin.release();
        }
        const char16_t* equals = KyWide::chr(line, u'=');
        if (!equals) continue;
        const char16_t* text = equals + 1;
        // Before version 2 credentials were stored as they are.
        auto credential = [&](const char16_t* stored) {
            return version < TextRecordVersion ? StrStore(stored) : revealed(stored);
        };
        if (startsWith(line, u"VERSION="))
            version = KyWide::toLong(text);
        else if (startsWith(line, u"ACCEPTLANGUAGE="))
            origin->acceptLanguage.setString(text);
        else if (startsWith(line, u"AGENT="))
            origin->setAgent(text);
        else if (startsWith(line, u"FLAGS="))
            origin->flags = KyWide::toULong(text);
        else if (startsWith(line, u"PASSWORD="))
            origin->setPassword(credential(text).c_str());
        else if (startsWith(line, u"URL="))
            origin->url.setString(text);
        else if (startsWith(line, u"USERNAME="))
            origin->setUsername(credential(text).c_str());
        else if (startsWith(line, u"SENDSTREAM="))
            origin->setSendStream(text);
    }
    // The lines ran out before the end line, so the partly filled record is freed here by its
    // unique_ptr.
    return nullptr;
}
