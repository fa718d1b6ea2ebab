/*
 * Pins the observable behaviour of VarStore, a value whose type code can change at run time,
 * mostly through tables of operands and expected results. Small builders in the unnamed namespace
 * make operands of one type each, and D() renders an outcome as a short text, so for strings and
 * numbers one comparison covers both type and value. Operators such as op_Equality, op_Add and
 * op_Divide write into their left operand, so the loops run them on a copy and keep the table
 * entry intact for the failure message. Later tests look past the values at pointers, capacities
 * and use counts, because which text, array or program object a value holds after a change matters
 * to callers as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ErrorStore2.h"
#include "KyErrorNumbers.h"
#include "KyNodeClass.h"
#include "KyToken.h"
#include "VarStore.h"
#include "VarStoreTestText.h"

namespace {

// Appending to an undefined value turns it into a string, even for empty text. S(u"") is therefore
// a string and not undefined: adding it to I(7) gives the string "7", while adding U() leaves an
// integer.
VarStore S(const char16_t* s)
{
    VarStore v;
    v << s;
    return v;
}

VarStore I(long long n)
{
    VarStore v;
    v.setValueInt(n);
    return v;
}

VarStore F(double d)
{
    VarStore v;
    v.setValueFloat(d);
    return v;
}

VarStore U()
{
    return VarStore();
}

// An array of "a" and the integer 1.
VarStore A()
{
    VarStore v;
    StrStore a(u"a");
    v.appendValueToArray(a);
    v.getVarAtIndex_WithCreate(1)->setValueInt(1);
    return v;
}

// Only the type code is set. Tests insert right afterwards, so setDataTypeAux has to leave a
// usable empty set behind.
VarStore Set(bool noCase)
{
    VarStore v;
    v.setDataTypeAux(noCase ? VarStore::DATATYPE_SET_NOCASE : VarStore::DATATYPE_SET_CASE);
    return v;
}

// Type and value as one text: "i:5", "f:2.500000", "s:abc", "u", ...
std::u16string D(const VarStore& v)
{
    // Strings and numbers show their value. For the remaining codes only the type name appears, so
    // two arrays with different elements give the same text "array".
    switch (v.type) {
    case VarStore::DATATYPE_UNDEFINED: return u"u";
    case VarStore::DATATYPE_STRING: return u"s:" + txt(v.text);
    // getValueString2() formats the number into the value's own text object, even through a const
    // reference, and leaves the type code alone. Calling D() can therefore give a number a cached
    // text.
    case VarStore::DATATYPE_INT64: return u"i:" + txt(v.getValueString2());
    case VarStore::DATATYPE_DOUBLE: return u"f:" + txt(v.getValueString2());
    default: return std::u16string(v.datatype());
    }
}

const double NaN = std::numeric_limits<double>::quiet_NaN();
const long long Min64 = std::numeric_limits<long long>::min();
const long long Max64 = std::numeric_limits<long long>::max();

}  // namespace

// ---- equality, inequality, ordering ----

TEST(VarStore, EqualityMatrix)
{
    struct Case {
        VarStore left, right;
        bool expected;
        const char* what;
    };
    // The left operand's type picks the comparison, so swapping the operands can change the
    // answer. I(12) reads "12abc" as 12 and matches, while S(u"12abc") is compared with the text
    // "12" and does not.
    const Case cases[] = {
        {I(12), S(u"12abc"), true, "integer against the 32-bit reading of the text"},
        {S(u"12abc"), I(12), false, "texts compared"},
        {F(12.0), S(u"12abc"), false, "a string right of a float counts as 0.0"},
        {F(0.0), S(u"12abc"), true, "a string right of a float counts as 0.0"},
        {S(u"A"), S(u"a"), true, "without case"},
        {S(u"ab"), S(u"abc"), false, "length"},
        {S(u"12"), I(12), true, "%I64d text"},
        {S(u"-0"), I(0), false, "%I64d text is 0"},
        {S(u"1.500000"), F(1.5), true, "%lf text"},
        {S(u"1.5"), F(1.5), false, "%lf text has six decimals"},
        {S(u""), U(), true, "empty text equals another code"},
        {S(u"x"), A(), false, "only the empty text equals another code"},
        {U(), A(), true, "any two other codes"},
        {U(), I(0), true, "undefined equals 0"},
        {U(), S(u""), true, "undefined equals the empty string"},
        {U(), S(u"abc"), true, "32-bit reading 0"},
        {U(), S(u"1"), false, "32-bit reading 1"},
        {U(), F(0.9), true, "float truncated"},
        {I(3), F(3.9), true, "right float truncated"},
        {F(3.0), I(3), true, "integer widened"},
        {F(NaN), F(NaN), false, "NaN equals nothing"},
        {I(2147483647), S(u"3000000000"), true, "3000000000 reads as 2147483647"},
        {I(3000000000LL), S(u"3000000000"), false, "3000000000 reads as 2147483647"},
        {I(-2147483648LL), S(u"-9999999999"), true, "lower 32-bit limit"},
        {I(0), U(), true, "integer against 0"},
        {F(0.0), A(), true, "float against 0.0"},
    };
    for (const Case& c : cases) {
        VarStore left = c.left;
        const bool got = left.op_Equality(c.right);
        EXPECT_EQ(got, c.expected) << c.what << ": " << testing::PrintToString(D(c.left)) << " == "
                                   << testing::PrintToString(D(c.right));
        // The answer comes back twice: as the return value and as an integer 1 or 0 that replaces
        // the left operand.
        EXPECT_EQ(D(left), got ? u"i:1" : u"i:0") << c.what;
    }
}

TEST(VarStore, EqualityWithText)
{
    struct Case {
        VarStore left;
        const char16_t* t;
        bool expected;
    };
    // A plain text operand is parsed for a float too: F(2.5) matches "2.5x" here, whereas a string
    // VarStore to the right of a float counts as 0.0. Integer reading skips blanks and a plus sign
    // and clamps to 32 bits, so I(3000000000) does not match its own digits.
    const Case cases[] = {
        {I(12), u"12abc", true}, {I(12), u" +12", true},   {I(3000000000LL), u"3000000000", false},
        {F(2.5), u"2.5x", true}, {F(0.0), u"x", true},      {S(u"ABC"), u"abc", true},
        {S(u"ab"), u"abc", false}, {U(), u"abc", true},     {U(), u"7", false},
        {A(), u"0", true},
    };
    for (const Case& c : cases) {
        VarStore left = c.left;
        EXPECT_EQ(left.op_Equality(StrStore(c.t)), c.expected) << testing::PrintToString(std::u16string(c.t));
        EXPECT_EQ(left.type, VarStore::DATATYPE_INT64);
    }
    // A text object without buffer reads as 0 / 0.0.
    VarStore f = F(0.0);
    EXPECT_TRUE(f.op_Equality(StrStore(0, 0, 0)));
}

TEST(VarStore, Inequality)
{
    struct Case {
        VarStore left, right;
        bool expected;
    };
    // This is not simply the negation of op_Equality. S(u"12abc") and I(12) are neither equal nor
    // unequal: equality compares "12abc" with "12", while inequality reads the string as 12.
    const Case cases[] = {
        {S(u"A"), S(u"a"), false},          {S(u"A"), S(u"b"), true},
        {F(1.5), I(1), false},               // both truncated
        {S(u"3000000000"), I(2147483647), false},
        {I(1), S(u"x"), true},               {S(u"x"), U(), false},
        {S(u"12abc"), I(12), false},         // a string with another code is read as a number
        {U(), A(), false},
    };
    for (const Case& c : cases) {
        VarStore left = c.left;
        EXPECT_EQ(left.op_Inequality(c.right), c.expected) << testing::PrintToString(D(c.left));
        EXPECT_EQ(left.type, VarStore::DATATYPE_INT64);
    }
}

TEST(VarStore, Ordering)
{
    enum Op { LT, LE, GT, GE };
    struct Case {
        VarStore left;
        Op op;
        VarStore right;
        bool expected;
    };
    // The left type decides here too. A string compares as text with the formatted right side, and
    // an integer truncates a float, so 5 against 5.9 becomes 5 against 5: > fails and >= holds.
    // The rows with an undefined value or an array on the left expect false, even U() <= U().
    const Case cases[] = {
        {S(u"abc"), LT, S(u"abd"), true},
        {S(u"B"), LT, S(u"a"), true},        // ordinal, case-sensitive
        {S(u"ab"), LT, S(u"abc"), true},
        {S(u"10"), LT, I(9), true},          // "10" against "9"
        {I(9), LT, S(u"10"), true},          // 9 against 10
        {S(u"1.5"), LT, F(1.5), true},       // "1.5" against "1.500000"
        {S(u"a"), GT, A(), true},            // against the empty text
        {S(u""), GE, U(), true},
        {I(5), GT, F(5.9), false},           // against 5
        {I(5), GE, F(5.9), true},
        {I(2147483647), GE, S(u"3000000000"), true},
        {I(2147483647), LT, S(u"3000000000"), false},
        {I(1), GT, U(), true},
        {F(1.0), GT, S(u"0.5"), true},       // against 0.0
        {F(-1.0), LT, S(u"5"), true},
        {F(2.5), GT, I(2), true},
        {F(NaN), LT, F(1.0), false},
        {F(NaN), GE, F(1.0), false},
        {U(), LT, I(1), false},
        {U(), LE, U(), false},
        {A(), GE, I(0), false},
    };
    for (const Case& c : cases) {
        bool got = false;
        switch (c.op) {
        case LT: got = c.left < c.right; break;
        case LE: got = c.left <= c.right; break;
        case GT: got = c.left > c.right; break;
        case GE: got = c.left >= c.right; break;
        }
        // c.op prints as its number: 0 is <, 1 is <=, 2 is > and 3 is >=.
        EXPECT_EQ(got, c.expected) << testing::PrintToString(D(c.left)) << " op " << c.op << " "
                                   << testing::PrintToString(D(c.right));
    }
    // Unlike op_Equality, the ordering operators leave their left operand as it was, so a string
    // compared with an integer stays a string.
    VarStore s = S(u"x");
    (void)(s < I(1));
    EXPECT_EQ(D(s), u"s:x");
}

// Identity asks for the same type code and the same value, with case counting. Two arrays are not
// identical even when their elements match, and NaN is not identical to itself.
TEST(VarStore, Identity)
{
    EXPECT_TRUE(U().op_IdenticalAux(U()));
    EXPECT_TRUE(S(u"").op_IdenticalAux(S(u"")));
    EXPECT_TRUE(S(u"Ab").op_IdenticalAux(S(u"Ab")));
    EXPECT_FALSE(S(u"Ab").op_IdenticalAux(S(u"ab")));
    EXPECT_TRUE(I(5).op_IdenticalAux(I(5)));
    EXPECT_FALSE(F(NaN).op_IdenticalAux(F(NaN)));
    EXPECT_FALSE(A().op_IdenticalAux(A()));
    EXPECT_FALSE(I(1).op_IdenticalAux(F(1.0)));   // different codes
    VarStore l1, l2;
    *l1.makeAndGetLocation2() = SpecificLocation(1, 2, 3);
    *l2.makeAndGetLocation2() = SpecificLocation(1, 2, 3);
    EXPECT_TRUE(l1.op_IdenticalAux(l2));
    // Each value has its own location object, so this write reaches only l2, and a difference in
    // one field is enough to end the identity.
    l2.payload.location->column = 4;
    EXPECT_FALSE(l1.op_IdenticalAux(l2));
}

// ---- arithmetic ----

TEST(VarStore, AdditionMatrix)
{
    struct Case {
        VarStore left, right;
        const char16_t* expected;
    };
    // The result keeps the left type, except that a number plus a string becomes a string. I(5) +
    // F(2.9) truncates the right side to 2 and gives 7, while F(2.9) + I(5) gives 7.9. A float has
    // six decimals when it is the left side of a text, but two when appended to one: "1.500000x"
    // against "x1.50". An undefined left operand stays undefined.
    const Case cases[] = {
        {S(u"x"), I(1), u"s:x1"},
        {I(1), S(u"x"), u"s:1x"},
        {F(1.5), S(u"x"), u"s:1.500000x"},
        {S(u"x"), F(1.5), u"s:x1.50"},
        {I(5), F(2.9), u"i:7"},
        {F(2.9), I(5), u"f:7.900000"},
        {I(2), I(3), u"i:5"},
        {F(0.25), F(0.5), u"f:0.750000"},
        {S(u"x"), S(u"y"), u"s:xy"},
        {S(u"x"), S(u""), u"s:x"},
        {I(7), S(u""), u"s:7"},
        {S(u"x"), A(), u"s:xarray(\"a\", 1)"},
        {S(u"x"), U(), u"s:x"},
        {I(1), U(), u"i:1"},
        {F(1.0), A(), u"f:1.000000"},
        {U(), I(1), u"u"},
        {U(), S(u"x"), u"u"},
        {I(Max64), I(1), u"i:-9223372036854775808"},   // wraps, no overflow trap
        {I(0), F(1e30), u"i:9223372036854775807"},      // truncation saturates
    };
    for (const Case& c : cases) {
        VarStore left = c.left;
        left.op_Add(c.right);
        EXPECT_EQ(D(left), c.expected) << testing::PrintToString(D(c.left)) << " + "
                                       << testing::PrintToString(D(c.right));
    }
    VarStore a = A();
    a.op_Add(I(1));
    EXPECT_EQ(a.type, VarStore::DATATYPE_ARRAY);

    // Added to itself.
    VarStore s = S(u"ab");
    // The text being appended lies in the buffer that may have to grow, so op_Add must not read
    // from the old buffer after enlarging it.
    s.op_Add(s);
    EXPECT_EQ(D(s), u"s:abab");
    VarStore n = I(21);
    n.op_Add(n);
    EXPECT_EQ(D(n), u"i:42");
}

TEST(VarStore, NumberBecomingStringReservesForTheRightText)
{
    VarStore v = I(1);
    const std::u16string right(100, u'y');
    v.op_Add(S(right.c_str()));
    ASSERT_TRUE(v.isString());
    EXPECT_EQ(v.text->length, 101u);
    // The number contributes one character and the right text 100. The buffer must hold these 101
    // and one more unit.
    EXPECT_GE(v.text->capacity, 101u + 1);
}

TEST(VarStore, DivisionAndRemainder)
{
    enum Op { DIV, MOD };
    struct Case {
        VarStore left;
        Op op;
        VarStore right;
        const char16_t* expected;
    };
    // Division is done in floating point as soon as either side is a float, and otherwise on
    // integers; remainders always use integers. Strings are read as 32-bit integers in integer
    // work but count as 0.0 beside a float, so "9" / 2 is 4 while "9" / 2.0 is 0. Min64 / -1 has
    // no 64-bit result and is undefined in C++, so it needs its own path, which yields Min64 with
    // remainder 0.
    const Case cases[] = {
        {I(7), DIV, I(2), u"i:3"},
        {I(-7), DIV, I(2), u"i:-3"},
        {I(-7), MOD, I(2), u"i:-1"},
        {I(7), MOD, I(-2), u"i:1"},
        {I(7), DIV, F(2.0), u"f:3.500000"},
        {S(u"9"), DIV, I(2), u"i:4"},
        {S(u"9"), DIV, F(2.0), u"f:0.000000"},
        {S(u"9"), DIV, S(u"2x"), u"i:4"},
        {S(u"3000000000"), DIV, I(1), u"i:2147483647"},
        {U(), DIV, I(2), u"i:0"},
        {A(), DIV, I(2), u"i:0"},
        {F(7.0), DIV, I(2), u"f:3.500000"},
        {F(7.0), DIV, F(0.5), u"f:14.000000"},
        {I(7), MOD, F(2.9), u"i:1"},
        {F(7.9), MOD, I(2), u"i:1"},
        {S(u"-7"), MOD, S(u"2"), u"i:-1"},
        {A(), MOD, I(2), u"i:0"},
        {I(Min64), DIV, I(-1), u"i:-9223372036854775808"},
        {I(Min64), MOD, I(-1), u"i:0"},
    };
    for (const Case& c : cases) {
        VarStore left = c.left;
        ErrorStore2 err;
        if (c.op == DIV)
            left.op_Divide(c.right, &err);
        else
            left.op_Modulo(c.right, &err);
        EXPECT_EQ(D(left), c.expected) << testing::PrintToString(D(c.left)) << (c.op == DIV ? " / " : " % ")
                                       << testing::PrintToString(D(c.right));
        // A successful operation leaves the fresh error record at 0.
        EXPECT_EQ(err.number, 0);
    }
}

TEST(VarStore, DivisionByZeroReportsAndKeepsTheLeftOperand)
{
    enum Op { DIV, MOD };
    struct Case {
        VarStore left;
        Op op;
        VarStore right;
        int number;
    };
    // The kind of division picks the error number, and the divisor is tested after conversion.
    // F(1.0) / S(u"2") therefore reports a float division by zero, because the string counts as
    // 0.0, and I(1) % F(0.9) fails because 0.9 truncates to 0.
    const Case cases[] = {
        {I(1), DIV, I(0), KyErr::ValueIntegerDivisionByZero},
        {I(1), DIV, S(u"x"), KyErr::ValueIntegerDivisionByZero},
        {S(u"5"), DIV, U(), KyErr::ValueIntegerDivisionByZero},
        {I(1), DIV, A(), KyErr::ValueIntegerDivisionByZero},
        {I(1), DIV, F(0.0), KyErr::ValueFloatDivisionByZero},
        {F(1.0), DIV, I(0), KyErr::ValueFloatDivisionByZero},
        {F(1.0), DIV, F(-0.0), KyErr::ValueFloatDivisionByZero},
        {F(1.0), DIV, S(u"2"), KyErr::ValueFloatDivisionByZero},
        {F(1.0), DIV, U(), KyErr::ValueFloatDivisionByZero},
        {I(1), MOD, I(0), KyErr::ValueModuloByZero},
        {I(1), MOD, U(), KyErr::ValueModuloByZero},
        {I(1), MOD, F(0.9), KyErr::ValueModuloByZero},
        {I(1), MOD, S(u"abc"), KyErr::ValueModuloByZero},
    };
    for (const Case& c : cases) {
        // The record is optional: with a null pointer the left operand must still survive
        // unchanged, and nothing is reported.
        for (bool withRecord : {true, false}) {
            VarStore left = c.left;
            ErrorStore2 err;
            if (c.op == DIV)
                left.op_Divide(c.right, withRecord ? &err : nullptr);
            else
                left.op_Modulo(c.right, withRecord ? &err : nullptr);
            EXPECT_EQ(D(left), D(c.left));
            EXPECT_EQ(err.number, withRecord ? c.number : 0) << testing::PrintToString(D(c.left));
            if (withRecord) {
                EXPECT_EQ(txt(err.text), c.op == DIV ? u"division by 0 (zero)" : u"modulo by 0 (zero) is undefined");
            }
        }
    }
}

TEST(VarStore, IncrementValue)
{
    VarStore u;
    EXPECT_EQ(u.incrementValue(1), 1);
    VarStore s = S(u"41");
    EXPECT_EQ(s.incrementValue(1), 42);
    EXPECT_EQ(D(s), u"i:42");
    VarStore big = S(u"3000000000");
    EXPECT_EQ(big.incrementValue(1), 2147483648LL);   // 32-bit reading, 64-bit sum
    VarStore a = A();
    // An array counts as 0 and is given up for the integer result, just as an undefined value is.
    EXPECT_EQ(a.incrementValue(-1), -1);
    EXPECT_EQ(D(a), u"i:-1");
    VarStore i = I(Max64);
    // The sum wraps from the largest to the smallest 64-bit value, as in op_Add.
    EXPECT_EQ(i.incrementValue(1), Min64);

    VarStore f = F(1.5);
    try {
        f.incrementValue(1);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.ToString(), KyErr::text(KyErr::ValueUnknownOperator));
    }
    // The exception must come before any change, so the float still holds 1.5. Sets and locations
    // are refused in the same way.
    EXPECT_EQ(D(f), u"f:1.500000");
    VarStore set = Set(false);
    EXPECT_THROW(set.incrementValue(1), Exception);
    EXPECT_TRUE(set.isSet());
    VarStore loc;
    loc.makeAndGetLocation2();
    EXPECT_THROW(loc.incrementValue(1), Exception);
}

// ---- conversions and text forms ----

TEST(VarStore, ThreeBillion)
{
    // The same text yields two numbers. Comparison reads it into 32 bits and clamps to 2147483647,
    // while convertToInt() reads 64 bits and keeps 3000000000.
    VarStore v = S(u"3000000000");
    EXPECT_TRUE(I(2147483647).op_Equality(v) == true);
    VarStore c = v;
    c.convertToInt();
    EXPECT_EQ(D(c), u"i:3000000000");
    // Leading blanks are skipped, reading stops at the x, and the value is clamped to the lower
    // 64-bit limit.
    VarStore huge = S(u"  -99999999999999999999x");
    huge.convertToInt();
    EXPECT_EQ(huge.payload.i64, Min64);
    EXPECT_EQ(VarStore::readInt32(v.text), 2147483647);
    EXPECT_EQ(VarStore::readInt64(v.text), 3000000000LL);
}

TEST(VarStore, Conversions)
{
    struct Case {
        VarStore v;
        const char16_t* toInt;
        const char16_t* toFloat;
        const char16_t* toString;
    };
    // Only decimal notation is read: "inf", "nan" and "0x10" give 0, although strtod would accept
    // them. Integer reading stops at the point, so "  -1.5e2x" is -1 as an integer but -150 as a
    // float. In "1e" the incomplete exponent is ignored. Float to integer truncates, saturates at
    // the 64-bit limit and turns NaN into 0.
    const Case cases[] = {
        {S(u"  -1.5e2x"), u"i:-1", u"f:-150.000000", u"s:  -1.5e2x"},
        {S(u"inf"), u"i:0", u"f:0.000000", u"s:inf"},
        {S(u"nan"), u"i:0", u"f:0.000000", u"s:nan"},
        {S(u"0x10"), u"i:0", u"f:0.000000", u"s:0x10"},
        {S(u".5"), u"i:0", u"f:0.500000", u"s:.5"},
        {S(u"1e"), u"i:1", u"f:1.000000", u"s:1e"},
        {S(u""), u"i:0", u"f:0.000000", u"s:"},
        {I(-12), u"i:-12", u"f:-12.000000", u"s:-12"},
        {F(-2.9), u"i:-2", u"f:-2.900000", u"s:-2.900000"},
        {F(1e30), u"i:9223372036854775807", u"f:1000000000000000019884624838656.000000",
         u"s:1000000000000000019884624838656.000000"},
        {F(NaN), u"i:0", u"f:nan", u"s:nan"},
        {U(), u"i:0", u"f:0.000000", u"s:"},
        {A(), u"i:0", u"f:0.000000", u"s:"},
    };
    for (const Case& c : cases) {
        VarStore a = c.v, b = c.v, s = c.v;
        a.convertToInt();
        b.convertToFloat();
        if (!s.isString()) s.convertToStringAux(0);
        EXPECT_EQ(D(a), c.toInt) << testing::PrintToString(D(c.v));
        EXPECT_EQ(D(b), c.toFloat) << testing::PrintToString(D(c.v));
        EXPECT_EQ(D(s), c.toString) << testing::PrintToString(D(c.v));
    }
    // The largest double's fixed form is not cut.
    VarStore m = F(std::numeric_limits<double>::max());
    m.convertToStringAux(0);
    // The largest double has 309 digits before the point; the other 7 characters are the point and
    // six decimals. The negative value below needs one more for its sign.
    EXPECT_EQ(m.text->length, 309u + 7u);
    VarStore neg = F(-std::numeric_limits<double>::max());
    EXPECT_EQ(neg.getValueString2()->length, 310u + 7u);
}

TEST(VarStore, TextObjectIsKeptAcrossTypeChanges)
{
    VarStore v = I(123456);
    // From here on t must remain the value's text object through each type change. Code that holds
    // this pointer relies on it staying valid and sees its contents change.
    StrStore* t = v.getValueString2();
    EXPECT_EQ(txt(t), u"123456");
    EXPECT_EQ(v.type, VarStore::DATATYPE_INT64);   // the value itself is unchanged
    v.setValueFloat(2.5);
    EXPECT_EQ(v.getValueString2(), t);
    EXPECT_EQ(txt(t), u"2.500000");
    // Asking for an element turns the float into an array, but the text object survives as an
    // unused cache.
    v.getVarAtIndex_WithCreate(0);
    EXPECT_EQ(v.text, t);
    EXPECT_EQ(v.getValueString2(), t);
    EXPECT_EQ(txt(t), u"");                        // another type empties the cache
    // For an array this variant gives null, where getValueString2() gives the emptied text object.
    EXPECT_EQ(v.getValueString2_Ptr(), nullptr);
    StrStore x(u"xyz");
    // The characters are copied into the existing text object; the address of the local x is not
    // taken over.
    v.setValue(&x);
    EXPECT_EQ(v.text, t);
    EXPECT_EQ(D(v), u"s:xyz");
    v.reset();
    EXPECT_EQ(v.text, t);
    EXPECT_EQ(v.type, VarStore::DATATYPE_UNDEFINED);

    VarStore r;
    // The argument is a capacity to reserve, which the new text object takes exactly.
    r.convertToStringAux(500);
    EXPECT_EQ(r.text->capacity, 500u);
}

TEST(VarStore, DataTypeNamesAndShortForms)
{
    VarStore fn;
    fn.resetFunction_WithCreate();
    VarStore loc;
    *loc.makeAndGetLocation2() = SpecificLocation(-1, 3, 7);
    VarStore node;
    node.setDataTypeAux(VarStore::DATATYPE_NODEPTR);
    node.payload.node = nullptr;
    VarStore odd;
    // An unnamed code such as 50 must get fallback answers from the naming and text functions
    // instead of an exception.
    odd.setDataTypeAux(static_cast<VarStore::DataType>(50));

    struct Case {
        const VarStore* v;
        const char16_t* name;
        const char16_t* shortForm;
        const char16_t* printed;
    };
    VarStore s = S(u"a\"b"), i = I(-5), f = F(1.005), a = A(), u, sc = Set(false), sn = Set(true);
    StrStore b(u"B"), lower(u"a");
    sc.insert(b);
    sc.insert(lower);
    sn.insert(b);
    sn.insert(lower);
    // Each row gives the type name, the short form and the printed form. 1.005 shows as 1.00
    // because the nearest double lies slightly below it. Both sets received "B" first: the
    // case-sensitive one keeps ordinal order, with "B" before "a", and the other sorts without
    // case.
    const Case cases[] = {
        {&u, u"undefined", u"(undefined)", u""},
        {&s, u"string", u"'a\"b'", u"a\"b"},
        {&i, u"integer", u"-5", u"-5"},
        {&f, u"float", u"1.00", u"1.00"},
        {&node, u"(unknown)", u"(nodeptr)", u""},
        {&a, u"array", u"(array)", u"array(\"a\", 1)"},
        {&sc, u"set (case-sensitive)", u"(undefined)", u"set_case(\"B\", \"a\")"},
        {&sn, u"set (case-insensitive)", u"(undefined)", u"set_nocase(\"a\", \"B\")"},
        {&loc, u"location", u"(location)", u"3:7"},
        {&fn, u"function", u"(undefined)", u""},
        {&odd, u"(unknown)", u"(undefined)", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::u16string(c.v->datatype()), c.name);
        // The leading "<" shows that getValue_Append adds to the text and does not replace it.
        StrStore out(u"<");
        c.v->getValue_Append(out);
        EXPECT_EQ(txt(&out), u"<" + std::u16string(c.shortForm));
        EXPECT_EQ(P(*c.v), c.printed) << testing::PrintToString(std::u16string(c.name));
    }
}

TEST(VarStore, PrintingArrays)
{
    VarStore v;
    v.getVarAtIndex_WithCreate(0)->operator<<(u"q\"\t\\");
    // Writing index 2 while only index 0 exists fills the gap with an undefined element. It prints
    // as nothing, but its separator remains.
    v.getVarAtIndex_WithCreate(2)->setValueInt(3);
    VarStore* inner = v.getVarAtIndex_WithCreate(3);
    inner->getVarAtIndex_WithCreate(0)->setValueFloat(1.5);
    inner->getVarAtIndex_WithCreate(1)->operator<<(u"x");
    v.getVarAtIndex_WithCreate(5);   // undefined element: prints nothing
    EXPECT_EQ(P(v), u"array(\"q\\\"\\t\\\\\", , 3, array(1.50, \"x\"), , )");
    EXPECT_EQ(P(VarStore().operator=(VarStore())), u"");

    // Printing a value into its own text, and an array into one of its elements' text.
    VarStore s = S(u"ab");
    *s.text << s;
    EXPECT_EQ(D(s), u"s:abab");
    VarStore arr;
    arr.getVarAtIndex_WithCreate(0)->operator<<(u"e");
    StrStore* elementText = arr.getVarAtIndex(0)->text;
    for (int k = 0; k < 6; ++k) *elementText << arr;   // grows the very text being printed
    const std::u16string grown = txt(elementText);
    // After the first round the text is earray("e"). The second round appends the array printed
    // with that whole text as its element, so the old content must be read before the append
    // alters it.
    EXPECT_EQ(grown.substr(0, 25), u"earray(\"e\")array(\"earray(");
    // Each round at least doubles the text and adds the nine characters of the array wrapper: 1,
    // 11, 31, 71, 151, 311, 631, not counting the backslashes for quotes.
    EXPECT_GT(grown.size(), 600u);
    EXPECT_EQ(grown.back(), u')');
}

// ---- assignment and move ----

TEST(VarStore, AssignmentCopiesDeeply)
{
    VarStore a = A();
    a.setValue_WithKey(u"v", u"k", 0);
    VarStore b;
    b = a;
    EXPECT_EQ(P(b), u"array(\"a\", 1, \"v\")");
    b.getVarAtIndex(0)->operator<<(u"Z");
    // The key already exists in the copy, so its element is overwritten and no fourth one appears.
    b.setValue_WithKey(u"w", u"k", 0);
    EXPECT_EQ(P(a), u"array(\"a\", 1, \"v\")");
    EXPECT_EQ(P(b), u"array(\"aZ\", 1, \"w\")");
    // The start value 99 is no valid index, so the check below passes only if the lookup writes
    // the result. It also shows that the keys were copied along with the elements.
    size_t index = 99;
    ASSERT_TRUE(b.getArray()->getArrayIndex(&index, u"k", 0));
    EXPECT_EQ(index, 2u);

    // Self-assignment changes nothing.
    b = b;
    EXPECT_EQ(P(b), u"array(\"aZ\", 1, \"w\")");

    // A string into a value with a text object reuses it.
    VarStore t = I(5);
    StrStore* cache = t.getValueString2();
    t = S(u"hello");
    EXPECT_EQ(t.text, cache);
    EXPECT_EQ(D(t), u"s:hello");
    // The cached text of a number is not copied.
    VarStore n = I(77);
    n.getValueString2();
    VarStore m;
    m = n;
    EXPECT_EQ(m.text, nullptr);
    EXPECT_EQ(D(m), u"i:77");
}

TEST(VarStore, SetsAreNotCopied)
{
    VarStore set = Set(true);
    set.insert(StrStore(u"x"));
    VarStore u;
    // Assignment carries over the kind of set but none of its members, so the undefined target
    // becomes an empty set.
    u = set;
    EXPECT_EQ(u.type, VarStore::DATATYPE_SET_NOCASE);
    EXPECT_EQ(u.payload.set->size(), 0u);

    VarStore other = Set(true);
    other.insert(StrStore(u"mine"));
    // The target already is a set of this kind and therefore keeps its own member.
    other = set;
    EXPECT_EQ(P(other), u"set_nocase(\"mine\")");

    VarStore caseSet = Set(false);
    caseSet = set;   // another kind: an empty set of r's kind
    EXPECT_EQ(caseSet.type, VarStore::DATATYPE_SET_NOCASE);
    EXPECT_EQ(caseSet.payload.set->size(), 0u);
}

TEST(VarStore, AssigningFromInsideItself)
{
    // a = a[0] for every kind of element: the element lives in the array that goes.
    struct Case {
        VarStore element;
        const char16_t* expected;
    };
    const Case cases[] = {
        {S(u"first"), u"s:first"},
        {I(4), u"i:4"},
        {F(0.5), u"f:0.500000"},
        {U(), u"u"},
        {A(), u"array"},
    };
    for (const Case& c : cases) {
        VarStore a;
        *a.getVarAtIndex_WithCreate(0) = c.element;
        a.getVarAtIndex_WithCreate(1)->operator<<(u"second");
        // The element's value has to be taken out before the old array is released, or the
        // assignment would read freed memory.
        a = *a.getVarAtIndex(0);
        EXPECT_EQ(D(a), c.expected);
        if (a.isArray()) {
            EXPECT_EQ(P(a), u"array(\"a\", 1)");
        }
    }
    // a[0] = a: the element receives a copy of the array as it was.
    VarStore a = A();
    *a.getVarAtIndex_WithCreate(0) = a;
    // Each assignment nests the earlier state one level deeper. The copy is complete before the
    // element changes, so the array never contains itself.
    EXPECT_EQ(P(a), u"array(array(\"a\", 1), 1)");
    *a.getVarAtIndex_WithCreate(0) = a;
    EXPECT_EQ(P(a), u"array(array(array(\"a\", 1), 1), 1)");
    // Moves and text setters from inside.
    VarStore b = A();
    // The element's text has to be taken over before the array around it is destroyed.
    b.move(*b.getVarAtIndex(0));
    EXPECT_EQ(D(b), u"s:a");
    VarStore c = A();
    c.setValue(c.getVarAtIndex(0)->text);
    EXPECT_EQ(D(c), u"s:a");
    VarStore d = A();
    // The raw pointer leads into the array that << replaces with a string, so the characters must
    // stay readable until they are copied.
    d << d.getVarAtIndex(0)->text->c_str();
    EXPECT_EQ(D(d), u"s:a");
    VarStore e = A();
    // The target owns the text to be split, so that text must outlive the clearing of the target.
    VarStore::split(e, *e.getVarAtIndex(0)->text, StrStore(u","));
    EXPECT_EQ(P(e), u"array(\"a\")");
}

TEST(VarStore, Move)
{
    VarStore src = I(9), dst = S(u"old");
    dst.move(src);
    EXPECT_EQ(D(dst), u"i:9");
    EXPECT_EQ(D(src), u"i:9");   // numbers are copied

    VarStore s = S(u"text");
    StrStore* t = s.text;
    VarStore to = I(1);
    to.move(s);
    // The text object itself changes hands: the pointer is the same, and the source ends undefined
    // with a null text, which prevents two owners.
    EXPECT_EQ(to.text, t);
    EXPECT_EQ(D(to), u"s:text");
    EXPECT_EQ(s.type, VarStore::DATATYPE_UNDEFINED);
    EXPECT_EQ(s.text, nullptr);

    VarStore a = A();
    VarStore* payloadOwner = &a;
    VarStore::ArrayData* data = payloadOwner->getArray();
    VarStore b;
    b.move(a);
    // Arrays move the same way, by handing over the data block without copying elements.
    EXPECT_EQ(b.getArray(), data);
    EXPECT_EQ(a.type, VarStore::DATATYPE_UNDEFINED);

    VarStore u;
    VarStore keep = S(u"keep");
    // An undefined source has no text to hand over, so only the type changes and the target keeps
    // its text object for reuse. Moving a value onto itself does nothing.
    keep.move(u);
    EXPECT_EQ(keep.type, VarStore::DATATYPE_UNDEFINED);
    ASSERT_NE(keep.text, nullptr);   // the text object stays
    keep.move(keep);
    EXPECT_EQ(keep.type, VarStore::DATATYPE_UNDEFINED);
}

TEST(VarStore, UnknownTypeCodes)
{
    VarStore odd;
    odd.setDataTypeAux(static_cast<VarStore::DataType>(150));
    try {
        odd.reset();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.ToString(), u"VarStore::destruct_DATATYPE_100(): not updated for new type: 150");
    }
    VarStore v = I(1);
    try {
        // Assignment must reject the unknown code before it touches the target, which is why v
        // still holds 1 afterwards.
        v = odd;
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.ToString(), u"VarStore::operator=(): not updated for new type 150?");
    }
    EXPECT_EQ(D(v), u"i:1");
    try {
        v.move(odd);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.ToString(), u"VarStore::move(): not updated for new type?");
    }
    EXPECT_EQ(VarStore::copyVariableStore(nullptr), nullptr);
}

TEST(VarStore, LocationsAndFunctions)
{
    VarStore v = I(3);
    SpecificLocation* loc = v.convertToLocationAux();
    // An integer carries no position, so each field of the new location is -1.
    EXPECT_EQ(*loc, SpecificLocation(-1, -1, -1));
    // A value that already is a location returns its existing object, so the earlier pointer stays
    // valid.
    EXPECT_EQ(v.makeAndGetLocation2(), loc);

    // A node pointer takes the node's location; the node is not owned.
    KyNodeClass element;
    element.setNodeTypeAux(KyNodeClass::KyNodeElement);
    element.payload.tag->attributes = new PointerArrayManagerT<KyNodeAttributeStore2>(true);
    auto* tag = new KyNodeAttributeStore2();
    tag->location = SpecificLocation(10, 4, 2);
    element.payload.tag->attributes->add(tag);
    // One object serves as both list entry and tag name, and its location is the one expected back
    // for the node.
    element.payload.tag->tagName = tag;
    VarStore n;
    n.setDataTypeAux(VarStore::DATATYPE_NODEPTR);
    n.payload.node = &element;
    SpecificLocation got;
    n.getValueLocationAux(got);
    EXPECT_EQ(got, SpecificLocation(10, 4, 2));
    VarStore copy = n;
    EXPECT_EQ(copy.payload.node, &element);
    // The conversion replaces the node pointer with a location of n's own, so the position must be
    // read from the node first. That is why n is set back to a node pointer below.
    EXPECT_EQ(*n.convertToLocationAux(), SpecificLocation(10, 4, 2));
    n.setDataTypeAux(VarStore::DATATYPE_NODEPTR);
    n.payload.node = nullptr;
    // Without a node the conversion must not follow the pointer and falls back to -1 in each
    // field.
    EXPECT_EQ(*n.convertToLocationAux(), SpecificLocation(-1, -1, -1));

    VarStore f;
    f.resetFunction_WithCreate();
    ASSERT_NE(f.payload.function->program, nullptr);
    EXPECT_EQ(f.payload.function->program.use_count(), 1);
    {
        VarStore g = f;
        // Copying a function value shares its program through the shared_ptr; the count of 2 drops
        // back to 1 when g goes out of scope.
        EXPECT_EQ(g.payload.function->program, f.payload.function->program);
        EXPECT_EQ(f.payload.function->program.use_count(), 2);
        // Function values are not identical even when they share one program.
        EXPECT_FALSE(g.op_IdenticalAux(f));
    }
    EXPECT_EQ(f.payload.function->program.use_count(), 1);
    // Holding the old program keeps its memory in use, so the new one cannot be allocated at the
    // same address and make the comparison below meaningless.
    std::shared_ptr<KyProgramStore> before = f.payload.function->program;
    f.resetFunction_WithCreate();
    EXPECT_NE(f.payload.function->program, before);
}

TEST(VarStore, AppendingText)
{
    VarStore v = I(5);
    // Appending to a number discards it, giving "x" and not "5x"; op_Add is the operation that
    // keeps the digits. An array is dropped in the same way further down.
    v << u"x";
    EXPECT_EQ(D(v), u"s:x");
    // A null pointer adds nothing and leaves the string intact.
    v << u"y" << nullptr;
    EXPECT_EQ(D(v), u"s:xy");
    VarStore a = A();
    a << u"z";
    EXPECT_EQ(D(a), u"s:z");
    VarStore e;
    // A null text object makes the value an empty string, not an undefined value.
    e.setValue(nullptr);
    EXPECT_EQ(D(e), u"s:");
    VarStore g = S(u"abc");
    // makeAndGetString2() hands out an emptied text, so "abc" is gone before the append.
    g.makeAndGetString2()->append(u"new", 3);
    EXPECT_EQ(D(g), u"s:new");
}
