// What the web fetch, its progress window and the Open from the Web dialog read and change of the
// program object: the option bits of the interface settings record, its six request lists and two
// window placements. Without a program object (or its interface record) the bits read as the
// fallback given, changes go nowhere and record() is null. User-interface thread only.
#pragma once

#include <cstdint>

class StringArrayStore;
class interfaceclass;

struct KyWebFetchSettings {
    // Where the dialog's lists are stored (under HKEY_CURRENT_USER).
    static constexpr const char16_t* UrlListKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\OpenFromWeb";
    static constexpr const char16_t* AgentListKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\OpenFromWebAgents";
    static constexpr const char16_t* PostDataListKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\OpenFromWebPOSTData";
    static constexpr const char16_t* LanguageListKey =
        u"Software\\Brightfold\\Quillmark v4\\Editor\\OpenFromWebAcceptLanguages";
    static constexpr const char16_t* UsernameListKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\OpenFromWebUsernames";
    static constexpr const char16_t* PasswordListKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\OpenFromWebPasswords";
    // A list from its key, or to it, with the StringArrayStore registry flags (RegistrySecrets for
    // user names and passwords: kept in the secret store, never in the clear). Reading keeps the
    // list's own limit.
    static void readList(StringArrayStore& list, const char16_t* key, unsigned int flags);
    static void writeList(const StringArrayStore& list, const char16_t* key, unsigned int flags);

    // The program's interface record, or null.
    static interfaceclass* record();
    static bool bit(uint32_t interfaceclass::*word, uint32_t mask, bool fallback);
    static void setBit(uint32_t interfaceclass::*word, uint32_t mask, bool on);
};
