// Fuzzes the link reading of message-box texts, which often come from outside (server answers,
// engine messages): any UTF-16 text splits into runs without crashing, every link run has an
// address, and the plain text is never longer than what was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "KyMessageBox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    size_t shown = 0;
    for (const KyMessageBoxTextRun& run : KyMessageBoxSplitLinks(text)) {
        if (!run.link.empty() && run.text.empty()) std::abort();
        shown += run.text.size();
    }
    if (shown > text.size()) std::abort();
    const std::u16string literal = KyMessageBoxLiteral(text);
    for (const KyMessageBoxTextRun& run : KyMessageBoxSplitLinks(literal))
        if (!run.link.empty()) std::abort();   // a literal text has no links
    KyMessageBoxLinksAsText(text);
    return 0;
}
