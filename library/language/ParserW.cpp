/*
 * Turns the read position of a located text into an error message for the caller. Reporting moves
 * the cursor to the offending token, reads that token with the lexer, cuts out the source around
 * it and puts the finished text into the caller's error store. The class keeps no state of its
 * own: the cursor and the token bits live in the StrStoreEx passed in, so changes made here affect
 * the next read.
 */
#include "ParserW.h"

#include "KyToken.h"
#include "KyWide.h"

const char16_t* ParserW::getQuoteForToken(const StrStoreEx& text)
{
    if (!(text.tokenState & 0x1)) return u"";
    return (text.tokenState & 0x4) ? u"\"" : u"'";
}

int ParserW::printErrorMessage(StrStoreEx& text, ErrorStore2& errors, const char16_t* context,
                               const char16_t* expected, int number, unsigned int flags)
{
    const size_t length = text.length;
    uint64_t position = text.cursor;
    // Goes back one character: cursor 8 becomes 7, 0 stays 0, and length + 1 becomes length, where
    // the loop below stops at once.
    if (position >= 1 && position <= static_cast<uint64_t>(length) + 1) --position;
    while (position < length) {
        const char16_t c = text.buffer[position];
        if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ') break;
        ++position;
    }
    text.cursor = position;

    // A scratch record: an error already held (or one the lexer finds here) must not hide the token.
    KyToken::KyTokenClass token;
    ErrorStore2 scratch;
    if (!KyProgramStore::getToken(token, nullptr, text, scratch, 0) && position < length)
        token.text.setStringAndStringLength(text.buffer + position, 1);

    StrStore excerpt(0, 0, 0);
    const uint64_t first = position > 20 ? position - 20 : 0;
    if (first < length) {
        // The excerpt has at most 41 characters: position 30 in a text of 100 gives 10 to 50. Near
        // the end it stops at length - 1.
        const uint64_t last = position + 20 < length ? position + 20 : length - 1;
        excerpt.setStringAndStringLength(text.buffer + first, static_cast<long long>(last - first + 1));
        excerpt.removeNonprintable();
    }

    if (flags & 0x1) {
        StrStore message(u"misplaced or missing ");
        if (expected) message << expected;
        message << u" where token '" << token.text << u"' found";
        if (context) message << context;
        message << u" at location " << static_cast<unsigned long long>(position) << u" (..." << excerpt << u"...)";
        errors.setError(number, message);
    } else if (flags & 0x2) {
        StrStore message(0, 0, 0);
        if (context) {
            if (expected) KyProgramStore::fillStringPattern(message, context, expected);
            else message.setString(context);
        }
        message << u" (..." << excerpt << u"...)";
        errors.setError(number, message);
    }
    return 0;
}

void ParserW::resetToLastCurrentLocation(StrStoreEx& text, unsigned long long position)
{
    const uint64_t old = text.cursor;
    if (text.length >= position) text.cursor = position;
    if (position != old) text.tokenState &= ~0x2u;
}
