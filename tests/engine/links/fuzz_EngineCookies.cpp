// Fuzzes the engine's cookie parser: the input's first line is the address a Set-Cookie header
// came from, the rest its value (UTF-8); the cookie is stored as a response would store it and the
// cookies for that address and its parents are read back. The jar is emptied after each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "QxeEngine.h"
#include "QxeText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t newline = bytes.find('\n');
    const std::u16string url = qxe::fromUtf8(bytes.substr(0, newline));
    const std::u16string cookie = newline == std::string_view::npos ? std::u16string() : qxe::fromUtf8(bytes.substr(newline + 1));
    qxe::setCookie(cookie, url);
    (void)qxe::cookiesFor(url);
    for (size_t slash = url.rfind(u'/'); slash != std::u16string::npos && slash > 0; slash = url.rfind(u'/', slash - 1))
        (void)qxe::cookiesFor(std::u16string_view(url).substr(0, slash + 1));
    qxe::setCookie(u"", u"*");
    if (!qxe::cookiesFor(url).empty()) std::abort();
    return 0;
}
