// What the web fetch, its progress window and the Open from the Web dialog read and change of the
// program object: the option bits of the interface settings record, its six request lists and two
// window placements. Without a program object (or its interface record) the bits read as the
// fallback given, changes go nowhere and record() is null. User-interface thread only.
#pragma once

#include <cstdint>

class interfaceclass;

struct KyWebFetchSettings {
    // interfaceclass::flags4
    static constexpr uint32_t Flags4CloseProgressWhenDone = 0x00000008;
    static constexpr uint32_t Flags4KeepProgressOnTop = 0x00200000;
    static constexpr uint32_t Flags4DefaultHttp11 = 0x20000000;
    // interfaceclass::flags5
    static constexpr uint32_t Flags5EnableCookies = 0x00100000;
    // interfaceclass::flags40: the dialog's "use user name and password" check box
    static constexpr uint32_t Flags40UseCredentials = 0x00080000;
    // interfaceclass::flags3: passwords are never kept in the password list
    static constexpr uint32_t Flags3DontStorePasswords = 0x00000040;
    // interfaceclass::flags2: links get the credentials when only the domains match
    static constexpr uint32_t Flags2CredentialsByDomain = 0x00000001;

    // The program's interface record, or null.
    static interfaceclass* record();
    static bool bit(uint32_t interfaceclass::*word, uint32_t mask, bool fallback);
    static void setBit(uint32_t interfaceclass::*word, uint32_t mask, bool on);
};
