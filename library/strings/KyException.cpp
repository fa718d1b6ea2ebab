#include "KyException.h"

void kyRethrowWrapped(const char16_t* number, const Exception& e)
{
    std::u16string text(number ? number : u"");
    text += e.ClassName();
    text += u": ";
    text += e.ToString();
    throw Exception(std::move(text));
}
