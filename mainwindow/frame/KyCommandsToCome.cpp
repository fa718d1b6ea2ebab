// The handlers that the window's items name and no feature binds yet, each with the feature folder
// that will own it; their items stay disabled. Every handler is bound now: a feature that adds an
// item before its handler lists it here (a test fails while a bound handler is listed, and for an
// unbound one that is not).
#include "KyMenuTables.h"

std::span<const KyCommandToCome> KyCommandsToCome()
{
    return {};
}
