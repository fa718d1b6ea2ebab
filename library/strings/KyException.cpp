/*
 * Builds the numbered message for a rethrow; the caught type survives only as text.
 */
#include "KyException.h"

#include "KyErrorNumbers.h"

void kyRethrowWrapped(long long number, const Exception& e)
{
    std::u16string text = KyErr::text(number);
    text += u": ";
    text += e.ClassName();
    text += u": ";
    text += e.ToString();
    throw Exception(std::move(text));
}
