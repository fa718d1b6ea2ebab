// The HTTP client's own parts, apart from its interface: libcurl bound on first use, the bounds of
// one answer, and the texts, headers, proxies and files an exchange works with.
#pragma once

#include "KyHttpClient.h"

#include <QString>
#include <QUrl>

#include <curl/curl.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace KyHttp {

// libcurl, bound on first use.
struct Curl {
    decltype(&curl_global_init) globalInit;
    decltype(&curl_version_info) versionInfo;
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_easy_strerror) easyStrerror;
    decltype(&curl_multi_init) multiInit;
    decltype(&curl_multi_cleanup) multiCleanup;
    decltype(&curl_multi_setopt) multiSetopt;
    decltype(&curl_multi_add_handle) multiAdd;
    decltype(&curl_multi_remove_handle) multiRemove;
    decltype(&curl_multi_socket_action) multiSocketAction;
    decltype(&curl_multi_info_read) multiInfoRead;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
};

const Curl* curlApi();

extern std::mutex extraLock;
extern std::string extraCertificates;  // PEM

QString qs(std::u16string_view text);

std::u16string u16(const QString& text);

std::u16string latin(std::string_view bytes);

char lowerAscii(char c);

std::string lowered(std::string_view text);

bool sameAsciiNoCase(std::string_view a, std::string_view b);

std::string_view trimmedHttpText(std::string_view text);

bool isRedirect(int status);

// The most Set-Cookie headers of one answer reported.
constexpr int CookiesPerAnswer = 50;

// The bounds of one answer's head (libcurl has its own besides).
constexpr size_t HeadLimit = 8u << 20;

constexpr size_t HeadLines = 100000;

// A compressed body may unpack to this much before its ratio is judged; past it, one that unpacks
// to more than PackRatio times its packed size is refused as a bomb.
constexpr uint64_t UnpackFreely = 10u << 20;

constexpr uint64_t PackRatio = 100;

// The most encodings of one answer unpacked in a row.
constexpr size_t EncodingChain = 4;

std::u16string megabytes(uint64_t bytes);

std::u16string tooLargeText(uint64_t limit);

// A header line's text as it may go out: no line break or NUL of a given value splits the request.
std::string oneLine(const std::string& text);

// A status as three digits ("000", "099"), as a status line gives it.
std::string threeDigits(int code);

QString originText(const QUrl& url);

// The schemes the client answers, the strongest of those offered taken by libcurl.
constexpr unsigned long AnsweredSchemes = CURLAUTH_BASIC | CURLAUTH_DIGEST | CURLAUTH_NTLM | CURLAUTH_NEGOTIATE;

// The authentication schemes a 401's WWW-Authenticate headers offer that the client answers
// (several may share one header: "Basic realm="r", Digest realm="r", nonce="n""), as CURLAUTH bits.
unsigned long offeredSchemes(const std::vector<Header>& headers);

// The body file: opened without following a link; a missing file is created with mode 0600.
int openBodyFile(const std::u16string& path);

bool writeAll(int fd, const char* data, size_t size);

// The proxy libcurl takes from the environment for a scheme and host ("" for none), as it reads
// it: http_proxy (lower case only) or https_proxy, else all_proxy, unless no_proxy names the host.
std::string environmentProxy(const std::string& scheme, const std::string& host);

}  // namespace KyHttp
