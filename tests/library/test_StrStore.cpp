/*
 * Checks a growable UTF-16 string class through its text and its public buffer, length and
 * capacity fields, so the allocation policy is pinned as firmly as the contents. Capacity counts
 * UTF-16 units with the closing NUL, length leaves the NUL out, and an object may have no buffer
 * at all yet still read as empty. Most cases build a string with a known capacity, run one
 * operation and compare the result, often on both sides of a threshold. The load cases write
 * records to a temporary file, rewind it and read them back in the order written, so a load that
 * consumed too much or too little would spoil the next one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LibraryTestText.h"
#include "TempBinaryFile.h"
#include "StrStore.h"
#include "KyWide.h"
#include "StringBase.h"

namespace {

using librarytest::text;

std::u16string repeat(char16_t c, size_t n)
{
    return std::u16string(n, c);
}

// A string of `length` characters whose buffer is exactly `capacity` characters.
StrStore withCapacity(size_t length, size_t capacity)
{
    // The buffer is allocated first, at the exact size asked for; filling it afterwards must not
    // make it grow, so length has to be below capacity.
    StrStore s(0, capacity);
    const char16_t c = u'x';
    // setStringLength takes a count that includes the NUL: for length 3 it gets 4 and writes three
    // x and the terminator.
    s.setStringLength(length + 1, &c);
    EXPECT_EQ(s.capacity, capacity);
    EXPECT_EQ(s.length, length);
    // A local returned by value is moved or built in place, which keeps the capacity. The copy
    // constructor would trim it, for example from 50 to 4 for three characters.
    return s;
}

// ---------------------------------------------------------------------------------------------
// construction

TEST(StrStoreConstruct, EmptyFormsAndBufferlessObjectsReadAsEmpty)
{
    // The default object owns a buffer of 32 units, unlike the two below, which own none.
    StrStore a;
    EXPECT_EQ(a.capacity, 32u);
    EXPECT_EQ(a.length, 0u);
    EXPECT_NE(a.buffer, nullptr);

    // The size_t cast keeps the second 0 from being taken as a null pointer constant when the
    // overload is chosen.
    StrStore b(0, size_t(0));
    StrStore c(0, 0, 0);
    for (const StrStore* s : {&b, &c}) {
        EXPECT_EQ(s->buffer, nullptr);
        EXPECT_EQ(s->capacity, 0u);
        // c_str() has to stand in an empty string when buffer is null, so callers can read the
        // result without a test.
        EXPECT_STREQ(reinterpret_cast<const char*>(s->c_str()), "");
    }
    StrStore d(0, size_t(100));
    EXPECT_EQ(d.capacity, 100u);
    EXPECT_EQ(text(d), u"");
}

// Flag 1 asks for an exact fit of length + 1, flag 0 for at least 32 units: "abc" gets 4 or 32,
// and forty characters get 41 either way. A leading size_t is a minimum: 10 with "abc" gives 10,
// but 2 with "abcd" gives 5, because the text and its NUL must fit.
TEST(StrStoreConstruct, TextCapacities)
{
    const std::u16string forty = repeat(u'a', 40);
    struct Case {
        StrStore s;
        std::u16string expected;
        size_t capacity;
    };
    // The temporaries are moved or built in place into the array. A copy would trim the capacities
    // under test, since 32 units for three characters is more than a copy keeps.
    Case cases[] = {
        {StrStore(u"abc", flags_t(1)), u"abc", 4},
        {StrStore(u"abc", flags_t(0)), u"abc", 32},
        {StrStore(u"abc"), u"abc", 32},
        {StrStore(forty.c_str(), flags_t(1)), forty, 41},
        {StrStore(forty.c_str(), flags_t(0)), forty, 41},
        {StrStore(static_cast<const char16_t*>(nullptr)), u"", 32},
        {StrStore(size_t(0), u"abc"), u"abc", 4},
        {StrStore(size_t(10), u"abc"), u"abc", 10},
        {StrStore(size_t(0), static_cast<const char16_t*>(nullptr)), u"", 1},
        {StrStore(size_t(2), std::u16string(u"abcd")), u"abcd", 5},
        {StrStore(std::u16string(u"abcd")), u"abcd", 5},
        {StrStore(u'x'), u"x", 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(c.s), c.expected);
        EXPECT_EQ(c.s.capacity, c.capacity) << KyWide::toUtf8(c.expected);
    }
}

TEST(StrStoreConstruct, StartEndRange)
{
    const char16_t* t = u"hello world";
    // Both pointers name characters of the range, so t to t + 4 is five characters, "hello", and
    // the exact form below needs 5 + 1 = 6 units.
    StrStore a(t, t + 4, 0);   // end included
    EXPECT_EQ(text(a), u"hello");
    EXPECT_EQ(a.capacity, 32u);
    StrStore b(t, t + 4, 1);
    EXPECT_EQ(b.capacity, 6u);
    StrStore c(t + 1, t, 0);   // end before start
    EXPECT_EQ(text(c), u"");
    EXPECT_EQ(c.capacity, 32u);
    // A reversed range with the exact flag still gets 2 units, not the 1 that an empty text needs.
    StrStore d(t + 1, t, 1);
    EXPECT_EQ(d.capacity, 2u);
    const char16_t withNul[] = u"ab\0cd";
    // The range spans all five units, but the text ends at the NUL inside it, so "cd" is dropped.
    StrStore e(withNul, withNul + 4, 0);
    EXPECT_EQ(text(e), u"ab");
    // A null start leaves the object without a buffer, while a reversed range still allocates one.
    StrStore f(nullptr, t, 0);
    EXPECT_EQ(f.buffer, nullptr);
}

TEST(StrStoreConstruct, Numbers)
{
    // Signed and unsigned values take different overloads: 4000000000 does not fit a signed 32-bit
    // integer and would come out negative if it were read as one.
    EXPECT_EQ(text(StrStore(-5)), u"-5");
    EXPECT_EQ(text(StrStore(-9000000000LL)), u"-9000000000");
    EXPECT_EQ(text(StrStore(4000000000u)), u"4000000000");
    EXPECT_EQ(text(StrStore(18446744073709551615ULL)), u"18446744073709551615");
    StrStore d(1.5);
    EXPECT_EQ(text(d), u"1.500000");
    EXPECT_EQ(d.capacity, 32u);
    // A short number keeps the 32-unit minimum, a long one gets exactly its length plus the NUL:
    // 48 + 1 = 49.
    StrStore big(1e40);
    EXPECT_EQ(big.length, 48u);   // 41 digits, the point and six decimals
    EXPECT_EQ(big.capacity, 49u);
}

TEST(StrStoreConstruct, AnsiBytesUseCodePage1252)
{
    // Bytes 81, 8D, 8F, 90 and 9D have no character in code page 1252 and come through with their
    // own value, while 80 becomes the euro sign and 9F becomes U+0178.
    StrStore s("caf\xE9 \x80\x81\x8D\x8F\x90\x9D\x9F");
    EXPECT_EQ(text(s), u"caf\u00E9 \u20AC\u0081\u008D\u008F\u0090\u009D\u0178");
    EXPECT_EQ(s.capacity, 32u);
    StrStore t(static_cast<const char*>(nullptr));
    EXPECT_EQ(text(t), u"");

    StrStore u(u"x");
    u.setStringAndStringLength("ab\0cd", 5);   // cut at the first NUL
    EXPECT_EQ(text(u), u"ab");
    // A count of -1 means up to the NUL. The byte text is converted while it is appended, so 80
    // again gives the euro sign.
    u.appendStringA("\x80!", -1);
    EXPECT_EQ(text(u), u"ab\u20AC!");
}

// A copy keeps the source's capacity while it is at most twice the length and otherwise shrinks to
// length + 1: 10 characters in 20 units stay at 20, in 21 units they drop to 11.
TEST(StrStoreConstruct, CopyTrimsLargeCapacity)
{
    struct Case {
        size_t length, capacity, expected;
    } cases[] = {{10, 20, 20}, {10, 21, 11}, {10, 32, 11}, {16, 32, 32}, {1, 3, 2}};
    for (const Case& c : cases) {
        StrStore source = withCapacity(c.length, c.capacity);
        StrStore copy(source);
        EXPECT_EQ(copy.capacity, c.expected) << c.length << "/" << c.capacity;
        EXPECT_EQ(text(copy), text(source));
    }
    StrStore empty;
    // Copying an empty text allocates nothing, although the source owns 32 units.
    StrStore copy(empty);
    EXPECT_EQ(copy.buffer, nullptr);
}

TEST(StrStoreConstruct, FromPointerAndBase)
{
    StrStore source = withCapacity(3, 50);
    // With flag 0 the pointer form takes over the full capacity of 50, where the copy constructor
    // would trim it. Flag 1 gives the exact 3 + 1.
    StrStore a(&source, 0);
    EXPECT_EQ(a.capacity, 50u);
    StrStore b(&source, 1);
    EXPECT_EQ(b.capacity, 4u);
    EXPECT_EQ(text(b), u"xxx");
    // A null StrStore pointer behaves like the default constructor and gets 32 units; the null
    // StringBase pointer further down gets no buffer.
    StrStore c(static_cast<const StrStore*>(nullptr), 0);
    EXPECT_EQ(c.capacity, 32u);
    StrStore empty;
    // The exact form of an empty text is no buffer at all, not a buffer of one unit.
    StrStore d(&empty, 1);
    EXPECT_EQ(d.buffer, nullptr);
    StrStore none(0, 0, 0);
    StrStore e(&none, 0);
    EXPECT_EQ(e.buffer, nullptr);

    KyStuff::String k;
    k.setString(u"inline");
    // The casts pick the StringBase overloads, which allocate exactly: six characters and the NUL
    // make 7.
    StrStore f(static_cast<const KyStuff::StringBase&>(k));
    EXPECT_EQ(text(f), u"inline");
    EXPECT_EQ(f.capacity, 7u);
    StrStore g(static_cast<const KyStuff::StringBase*>(&k));
    EXPECT_EQ(g.capacity, 7u);
    StrStore h(static_cast<const KyStuff::StringBase*>(nullptr));
    EXPECT_EQ(h.buffer, nullptr);
    // The same bufferless source gives one unit through a base pointer but no buffer through a
    // base reference, so the two overloads are not interchangeable.
    StrStore i(static_cast<const KyStuff::StringBase*>(&none));
    EXPECT_EQ(i.capacity, 1u);
    EXPECT_EQ(text(i), u"");
    StrStore j(static_cast<const KyStuff::StringBase&>(none));
    EXPECT_EQ(j.buffer, nullptr);
}

TEST(StrStoreConstruct, MoveTakesFields)
{
    StrStore a(u"moved");
    // The address is noted before the move, to prove that the buffer itself changes hands and is
    // not copied.
    char16_t* buffer = a.buffer;
    StrStore b(std::move(a));
    EXPECT_EQ(b.buffer, buffer);
    EXPECT_EQ(text(b), u"moved");
    // The source must drop its pointer, or two objects would hold the same buffer. Length and
    // capacity go to 0 with it, which leaves an ordinary bufferless string.
    EXPECT_EQ(a.buffer, nullptr);
    EXPECT_EQ(a.length, 0u);
    EXPECT_EQ(a.capacity, 0u);
    StrStore c;
    // Here the target already owns a 32-unit buffer, which the moved one replaces.
    c = std::move(b);
    EXPECT_EQ(c.buffer, buffer);
    EXPECT_EQ(b.buffer, nullptr);
}

// ---------------------------------------------------------------------------------------------
// appending

TEST(StrStoreAppend, GrowthSlackFollowsOldLength)
{
    // The slack steps up with the length before the append: 65 up to 100 characters, 201 up to
    // 1000, 1001 up to 10000, 10001 up to 100000 and 100001 beyond. It is added to the new length,
    // so 100 characters plus one become 101 + 65 = 166 units.
    struct Case {
        size_t length, capacity, expected;
    } cases[] = {
        {100, 101, 101 + 65},     {101, 102, 102 + 201},     {1000, 1001, 1001 + 201},
        {1001, 1002, 1002 + 1001}, {10000, 10001, 10001 + 1001}, {10001, 10002, 10002 + 10001},
        {100000, 100001, 100001 + 10001}, {100001, 100002, 100002 + 100001},
        {0, 1, 1 + 65},
    };
    for (const Case& c : cases) {
        // In these rows capacity is length + 1, so the buffer is full and one more character must
        // make it grow.
        StrStore s = withCapacity(c.length, c.capacity);
        s << u'y';
        EXPECT_EQ(s.capacity, c.expected) << c.length;
        EXPECT_EQ(s.length, c.length + 1);
        EXPECT_EQ(s.buffer[s.length - 1], u'y');
        EXPECT_EQ(s.buffer[s.length], 0);
    }
    StrStore none(0, 0, 0);
    // Without an old buffer there is no slack: one character and the NUL make 2.
    none << u'z';
    EXPECT_EQ(none.capacity, 2u);
    EXPECT_EQ(text(none), u"z");
}

TEST(StrStoreAppend, FitsWithoutGrowing)
{
    StrStore s = withCapacity(3, 10);
    // 3 + 6 characters and the NUL fill the 10 units exactly, so an off-by-one in the room check
    // would show as a changed capacity.
    s.append(u"abcdef");
    EXPECT_EQ(s.capacity, 10u);
    EXPECT_EQ(text(s), u"xxxabcdef");
    s << u"g";
    // The next character no longer fits: the new length is 9 + 1, and the old length of 9 earns a
    // slack of 65.
    EXPECT_EQ(s.capacity, 9u + 1 + 65);
}

TEST(StrStoreAppend, NullAndEmptyTextsAppendNothing)
{
    StrStore s(u"ab");
    // A positive count does not make a null or empty text count as content.
    s.append(nullptr, 5);
    s.append(u"", 3);
    s << static_cast<const char16_t*>(nullptr) << u'\0' << static_cast<const KyStuff::StringBase*>(nullptr);
    s.appendChars(u'x', 0);
    // A NUL is ignored as a fill character too; otherwise length would run past the end of the
    // visible text.
    s.appendChars(u'\0', 3);
    EXPECT_EQ(text(s), u"ab");
    s.appendChars(u'-', 3);
    EXPECT_EQ(text(s), u"ab---");
}

TEST(StrStoreAppend, TrailingNulsDroppedOnRequest)
{
    // Six units are stored, but the count of 5 passes three letters and two NULs. Dropping the
    // NULs gives 1 + 3 = 4, keeping them gives 1 + 5 = 6, with index 6 as the terminator.
    const char16_t five[] = {u'a', u'b', u'c', 0, 0, 0};
    StrStore a(u">");
    a.append(five, 5, true);
    EXPECT_EQ(a.length, 4u);
    StrStore b(u">");
    b.append(five, 5, false);
    EXPECT_EQ(b.length, 6u);
    EXPECT_EQ(b.buffer[4], 0);
    EXPECT_EQ(b.buffer[6], 0);
}

TEST(StrStoreAppend, SelfAppendDoubles)
{
    for (size_t capacity : {size_t(4), size_t(100)}) {   // growing and fitting paths
        StrStore s = withCapacity(3, capacity);
        // With capacity 4 the buffer is full and has to be replaced while it is also the source,
        // so the old text must stay readable until it has been copied. With 100 the copy runs
        // inside one buffer.
        s << s;
        EXPECT_EQ(text(s), u"xxxxxx");
        s << static_cast<const KyStuff::StringBase&>(s);
        EXPECT_EQ(text(s), repeat(u'x', 12));
    }
}

TEST(StrStoreAppend, PointerIntoOwnTextAppendsTailOrCount)
{
    for (size_t capacity : {size_t(9), size_t(100)}) {
        StrStore s(u"abcdefgh");
        s.reserve(capacity);
        // The constructor already gave 32 units, so reserve(9) changes nothing. Shrinking to 8 + 1
        // is what fills the buffer and forces the next append to grow.
        if (capacity == 9)
            s.shrink_to_fit2();
        s.append(s.buffer + 5);   // up to the NUL
        EXPECT_EQ(text(s), u"abcdefghfgh");

        // A count from inside the own buffer is honoured.
        StrStore t(u"abcdefgh", 1);
        if (capacity == 100)
            t.reserve(100);
        t.append(t.buffer + 2, 3);
        EXPECT_EQ(text(t), u"abcdefghcde");
        // The text has 11 characters here, so from offset 9 just "de" is left and the count of 50
        // is cut to 2.
        t.append(t.buffer + 9, 50);   // a count past the own text stops at its end
        EXPECT_EQ(text(t), u"abcdefghcdede");
        t.append(t.buffer, 2, true);
        EXPECT_EQ(text(t), u"abcdefghcdedeab");
    }
}

TEST(StrStoreAppend, Separators)
{
    // The char form puts in the character and a space whenever both sides have text. The comma
    // form skips its ", " if the text already ends that way. The space form adds nothing if the
    // old text ends, or the new one starts, with a space.
    struct Case {
        const char16_t* start;
        const char16_t* added;
        std::u16string withChar, withComma, withSpace;
    } cases[] = {
        {u"", u"b", u"b", u"b", u"b"},
        {u"a", u"b", u"a; b", u"a, b", u"a b"},
        {u"a, ", u"b", u"a, ; b", u"a, b", u"a, b"},
        {u"a ", u"b", u"a ; b", u"a , b", u"a b"},
        {u"a", u" b", u"a;  b", u"a,  b", u"a b"},
        {u"a", u"", u"a", u"a", u"a"},
    };
    for (const Case& c : cases) {
        StrStore added(c.added);
        StrStore a(c.start), b(c.start), d(c.start), e(c.start);
        a.append_WithChar(u';', added);
        b.append_WithComma(added);
        d.append_WithSpace(c.added);
        e.append_WithSpace(static_cast<const KyStuff::StringBase&>(added));
        EXPECT_EQ(text(a), c.withChar);
        EXPECT_EQ(text(b), c.withComma);
        EXPECT_EQ(text(d), c.withSpace);
        EXPECT_EQ(text(e), c.withSpace);
    }
    StrStore n(u"a");
    // With NUL as the separator character just the space remains.
    n.append_WithChar(u'\0', StrStore(u"b"));
    EXPECT_EQ(text(n), u"a b");
    StrStore self(u"ab");
    // The text is its own source, so its length has to be taken before the separator goes in;
    // otherwise the added part would carry the separator as well.
    self.append_WithComma(self);
    EXPECT_EQ(text(self), u"ab, ab");
    self.setString(u"xy");
    self.append_WithChar(u'+', self);
    EXPECT_EQ(text(self), u"xy+ xy");
    self.setString(u"xy");
    self.append_WithSpace(self.buffer);
    EXPECT_EQ(text(self), u"xy xy");
}

TEST(StrStoreAppend, Operators)
{
    StrStore s;
    // The long chain shows that numbers, characters and pointers can be mixed; a null pointer is
    // written as a word instead of a number.
    s << u"n=" << 18446744073709551615ULL << u' ' << static_cast<const void*>(nullptr);
    EXPECT_EQ(text(s), u"n=18446744073709551615 ptr:nullptr");
    int x = 0;
    StrStore p;
    p << static_cast<const void*>(&x);
    // An address is written in decimal, so the expected text comes from the unsigned integer
    // constructor.
    EXPECT_EQ(text(p), u"ptr:" + text(StrStore(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&x)))));
    StrStore e;
    e << EOutOfMemoryError(u"StrStore::append()");
    EXPECT_EQ(text(e), u"EOutOfMemoryError: StrStore::append()");
    // The operator returns the string itself, so what follows the parentheses still lands in
    // chained and not in a temporary.
    StrStore chained;
    (chained << u"a") << StrStore(u"b") << static_cast<const KyStuff::StringBase*>(&s);
    EXPECT_EQ(text(chained), u"ab" + text(s));
}

// ---------------------------------------------------------------------------------------------
// setting

TEST(StrStoreSet, ShrinkRule)
{
    // Setting a text gives up a large buffer when capacity is above 2048 and the new text is
    // shorter than 127 characters; it then drops to 1024. The rows sit on both sides of each
    // limit: 2048 against 2049, and 126 against 127.
    struct Case {
        size_t capacity, newLength, expected;
    } cases[] = {{4000, 10, 1024}, {2048, 10, 2048}, {2049, 126, 1024}, {4000, 127, 4000}, {4000, 0, 1024}};
    for (const Case& c : cases) {
        // The old text is up to 3000 characters but must leave room for the NUL, so a capacity of
        // 2048 is filled with 2047. The second half repeats the rule with ten characters, as the
        // old length plays no part.
        StrStore s = withCapacity(3000 < c.capacity ? 3000 : c.capacity - 1, c.capacity);
        const std::u16string t = repeat(u'q', c.newLength);
        s.setStringAndStringLength(t.c_str(), static_cast<long long>(t.size()));
        EXPECT_EQ(s.capacity, c.expected) << c.capacity << "/" << c.newLength;
        EXPECT_EQ(text(s), t);

        StrStore r = withCapacity(10, c.capacity);
        r.setString(t.c_str());
        EXPECT_EQ(r.capacity, c.expected);
        EXPECT_EQ(text(r), t);
    }
}

TEST(StrStoreSet, GrowsExactlyAndKeepsLargerBuffers)
{
    StrStore s(u"ab");
    const std::u16string t = repeat(u'z', 40);
    s.setString(t.c_str());
    // Setting allocates exactly, 40 + 1, without the slack that appending adds.
    EXPECT_EQ(s.capacity, 41u);
    s.setString(u"short");
    EXPECT_EQ(s.capacity, 41u);
    EXPECT_EQ(text(s), u"short");
    s.setString(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(text(s), u"");
    EXPECT_EQ(s.capacity, 41u);
    s.setString(u"own");
    s.setString(s.buffer);   // no-op
    EXPECT_EQ(text(s), u"own");
    StrStore none(0, 0, 0);
    // Emptying an object that has no buffer must not allocate one.
    none.setStringAndStringLength(static_cast<const char16_t*>(nullptr), 0);
    EXPECT_EQ(none.buffer, nullptr);
}

TEST(StrStoreSet, FromOwnText)
{
    StrStore s = withCapacity(3, 100);
    s.setString(u"abcdefgh");
    // The new text is the tail of the old one, so source and target overlap.
    s.setStringAndStringLength(s.buffer + 3, -1);
    EXPECT_EQ(text(s), u"defgh");
    EXPECT_EQ(s.capacity, 32u);   // a fresh buffer of max(k + 1, 32)
    // A count inside the own text is honoured.
    s.setStringAndStringLength(s.buffer + 1, 2);
    EXPECT_EQ(text(s), u"ef");
    s.setString(u"abcdef");
    // Starting at the own buffer is no shortcut here: with a count of 3 the text is cut, unlike
    // setString(s.buffer), which does nothing.
    s.setStringAndStringLength(s.buffer, 3);
    EXPECT_EQ(text(s), u"abc");
}

TEST(StrStoreSet, StartEnd)
{
    const char16_t* t = u"hello world";
    StrStore s = withCapacity(10, 4000);
    // The end is included, so offsets 6 to 10 give the five letters of "world". That is short
    // enough to bring the 4000 units down to 1024.
    s.setString(t + 6, t + 10);
    EXPECT_EQ(text(s), u"world");
    EXPECT_EQ(s.capacity, 1024u);

    StrStore big = withCapacity(10, 4000);
    big.setString(t + 6, t + 5);   // end before start releases the big buffer
    EXPECT_EQ(text(big), u"");
    EXPECT_EQ(big.capacity, 1024u);

    const char16_t withNuls[] = {u'a', u'b', 0, 0};
    StrStore n(u"x");
    // The range covers both NULs, but length stops at the first one, after two characters.
    n.setString(withNuls, withNuls + 3);
    EXPECT_EQ(n.length, 2u);
    n.setString(static_cast<const char16_t*>(nullptr), t);
    EXPECT_EQ(text(n), u"");

    StrStore own(u"abcdefgh");
    // Offsets 2 to 4 of the own text have to be moved to the front without being overwritten
    // first.
    own.setString(own.buffer + 2, own.buffer + 4);
    EXPECT_EQ(text(own), u"cde");
}

TEST(StrStoreSet, OtherSetters)
{
    StrStore s;
    const char16_t c = u'c';
    // The count includes the NUL, so 5 gives four characters. A count of 0 is ignored and leaves
    // the text as it was.
    s.setStringLength(5, &c);
    EXPECT_EQ(text(s), u"cccc");
    s.setStringLength(0, &c);
    EXPECT_EQ(text(s), u"cccc");
    // Without a fill character just the size and the terminator are defined here, so the contents
    // are not compared.
    s.setStringLength(40, nullptr);
    EXPECT_EQ(s.length, 39u);
    EXPECT_EQ(s.capacity, 40u);
    EXPECT_EQ(s.buffer[39], 0);

    // This array has no NUL, so the count alone bounds the read. The text needs 3 + 1 units and
    // outgrows the 2 reserved.
    const char16_t raw[] = {u'r', u'a', u'w', u'!'};
    StrStore r(0, size_t(2));
    r.setStringAndStringLength_NoTerminatingNull(raw, 3);
    EXPECT_EQ(text(r), u"raw");
    EXPECT_EQ(r.capacity, 4u);

    auto* m = static_cast<char16_t*>(std::malloc(4 * sizeof(char16_t)));
    std::memcpy(m, u"abc", 4 * sizeof(char16_t));
    // The string takes over the block itself, not a copy, so the test must not free m. The length
    // excludes the NUL, hence a capacity of 4.
    r.setString3_WithMallocString(m, 3);
    EXPECT_EQ(r.buffer, m);
    EXPECT_EQ(r.capacity, 4u);
    EXPECT_EQ(text(r), u"abc");
    r.setString3_WithMallocString(nullptr, 0);
    EXPECT_EQ(text(r), u"");
}

TEST(StrStoreSet, AssignmentKeepsOwnBufferWhenItFits)
{
    StrStore target = withCapacity(2, 50);
    const StrStore source(u"hello");
    // Assignment reuses a buffer that is large enough and keeps its 50 units, where copy
    // construction would have trimmed them. The smaller one grows to exactly 5 + 1.
    target = source;
    EXPECT_EQ(target.capacity, 50u);
    EXPECT_EQ(text(target), u"hello");
    StrStore small(u"ab", 1);
    small = source;
    EXPECT_EQ(small.capacity, 6u);
    EXPECT_EQ(text(small), u"hello");
    small = small;
    EXPECT_EQ(text(small), u"hello");
    const StrStore none(0, 0, 0);
    small = none;
    EXPECT_EQ(text(small), u"");
}

// ---------------------------------------------------------------------------------------------
// capacity

TEST(StrStoreCapacity, ReserveResetShrink)
{
    StrStore s(u"abc");
    // reserve sets a minimum: a request below the present capacity changes nothing, and a larger
    // one is met exactly.
    s.reserve(10);
    EXPECT_EQ(s.capacity, 32u);
    s.reserve(100);
    EXPECT_EQ(s.capacity, 100u);
    EXPECT_EQ(text(s), u"abc");
    // The size is the object plus its buffer in bytes, 100 units of two bytes each.
    EXPECT_EQ(s.getSizeOf(), sizeof(StrStore) + 200);
    s.reset();
    EXPECT_EQ(text(s), u"");
    EXPECT_EQ(s.capacity, 100u);
    s.setString(u"xyz");
    s.shrink_to_fit2();
    EXPECT_EQ(s.capacity, 4u);
    EXPECT_EQ(text(s), u"xyz");
    s.reset_WithReserve(64);
    EXPECT_EQ(text(s), u"");
    EXPECT_EQ(s.capacity, 64u);
    // Shrinking an empty string releases the buffer altogether, and the reserve that follows must
    // start from null.
    s.shrink_to_fit2();
    EXPECT_EQ(s.buffer, nullptr);
    EXPECT_EQ(s.capacity, 0u);
    s.reserve(5);
    EXPECT_EQ(text(s), u"");
    EXPECT_EQ(s.capacity, 5u);
    s.append(u"abc");
    EXPECT_EQ(text(s), u"abc");
}

TEST(StrStoreCapacity, UnAllocateAndResetEx)
{
    StrStore s = withCapacity(3000, 4000);
    // The limit is the one of the setters with the NUL counted in: 127 here matches a text of 126
    // characters. 128 is therefore too large to shrink, and 127 brings 4000 down to 1024 and
    // clears the text.
    s.unAllocate(128);
    EXPECT_EQ(s.capacity, 4000u);
    s.unAllocate(127);
    EXPECT_EQ(s.capacity, 1024u);
    EXPECT_EQ(text(s), u"");
    StrStore t = withCapacity(10, 2048);
    t.unAllocate(0);
    EXPECT_EQ(t.capacity, 2048u);
    // resetEx drops the buffer whatever its size, yet the string can be appended to again
    // afterwards.
    t.resetEx();
    EXPECT_EQ(t.buffer, nullptr);
    EXPECT_EQ(t.length, 0u);
    EXPECT_EQ(t.capacity, 0u);
    t << u"again";
    EXPECT_EQ(text(t), u"again");
}

// ---------------------------------------------------------------------------------------------
// load

using StrStoreLoad = TempBinaryFile;

TEST_F(StrStoreLoad, Unversioned)
{
    // A plain record is a 32-bit character count followed by that many UTF-16 units, without a
    // NUL. The third argument of load tells whether a version number comes first.
    put32(3);
    putWide(u"\u00E9\u20ACz");
    rewind();
    StrStore s(u"old");
    ASSERT_TRUE(s.load(file, true, false));
    EXPECT_EQ(text(s), u"\u00E9\u20ACz");
    EXPECT_EQ(s.capacity, 32u);   // big enough already: kept
}

TEST_F(StrStoreLoad, GrowsExactly)
{
    put32(40);
    putWide(repeat(u'w', 40));
    rewind();
    StrStore s(u"old");
    ASSERT_TRUE(s.load(file, false, false));
    EXPECT_EQ(s.capacity, 41u);
    EXPECT_EQ(text(s), repeat(u'w', 40));
}

TEST_F(StrStoreLoad, LimitIs500000)
{
    // The largest accepted count and the first refused one follow each other in one file. The
    // refusal must come before the string is changed.
    put32(500000);
    putWide(repeat(u'L', 500000));
    put32(500001);
    putWide(u"rest");
    rewind();
    StrStore s;
    ASSERT_TRUE(s.load(file, true, false));
    EXPECT_EQ(s.length, 500000u);
    EXPECT_FALSE(s.load(file, true, false));
    EXPECT_EQ(s.length, 500000u);   // untouched
    // Nothing of the text was read: the next units are still there.
    char16_t next = 0;
    ASSERT_EQ(std::fread(&next, 2, 1, file), 1u);
    EXPECT_EQ(next, u'r');
}

TEST_F(StrStoreLoad, ShortReadEmpties)
{
    // The count promises ten characters and three follow. The old text is already given up by
    // then, so the failed load leaves an empty string.
    put32(10);
    putWide(u"abc");
    rewind();
    StrStore s(u"old text");
    EXPECT_FALSE(s.load(file, true, false));
    EXPECT_EQ(text(s), u"");
    StrStore t(u"x");
    EXPECT_FALSE(t.load(file, true, false));   // no count at all
}

TEST_F(StrStoreLoad, Versions)
{
    // A versioned record starts with its version: 1 is followed by a byte count and code page 1252
    // bytes, 2 by a character count and UTF-16 units. The last entry has an unknown version and no
    // body.
    put32(1);
    put32(4);
    std::fwrite("a\x80z\xE9", 1, 4, file);
    put32(2);
    put32(2);
    putWide(u"hi");
    put32(1);
    put32(0);
    put32(2);
    put32(0);
    put32(3);
    rewind();
    StrStore s;
    // The loads below read one record after another, so each depends on the one before having
    // consumed exactly its own bytes.
    ASSERT_TRUE(s.load(file, true, true));
    EXPECT_EQ(text(s), u"a\u20ACz\u00E9");
    ASSERT_TRUE(s.load(file, true, true));
    EXPECT_EQ(text(s), u"hi");
    StrStore none(0, 0, 0);
    ASSERT_TRUE(none.load(file, true, true));   // version 1, empty
    // An empty version 1 record still gives a bufferless string one unit for the NUL.
    EXPECT_EQ(none.capacity, 1u);
    ASSERT_TRUE(s.load(file, true, true));      // version 2, empty
    EXPECT_EQ(text(s), u"");
    EXPECT_FALSE(s.load(file, true, true));     // version 3
}

TEST_F(StrStoreLoad, Version1LimitAndShortRead)
{
    put32(1);
    // The count is refused before the text is touched, so "keep" survives, while the short read in
    // the second half empties the string.
    put32(500001);
    rewind();
    StrStore s(u"keep");
    EXPECT_FALSE(s.load(file, true, true));
    EXPECT_EQ(text(s), u"keep");
    std::fclose(file);
    // The second half starts on a fresh file, stored in the fixture's own member because put32 and
    // rewind work on that one.
    file = std::tmpfile();
    put32(1);
    put32(5);
    std::fwrite("ab", 1, 2, file);
    rewind();
    EXPECT_FALSE(s.load(file, true, true));
    EXPECT_EQ(text(s), u"");
}

}  // namespace
