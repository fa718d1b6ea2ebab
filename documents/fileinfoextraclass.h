// fileinfoextraclass: the web origin of a document or a Batch Wizard URL target: where it comes
// from and how it is asked for (URL, agent, Accept-Language, POST data, credentials, request flags),
// with the record forms that target lists embed: the attributes of one XML element ("fiec" in a
// list) and the older "<FIEC>" ... "</FIEC>" block of text lines.
//
// A web origin also runs one fetch at a time (openFromWeb, fileinfoextraclassFetch.cpp) through the
// HTTP client (platform/KyHttpClient.h) on the user-interface thread: the body goes into bodyFile,
// every step is logged into progressLog and the progress window (TUpdateCheckForm), the response
// facts (final address, Content-Type, media type, charset, header lines) stay for the engine job
// that validates the text. Secret values (Authorization, Cookie, Set-Cookie) never reach the log.
// When the fetch has ended, onFetched hands the record to whoever opens the body.
//
// Credentials never reach a file in the clear: saveToNode writes user name and password in the
// protected-secret form (KyRegistryExW::protectSecret, which throws KySecretsError when a secret
// cannot be protected, so that nothing is written in its place). Readers take protected values,
// values of the older scrambler and plain values; a protected value that this account cannot read
// (another user's list, a tampered file) reads as an empty text.
//
// Agents, charsets and media types are interned in three program-wide pools (any thread); a web
// origin itself is used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StrStore.h"
#include "StringArrayStoreEx.h"

class AddNewFileTabArgsClass;
class FileStore;
class KyNodeClass;
class TUpdateCheckForm;

// Credentials of a web origin.
class KyAuthStore {
public:
    StrStore username;
    StrStore password;
};

class fileinfoextraclass {
public:
    // Request flags.
    static constexpr uint32_t FlagCredentials = 0x1;
    static constexpr uint32_t FlagRedirected = 0x2;
    static constexpr uint32_t FlagHttp10 = 0x4;
    static constexpr uint32_t FlagNoCookies = 0x8;
    static constexpr uint32_t FlagNoEmptyMessage = 0x10;
    static constexpr uint32_t FlagHttps = 0x20;
    static constexpr uint32_t FlagQuiet = 0x40;
    // copyFrom bits.
    static constexpr unsigned int CopyRequest = 0x1;  // agent, language, HTTP version and cookie bits
    static constexpr unsigned int CopyCredentials = 0x2;
    static constexpr unsigned int CopyReferrer = 0x4;  // referrer = the other's final address
    // The version of the text block this reader understands fully (credentials scrambled from it on).
    static constexpr int TextRecordVersion = 2;
    // Fetch state (state): one mode bit, assigned as a whole with bodyFile before a fetch, then
    // the progress bits.
    static constexpr uint32_t StateModeOpen = 0x1;        // when done, the body opens in a new tab
    static constexpr uint32_t StateModeTabRequest = 0x2;  // when done, tabArgs is completed
    static constexpr uint32_t StateModeWait = 0x4;        // the caller waits; no completion
    static constexpr uint32_t StateDone = 0x8;
    static constexpr uint32_t StateAborted = 0x10;
    static constexpr uint32_t StateBinaryRefused = 0x20;
    // Results of openFromWeb (result): 0 started or, waiting, succeeded.
    static constexpr int FetchFailed = -1;
    static constexpr int FetchNoHttps = -3;
    static constexpr int FetchBusy = -4;
    static constexpr int FetchNoWindow = -5;

    fileinfoextraclass();
    fileinfoextraclass(const fileinfoextraclass& other);
    fileinfoextraclass& operator=(const fileinfoextraclass& other);
    ~fileinfoextraclass();

    // See the copyFrom bits; other may be null (defaults instead).
    void copyFrom(const fileinfoextraclass* other, unsigned int flags);
    // Copies both texts; null deletes the credentials.
    void setAuth(const KyAuthStore* source);
    // Nothing when equal to the stored text; otherwise the credentials are made when missing.
    void setUsername(const char16_t* text);
    void setPassword(const char16_t* text);
    const char16_t* getUsername() const { return auth ? auth->username.c_str() : u""; }
    const char16_t* getPassword() const { return auth ? auth->password.c_str() : u""; }
    // Null or exactly "(none)" removes the POST data; any other text (an empty one too) sets it.
    void setSendStream(const char16_t* text);
    void setAgent(const char16_t* text);
    // The address prefix whose links get this origin's credentials: the whole site (byDomain) or
    // the folder of the URL, always with its scheme and host; empty when credentials are not to be
    // sent or the URL names no site.
    StrStore getCredentialScope(bool byDomain) const;
    // The same with the editor's option "send user names and passwords when only domains match".
    StrStore getCredentialScope() const;
    // True when address begins with scope (case ignored); never for an empty scope.
    static bool isInCredentialScope(const StrStore& scope, const char16_t* address);
    // The agent to send (never null): the configured one, the browser-like one for its host, or
    // the default.
    StrStore getUserAgent_NonNull() const;
    // Clears the results of a previous fetch.
    void reset();
    // The parser file type: from the media type when it names one, else from the URL; -1 unknown.
    int getFileType() const;
    bool showDocumentIsEmptyMessage() const { return (flags & FlagNoEmptyMessage) == 0; }
    // Neither aborted nor refused as binary.
    bool isTextEditable() const { return (state & (StateAborted | StateBinaryRefused)) == 0; }
    void shrink_to_fit();
    // The code page the response's charset names, else fallback.
    int getCodePage(int fallback) const;

    // ---- fetching (fileinfoextraclassFetch.cpp) ----
    // Starts the fetch of url into bodyFile in the mode of state (set with bodyFile before): the
    // result word (0 started; in mode StateModeWait 0 or FetchFailed once done; FetchNoHttps,
    // FetchBusy). In modes StateModeOpen and StateModeTabRequest, onFetched runs when it ends; when
    // it answers false (nobody took the record) the record deletes itself afterwards.
    int openFromWeb();
    // Aborts a running fetch (the completion runs as for a failure).
    void openFromWebAbort_ByUser();
    // Appends to the log and the progress window unless FlagQuiet (null: nothing).
    void addProgressLine(const char16_t* text);
    TUpdateCheckForm* getProgressForm() const;
    // True for a media type of binary content (images, audio, video, fonts, archives, octet
    // streams): its body is fetched but not opened as text. Texts, +xml and +json types are not.
    static bool isBinaryMediaType(const char16_t* type);
    // Keeps a response's Content-Type with its media type (up to the first ';', trimmed) and its
    // charset, each interned in its pool (null when absent).
    void setResponseContentType(const char16_t* type);
    // The media type of a Content-Type: up to the first ';', without surrounding white space.
    static std::u16string mediaTypeOf(std::u16string_view contentType);
    // Hands the response facts to an engine job: charset, Content-Type, each header line.
    void setQXEJobStuff(int64_t job) const;
    std::function<bool(fileinfoextraclass* origin)> onFetched;  // not copied

    StrStore contentType;                  // the response's Content-Type as received
    std::vector<std::u16string> headerLines;  // the last answer's header lines
    std::vector<std::u16string> progressLog;  // every progress line of the last fetch
    StrStore sslResponseMessage;           // why TLS refused the peer, when it did
    int32_t result = 0;
    uint64_t startTick = 0;

    // ---- record forms ----
    // Appends the "<FIEC>" ... "</FIEC>" text block to store, one field a line (credentials in the
    // protected form, as saveToNode).
    void saveToFileStore(FileStore& store) const;
    // Writes the attributes onto element (adding missing ones, removing those not to be written).
    void saveToNode(KyNodeClass& element) const;
    // A new web origin from the element's attributes (the caller owns it); null for null.
    static fileinfoextraclass* loadFromNode(const KyNodeClass* element);
    // Reads a text block whose "<FIEC>" line is just before line first; next gets the line after
    // "</FIEC>". A new web origin (the caller owns it), or null when the block does not end.
    static fileinfoextraclass* loadFromFileStore(FileStore& store, unsigned long long first, unsigned long long* next);

    // The pools of interned texts (never shrunk while the program runs).
    static StringArrayStoreEx agentPool;
    static StringArrayStoreEx charsetPool;
    static StringArrayStoreEx mediaTypePool;

    // ---- fields, in order ----
    StrStore acceptLanguage;
    StrStore referrer;            // never saved
    KyAuthStore* auth = nullptr;  // owned; null: no credentials
    StrStore bodyFile;
    StrStore urlNoAnchor;
    StrStore redirectLocation;
    const StrStore* charset = nullptr;    // pooled
    StrStore url;                         // as entered (may carry an anchor)
    const StrStore* agent = nullptr;      // pooled; empty: no User-Agent header
    const StrStore* mediaType = nullptr;  // pooled
    StrStore* sendStream = nullptr;       // owned; null: a GET
    uint32_t flags = 0;
    uint32_t state = 0;
    // The pending open request that mode StateModeTabRequest completes: not owned here; the main
    // window creates it with the fetch and frees it when the fetch completes or cannot start.
    AddNewFileTabArgsClass* tabArgs = nullptr;

private:
    bool agentIsDefault() const;
    void requestDone();
    void openFromWebFinish();
    struct FetchRun;
    struct FetchRunDeleter {
        void operator()(FetchRun* run) const;
    };
    std::unique_ptr<FetchRun, FetchRunDeleter> run;  // the client and the window of the running or last fetch
};
