// Typed values read from and written as JSON text.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ErrorStore2.h"
#include "FileStore.h"
#include "KyWide.h"
#include "StrStoreEx.h"
#include "VarStore.h"

namespace {

// The view is built from the stored length rather than from a terminator, so a length that is out
// of step with the characters shows up in the comparison.
std::string u8(const StrStore& s)
{
    return KyWide::toUtf8(std::u16string_view(s.c_str(), s.length));
}

std::string toJson(const VarStore& v)
{
    StrStore out;
    v.getValueAsJSON(out, false);
    return u8(out);
}

// The reader gets a bare pointer with no length, so the text ends at its terminator. The converted
// copy is a named local because it has to stay alive until the call returns.
bool readJson(VarStore& v, const std::string& utf8)
{
    const std::u16string text = KyWide::fromUtf8(utf8);
    return v.setValueFromJSON(text.c_str());
}

// A string value whose text pointer is null counts as an empty string here, so it compares equal
// to one that holds an empty text.
std::u16string textOf(const VarStore& v)
{
    return v.text ? std::u16string(v.text->c_str(), v.text->length) : std::u16string();
}

// Same content: numbers by value (the float 200 writes as 200 and reads back as an integer),
// texts by their characters, arrays by elements and keys; an empty slot equals an undefined value.
bool equivalent(const VarStore* a, const VarStore* b)
{
    // A null pointer and an undefined value are folded into one state first. The lines below
    // dereference both sides, so this check has to stay ahead of them.
    const bool aUndefined = !a || a->type == VarStore::DATATYPE_UNDEFINED;
    const bool bUndefined = !b || b->type == VarStore::DATATYPE_UNDEFINED;
    if (aUndefined || bUndefined) return aUndefined == bUndefined;
    auto isNumber = [](const VarStore* v) {
        return v->type == VarStore::DATATYPE_INT64 || v->type == VarStore::DATATYPE_DOUBLE;
    };
    if (isNumber(a) && isNumber(b)) {
        // Two integers are compared as integers because double cannot tell neighbours apart above
        // 2^53: 9007199254740993 and 9007199254740992 would convert to the same double and pass as
        // equal.
        if (a->type == VarStore::DATATYPE_INT64 && b->type == VarStore::DATATYPE_INT64)
            return a->payload.i64 == b->payload.i64;
        // At least one side is a float from here on, so both are compared as double. Under this
        // comparison -0.0 equals 0, and a NaN would not even equal itself.
        const double x = a->type == VarStore::DATATYPE_INT64 ? static_cast<double>(a->payload.i64) : a->payload.dbl;
        const double y = b->type == VarStore::DATATYPE_INT64 ? static_cast<double>(b->payload.i64) : b->payload.dbl;
        return x == y;
    }
    if (a->type != b->type) return false;
    if (a->type == VarStore::DATATYPE_STRING) return textOf(*a) == textOf(*b);
    // Types other than numbers, strings and arrays have no content this helper can compare, so two
    // of them give false even when their types agree.
    if (a->type != VarStore::DATATYPE_ARRAY) return false;
    const VarStore::ArrayData* x = a->payload.array;
    const VarStore::ArrayData* y = b->payload.array;
    // A null key table marks a plain array. A keyed array and a plain one therefore differ even if
    // both are empty.
    if ((x->keys == nullptr) != (y->keys == nullptr)) return false;
    if (x->keys) {
        if (x->keys->size() != y->keys->size()) return false;
        // Keys are compared position by position, so member order counts: {"a":1,"b":2} does not
        // match {"b":2,"a":1}. The key's counter, not the position i, is the index of its value,
        // so each side looks up its element through its own counter.
        for (size_t i = 0; i < x->keys->size(); ++i) {
            const StrStore_WithCounter* kx = x->keys->at(i);
            const StrStore_WithCounter* ky = y->keys->at(i);
            if (std::u16string(kx->c_str(), kx->length) != std::u16string(ky->c_str(), ky->length)) return false;
            if (!equivalent(x->values.at(kx->counter), y->values.at(ky->counter))) return false;
        }
        return true;
    }
    // Without keys the elements are matched by index up to nextIndex. A slot that was not filled
    // may come back as null, which the recursive call accepts.
    if (x->nextIndex != y->nextIndex) return false;
    for (uint64_t i = 0; i < x->nextIndex; ++i)
        if (!equivalent(x->values.at(i), y->values.at(i))) return false;
    return true;
}

std::string fixtureFolder()
{
    return std::string(QM_TEST_DATA) + "/fixtures/json-test-suite";
}

// A folder that cannot be opened gives an empty list instead of an error. The suite tests
// therefore assert the number of names before they loop, or a missing folder would pass with
// nothing read. The names come in directory order, which is not sorted.
std::vector<std::string> suiteFiles(const char* prefix)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(fixtureFolder().c_str())) {
        while (const dirent* e = readdir(dir))
            if (std::strncmp(e->d_name, prefix, std::strlen(prefix)) == 0) names.emplace_back(e->d_name);
        closedir(dir);
    }
    return names;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which the reader refuses as JSON, so an unreadable accepted file still fails its test.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace

// ---- reading: the lenient reader's cases ----

struct ReadCase {
    const char* input;
    bool ok;
    const char* written;   // the value written back (only for ok)
};

class JsonReadCase : public ::testing::TestWithParam<ReadCase> {};

TEST_P(JsonReadCase, ReadsAndWritesBack)
{
    const ReadCase& c = GetParam();
    VarStore v;
    EXPECT_EQ(readJson(v, c.input), c.ok) << c.input;
    // The written text is null for refused inputs, and comparing a std::string with a null pointer
    // is undefined, so the second comparison must stay behind this condition.
    if (c.ok) {
        EXPECT_EQ(toJson(v), c.written) << c.input;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lenient, JsonReadCase,
    ::testing::Values(
        ReadCase{"  true  ", true, "1"}, ReadCase{"truex", true, "1"}, ReadCase{"false", true, "0"},
        ReadCase{"null", true, "null"}, ReadCase{"nul", false, nullptr}, ReadCase{"", false, nullptr},
        ReadCase{"   ", false, nullptr}, ReadCase{"+1", false, nullptr}, ReadCase{"x", false, nullptr},
        // Integers keep their 64 bits; beyond them the number becomes a float.
        ReadCase{"3000000000", true, "3000000000"}, ReadCase{"3000000000.0", true, "3000000000"},
        ReadCase{"9223372036854775807", true, "9223372036854775807"},
        ReadCase{"-9223372036854775808", true, "-9223372036854775808"},
        ReadCase{"9223372036854775808", true, "9223372036854775808"},
        ReadCase{"-9223372036854775809", true, "-9223372036854775808"},
        ReadCase{"100000000000000000000", true, "1e+20"},
        ReadCase{"007", true, "7"}, ReadCase{"-", true, "0"}, ReadCase{"1e", true, "1"}, ReadCase{"1e5", true, "100000"},
        ReadCase{"1.5", true, "1.5"}, ReadCase{"1.2.3", true, "1.2"}, ReadCase{"-0", true, "0"},
        ReadCase{"1e400", true, "null"}, ReadCase{"-1e400", true, "null"}, ReadCase{"1e-400", true, "0"},
        ReadCase{"[-x]", false, nullptr}, ReadCase{"[1,2,]", true, "[1,2]"}, ReadCase{"[1,,2]", false, nullptr},
        ReadCase{"[", false, nullptr}, ReadCase{"[1 2]", false, nullptr}, ReadCase{"[]", true, "[]"},
        ReadCase{"{}", true, "[]"}, ReadCase{" [ ] ", true, "[]"},
        ReadCase{"{\"a\":1,\"b\":[true,null]}", true, "{\"a\":1,\"b\":[1,null]}"},
        ReadCase{"{\"a\":1,}", true, "{\"a\":1}"}, ReadCase{"{\"a\":1,\"a\":2}", true, "{\"a\":2}"},
        ReadCase{"{\"\":0}", true, "{\"\":0}"}, ReadCase{"{1:2}", false, nullptr},
        ReadCase{"{null:2}", false, nullptr}, ReadCase{"{\"a\" 1}", false, nullptr},
        ReadCase{"{\"a\":}", false, nullptr}, ReadCase{"{\"a\":1 \"b\":2}", false, nullptr},
        ReadCase{"\"a\\u00e9\\/\\\"\"", true, "\"a\xC3\xA9\\/\\\"\""}, ReadCase{"\"a\\u0000b\"", true, "\"ab\""},
        ReadCase{"\"\\x\"", true, "\"\\\\x\""}, ReadCase{"\"\\u12\"", false, nullptr},
        ReadCase{"\"open", false, nullptr}, ReadCase{"\"tab\there\"", false, nullptr},
        // JSON allows U+007F to U+009F unescaped; written back they are escaped.
        ReadCase{"\"\x7F\xC2\x85\"", true, "\"\\u007F\\u0085\""}));

TEST(VarStoreJson, ObjectBecomesKeyedArrayInMemberOrder)
{
    VarStore v;
    ASSERT_TRUE(readJson(v, R"({"a":1,"b":[true,null]})"));
    const VarStore::ArrayData* array = v.getArray();
    ASSERT_NE(array, nullptr);
    ASSERT_NE(array->keys, nullptr);
    // The starting value 99 is no index in this array, so a lookup that reports success without
    // setting the index is caught by the comparison that follows.
    size_t index = 99;
    ASSERT_TRUE(array->getArrayIndex(&index, u"a", 0));
    EXPECT_EQ(index, 0u);
    ASSERT_TRUE(array->getArrayIndex(&index, u"b", 0));
    EXPECT_EQ(index, 1u);
    const VarStore* a = array->values.at(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->type, VarStore::DATATYPE_INT64);
    EXPECT_EQ(a->payload.i64, 1);
    const VarStore* b = array->values.at(1);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->type, VarStore::DATATYPE_ARRAY);
    EXPECT_EQ(b->payload.array->nextIndex, 2u);
    // The inner list has no key table, unlike the object around it. Its null element still counts
    // towards nextIndex, and its slot may be either empty or hold an undefined value, so the last
    // check accepts both.
    EXPECT_EQ(b->payload.array->keys, nullptr);
    const VarStore* second = b->payload.array->values.at(1);
    EXPECT_TRUE(!second || second->type == VarStore::DATATYPE_UNDEFINED);
}

// The third member finds key "a" already at index 0 and replaces the value there, changing it from
// an integer to a string. No new slot is used, so nextIndex stays 2 and "a" is still written
// first.
TEST(VarStoreJson, RepeatedKeyKeepsItsFirstIndex)
{
    VarStore v;
    ASSERT_TRUE(readJson(v, R"({"a":1,"b":2,"a":"x"})"));
    size_t index = 99;
    ASSERT_TRUE(v.getArray()->getArrayIndex(&index, u"a", 0));
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(v.getArray()->nextIndex, 2u);
    EXPECT_EQ(toJson(v), R"({"a":"x","b":2})");
}

// The spelling decides the type: a decimal point or an exponent gives a double even for a whole
// number, so 3000000000 and 3000000000.0 differ. Plain digits stay integers until they leave the
// signed 64-bit range. 18446744073709551616 is 2^64, which would wrap to 0 if the digits were
// simply summed in 64 bits.
TEST(VarStoreJson, NumbersKeepTheirType)
{
    struct Case {
        const char* input;
        VarStore::DataType type;
        long long i;
        double d;
    };
    const Case cases[] = {
        {"3000000000", VarStore::DATATYPE_INT64, 3000000000LL, 0},
        {"-3000000000", VarStore::DATATYPE_INT64, -3000000000LL, 0},
        {"3000000000.0", VarStore::DATATYPE_DOUBLE, 0, 3000000000.0},
        {"9223372036854775807", VarStore::DATATYPE_INT64, 9223372036854775807LL, 0},
        {"9223372036854775808", VarStore::DATATYPE_DOUBLE, 0, 9223372036854775808.0},
        {"18446744073709551616", VarStore::DATATYPE_DOUBLE, 0, 18446744073709551616.0},
        {"1e5", VarStore::DATATYPE_DOUBLE, 0, 1e5},
        {"-x", VarStore::DATATYPE_INT64, 0, 0},
        {"0.1", VarStore::DATATYPE_DOUBLE, 0, 0.1},
    };
    for (const Case& c : cases) {
        VarStore v;
        ASSERT_TRUE(readJson(v, c.input)) << c.input;
        // The type is asserted before the payload is looked at, because it decides which payload
        // member holds the number. The other expected field in the row is just a filler zero.
        ASSERT_EQ(v.type, c.type) << c.input;
        if (c.type == VarStore::DATATYPE_INT64)
            EXPECT_EQ(v.payload.i64, c.i) << c.input;
        else
            EXPECT_EQ(v.payload.dbl, c.d) << c.input;
    }
}

TEST(VarStoreJson, LongNumberTextsReadCorrectly)
{
    // Far more digits than any fixed buffer would hold; the value is what the digits say.
    const std::string zeros(600, '0');
    struct Case {
        std::string input;
        double expected;
    };
    // The digits and the exponent have to be weighed together. In the last row the digits alone
    // are 10^-601, which a double can only hold as zero, but the exponent 650 brings the value to
    // 10^49. In the third row 10^600 alone would be infinite, and the exponent -595 brings it down
    // to 10^5.
    const Case cases[] = {
        {"0." + zeros + "1", 0.0},                 // underflow written without an exponent
        {"-0." + zeros + "1", -0.0},
        {"1" + zeros + "e-595", 1e5},              // 10^600 scaled back into range
        {"1" + zeros + ".5", HUGE_VAL},            // overflow without an exponent
        {"0." + zeros + "1e650", 1e49},
    };
    for (const Case& c : cases) {
        VarStore v;
        ASSERT_TRUE(readJson(v, c.input)) << c.input.substr(0, 20);
        ASSERT_EQ(v.type, VarStore::DATATYPE_DOUBLE);
        EXPECT_EQ(v.payload.dbl, c.expected) << c.input.substr(0, 20);
        // Comparing with == treats 0.0 and -0.0 as equal, so the sign bit is checked separately.
        // This matters for the second row, which underflows to a negative zero.
        EXPECT_EQ(std::signbit(v.payload.dbl), std::signbit(c.expected));
    }
}

TEST(VarStoreJson, ReaderStopsAfterOneValue)
{
    const std::u16string text = u" true  rest";
    VarStore v;
    VarStore::SetValueFromJSONArgsClass state;
    state.position = text.c_str();
    ASSERT_TRUE(v.setValueFromJSON(state, 0));
    // One blank and the four letters of true make 5. The position stops right behind the value,
    // with the following blanks not yet consumed.
    EXPECT_EQ(state.position, text.c_str() + 5);

    const std::u16string minus = u"-x";
    state.position = minus.c_str();
    ASSERT_TRUE(v.setValueFromJSON(state, 0));
    EXPECT_EQ(v.type, VarStore::DATATYPE_INT64);
    // A lone minus sign is a complete number with value 0, so only one character is consumed and x
    // is left for the caller. Inside an array that leftover x makes "[-x]" fail.
    EXPECT_EQ(state.position, minus.c_str() + 1);

    state.position = nullptr;
    EXPECT_FALSE(v.setValueFromJSON(state, 0));
}

TEST(VarStoreJson, NullTextLeavesTheValueUnchanged)
{
    VarStore v;
    v.setValueInt(5);
    // The cast picks the overload that takes plain text, since other overloads take a located
    // string, a file or a reader state. The value 5 set beforehand would reveal a call that clears
    // its target before checking the pointer.
    EXPECT_FALSE(v.setValueFromJSON(static_cast<const char16_t*>(nullptr)));
    EXPECT_EQ(v.type, VarStore::DATATYPE_INT64);
    EXPECT_EQ(v.payload.i64, 5);
}

TEST(VarStoreJson, ReadsLocatedTextAndFiles)
{
    StrStoreEx located(u"[1, \"two\"]");
    VarStore v;
    ASSERT_TRUE(v.setValueFromJSON(located));
    EXPECT_EQ(toJson(v), R"([1,"two"])");

    FileStore file;
    // The text goes straight into the store, so no file on disk is involved. The array is broken
    // across two lines, which checks that a value can continue past a line end.
    file.loadString(StrStore(u"{\n  \"a\": [1,\n 2],\n  \"b\": \"c\"\n}\n"));
    VarStore fromFile;
    ASSERT_TRUE(fromFile.setValueFromJSON(file));
    EXPECT_EQ(toJson(fromFile), R"({"a":[1,2],"b":"c"})");

    StrStoreEx empty;
    EXPECT_FALSE(v.setValueFromJSON(empty));
}

TEST(VarStoreJson, FailureReasonReachesTheErrorRecord)
{
    VarStore v;
    ErrorStore2 errors;
    EXPECT_FALSE(v.setValueFromJSON(u"[1, x]", &errors));
    StrStore text;
    errors.getError(text);
    // Positions in the message count from 1. In "[1, x]" the x has offset 4, so it is reported as
    // character 5.
    EXPECT_EQ(u8(text), "JSON text not valid at character 5");
    // The same error record is passed again while it still carries the earlier failure, which must
    // not turn a successful read into false.
    EXPECT_TRUE(v.setValueFromJSON(u"[1]", &errors));
}

// ---- nesting limit ----

TEST(VarStoreJson, NestingIsLimited)
{
    auto nested = [](size_t depth, const char* open, const char* close) {
        std::string s;
        for (size_t i = 0; i < depth; ++i)
            s += open;
        s += "1";
        for (size_t i = 0; i < depth; ++i)
            s += close;
        return s;
    };
    VarStore v;
    // Exactly JSONMaxDepth levels are still accepted, both for arrays and for objects. The number
    // 1 in the middle does not count as a level.
    EXPECT_TRUE(readJson(v, nested(VarStore::JSONMaxDepth, "[", "]")));
    EXPECT_TRUE(readJson(v, nested(VarStore::JSONMaxDepth, "{\"k\":", "}")));
    StrStore out;
    v.getValueAsJSON(out, false);
    // The deepest accepted object must also be writable, and the comparison with the input shows
    // that no level is lost on the way out.
    EXPECT_EQ(u8(out), nested(VarStore::JSONMaxDepth, "{\"k\":", "}"));

    for (const char* open : {"[", "{\"k\":"}) {
        // The closing brackets are left out on purpose: the limit must be reported on the way in,
        // before the reader gets to the end of the text and finds them missing.
        const std::u16string deep = KyWide::fromUtf8(nested(VarStore::JSONMaxDepth + 1, open, ""));
        ErrorStore2 errors;
        EXPECT_FALSE(v.setValueFromJSON(deep.c_str(), &errors)) << open;
        StrStore text;
        errors.getError(text);
        // The limit stands here as the literal 1000, while the inputs are built from JSONMaxDepth,
        // so the two have to agree.
        EXPECT_EQ(u8(text), "JSON text nested deeper than 1000 arrays and objects");

        // The shared state counts its way back out, so it can be used again.
        VarStore::SetValueFromJSONArgsClass state;
        state.position = deep.c_str();
        EXPECT_FALSE(v.setValueFromJSON(state, 0));
        EXPECT_EQ(state.depth, 0u);
        EXPECT_NE(state.error, nullptr);
    }
}

// ---- writing ----

TEST(VarStoreJson, WritesEveryTypeItKnows)
{
    VarStore s;
    s.makeAndGetString2()->setString(u"say \"hi\"\n\\ /");
    EXPECT_EQ(toJson(s), "\"say \\\"hi\\\"\\n\\\\ \\/\"");

    VarStore f;
    f.setValueFloat(2.5);
    EXPECT_EQ(toJson(f), "2.5");
    f.setValueFloat(100.0);
    EXPECT_EQ(toJson(f), "100");
    f.setValueFloat(1e20);
    EXPECT_EQ(toJson(f), "1e+20");
    f.setValueFloat(0.1);
    EXPECT_EQ(toJson(f), "0.1");

    VarStore i;
    i.setValueInt(-7);
    EXPECT_EQ(toJson(i), "-7");

    VarStore undefined;
    EXPECT_EQ(toJson(undefined), "null");
    VarStore set;
    // Sets, locations and functions have no JSON form. They are written as null instead of being
    // left out, so the output stays a valid value.
    set.setDataTypeAux(VarStore::DATATYPE_SET_CASE);
    set.insert(StrStore(u"a"));
    EXPECT_EQ(toJson(set), "null");
    VarStore location;
    location.makeAndGetLocation2();
    EXPECT_EQ(toJson(location), "null");
    VarStore function;
    function.setDataTypeAux(VarStore::DATATYPE_FUNCTION);
    EXPECT_EQ(toJson(function), "null");

    // Emptied first unless appending.
    StrStore out(u"x");
    i.getValueAsJSON(out, true);
    EXPECT_EQ(u8(out), "x-7");
    i.getValueAsJSON(out, false);
    EXPECT_EQ(u8(out), "-7");
}

// Fifteen significant digits as %.15g writes them, unless they do not give the value back.
TEST(VarStoreJson, FloatsWriteFifteenDigitsWhereTheyAreExact)
{
    struct Case { double value; const char* text; };
    // With %.15g the exponent form starts at 10^15, so 123456789012345 stays plain and 1e15 does
    // not; at the low end 0.0001 is plain and 0.00001 is not. One third needs a sixteenth digit to
    // read back equal. 1234567890123456789 has no exact double; the nearest one is
    // 1234567890123456768, and that is the text written.
    const Case cases[] = {
        {1000000.0, "1000000"},
        {-1000000.0, "-1000000"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1e+15"},
        {1e-5, "1e-05"},
        {0.0001, "0.0001"},
        {1.5e300, "1.5e+300"},
        {0.0, "0"},
        {5e-324, "4.94065645841247e-324"},
        // More digits where fifteen would change the value.
        {0.30000000000000004, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1234567890123456789.0, "1234567890123456768"},
    };
    for (const Case& c : cases) {
        VarStore f;
        f.setValueFloat(c.value);
        EXPECT_EQ(toJson(f), c.text);
    }
}

TEST(VarStoreJson, NonFiniteFloatsWriteNull)
{
    for (double d : {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL}) {
        VarStore f;
        f.setValueFloat(d);
        EXPECT_EQ(toJson(f), "null");
    }
}

TEST(VarStoreJson, FloatsReadBackToTheSameValue)
{
    const double values[] = {0.1, 1.0 / 3.0, -2.0 / 3.0, 1e-300, 5e-324, DBL_MAX, -DBL_MAX, DBL_MIN,
                             123456789.123456789, 0.30000000000000004, 9007199254740993.0, 1e23, 3e9};
    for (double d : values) {
        VarStore f;
        f.setValueFloat(d);
        const std::string text = toJson(f);
        VarStore back;
        ASSERT_TRUE(readJson(back, text)) << text;
        // A whole float such as 3e9 is written without a decimal point and reads back as an
        // integer, so the value is taken from whichever payload member the type names. The
        // comparison is exact, with no tolerance.
        const double read = back.type == VarStore::DATATYPE_DOUBLE ? back.payload.dbl
                                                                    : static_cast<double>(back.payload.i64);
        EXPECT_EQ(read, d) << text;
    }
}

TEST(VarStoreJson, ControlCharactersAreEscaped)
{
    std::u16string all;
    // The loop starts at 1 because a zero character would end the text passed to setString.
    for (char16_t c = 1; c < 0x20; ++c)
        all += c;
    // The range runs one past U+009F, so the round trip also covers U+00A0, the first character
    // above the escaped block.
    for (char16_t c = 0x7F; c <= 0xA0; ++c)
        all += c;
    VarStore s;
    s.makeAndGetString2()->setString(all.c_str());
    const std::string text = toJson(s);
    EXPECT_NE(text.find("\\u0001"), std::string::npos);
    EXPECT_NE(text.find("\\u001F"), std::string::npos);
    EXPECT_NE(text.find("\\u007F"), std::string::npos);
    EXPECT_NE(text.find("\\u009F"), std::string::npos);
    EXPECT_NE(text.find("\\t"), std::string::npos);
    // The bytes are taken as unsigned. U+00A0 is two bytes above 0x7F in UTF-8, and as signed
    // values these would be negative and wrongly count as below 0x20.
    for (unsigned char c : text)
        EXPECT_FALSE(c < 0x20) << static_cast<int>(c);

    VarStore back;
    ASSERT_TRUE(readJson(back, text)) << text;
    EXPECT_EQ(textOf(back), all);
}

TEST(VarStoreJson, JsonAppendLeavesItsArgumentAlone)
{
    StrStore s(u"a\"b");
    StrStore out(u"=");
    out.JSON_append(s);
    EXPECT_EQ(u8(out), "=\"a\\\"b\"");
    EXPECT_EQ(u8(s), "a\"b");
    // Source and target are the same object, so the text to be quoted must not be disturbed while
    // the buffer grows. The result is the old text followed by its quoted form.
    s.JSON_append(s);
    EXPECT_EQ(u8(s), "a\"b\"a\\\"b\"");
}

TEST(VarStoreJson, ArraysWriteEmptySlotsAsNullAndOnlyKeyedElementsOfObjects)
{
    VarStore sparse;
    // Creating index 5 in an empty array leaves slots 0 to 4 unset and slot 5 undefined, so six
    // nulls are written.
    sparse.getVarAtIndex_WithCreate(5);
    EXPECT_EQ(toJson(sparse), "[null,null,null,null,null,null]");

    VarStore keyed;
    ASSERT_TRUE(readJson(keyed, R"({"b":"x","a":2})"));
    // The appended value gets index 2 but no key. It counts in nextIndex, yet an object has no way
    // to show an element without a name, so the writer skips it.
    keyed.appendValueToArray(StrStore(u"no key"));
    EXPECT_EQ(keyed.getArray()->nextIndex, 3u);
    EXPECT_EQ(toJson(keyed), R"({"b":"x","a":2})");
}

// ---- JSONTestSuite ----

TEST(VarStoreJson, SuiteAcceptedFilesReadAndWriteBackToEqualValues)
{
    const std::vector<std::string> names = suiteFiles("y_");
    ASSERT_EQ(names.size(), 95u);
    for (const std::string& name : names) {
        const std::string input = readFile(fixtureFolder() + "/" + name);
        VarStore first;
        ASSERT_TRUE(readJson(first, input)) << name;
        const std::string written = toJson(first);
        VarStore second;
        ASSERT_TRUE(readJson(second, written)) << name << ": " << written;
        EXPECT_TRUE(equivalent(&first, &second)) << name << ": " << written;
        // Value comparison tolerates an integer in place of a float, so the text is compared as
        // well: after the first write, reading and writing again must change nothing.
        EXPECT_EQ(toJson(second), written) << name;
    }
}

TEST(VarStoreJson, SuiteRejectedFilesNeverCrash)
{
    const std::vector<std::string> names = suiteFiles("n_");
    ASSERT_EQ(names.size(), 188u);
    // This must end above 94, half of the 188 files, so at least 95 refusals are required.
    size_t refused = 0;
    for (const std::string& name : names) {
        VarStore v;
        // Value and error record are new for each file, so a reason left by one file cannot
        // satisfy the check for the next.
        ErrorStore2 errors;
        const std::u16string text = KyWide::fromUtf8(readFile(fixtureFolder() + "/" + name));
        if (!v.setValueFromJSON(text.c_str(), &errors)) {
            ++refused;
            EXPECT_TRUE(errors.hasError()) << name;
        }
        // Whatever was built before the fault is still a value that writes.
        StrStore out;
        v.getValueAsJSON(out, false);
    }
    // The reader is lenient by design (a value followed by anything, trailing commas, leading
    // zeros, "1e"), but most malformed texts are still refused.
    EXPECT_GT(refused, names.size() / 2);

    // The loop above tolerates either outcome for a single file. This one must be refused, so it
    // is read again on its own.
    VarStore deep;
    const std::u16string text =
        KyWide::fromUtf8(readFile(fixtureFolder() + "/n_structure_100000_opening_arrays.json"));
    EXPECT_FALSE(deep.setValueFromJSON(text.c_str()));
}
