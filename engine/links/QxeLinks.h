// Addresses made absolute, media-type tests, the cookie store and the names of elements, as the
// link checker, the markup tools, the help and the C interface's entry points ask them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qxe {

std::u16string fileUrlFromPath(std::u16string_view path);
std::u16string resolveUrl(std::u16string_view base, std::u16string_view ref);   // empty when impossible
bool hasScheme(std::u16string_view ref);
int64_t mediaTypeTest(int32_t id, std::u16string_view type);
int64_t scriptTextTest(std::u16string_view text);
void setCookie(std::u16string_view cookie, std::u16string_view url);
std::u16string cookiesFor(std::u16string_view url);
// Whether `name` (ASCII case ignored) is an element of the HTML standard's index or of HTML 4.01
// or HTML5 (qxehtmlnames.h); and one that never has content.
bool isKnownElement(std::u16string_view name);
bool isVoidElement(std::u16string_view name);

}  // namespace qxe
