// Parse messages for readers that walk a located text with the script lexer: an error naming the
// misplaced or missing item, the token found there and an excerpt of the source; the quote of the
// last token; and resetting the read cursor to a saved position.
#pragma once

#include "ErrorStore2.h"
#include "StrStoreEx.h"

class ParserW {
public:
    // "" when the last token was not a quoted string, else "\"" or "'".
    static const char16_t* getQuoteForToken(const StrStoreEx& text);

    // Moves text's cursor to the error position and past the token there, then records number:
    // ErrorMisplaced: "misplaced or missing <expected> where token '<t>' found<context> at location <n>
    // (...excerpt...)"; ErrorPattern: context (its "%s" filled with expected) + " (...excerpt...)";
    // neither flag records nothing. Returns 0.
    static constexpr unsigned int ErrorMisplaced = 0x1;
    static constexpr unsigned int ErrorPattern = 0x2;
    static int printErrorMessage(StrStoreEx& text, ErrorStore2& errors, const char16_t* context,
                                 const char16_t* expected, int number, unsigned int flags);

    // Sets the cursor back to position (ignored past the end of the text); a changed position
    // clears the "only white space follows" bit of the token state.
    static void resetToLastCurrentLocation(StrStoreEx& text, unsigned long long position);
};
