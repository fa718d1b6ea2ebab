// VarStore: the dynamically typed value of the script language and of the Batch Wizard's job
// variables. A value is a type code, an owned text object and an 8-byte payload.
//
// The text object outlives type changes: for a string it is the value, for every other type a
// cache of the text form, so repeated conversions and assignments reuse one buffer. Codes above
// 100 own a heap payload that is freed whenever the code changes.
//
// Arrays are at the same time ordered maps from string keys to elements (ArrayData); sets hold
// distinct non-empty texts in ascending order, compared with or without case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "PointerArrayManagerT.h"
#include "SpecificLocation.h"
#include "StrStore.h"
#include "StrStore_WithCounter.h"

class ErrorStore2;
class KyNodeClass;
class KyProgramStore;

class VarStore {
public:
    enum DataType : uint8_t {
        DATATYPE_UNDEFINED = 0,
        DATATYPE_STRING = 1,
        DATATYPE_INT64 = 2,
        DATATYPE_DOUBLE = 3,
        DATATYPE_NODEPTR = 4,
        DATATYPE_ARRAY = 101,
        DATATYPE_SET_CASE = 102,
        DATATYPE_SET_NOCASE = 103,
        DATATYPE_LOCATION = 104,
        DATATYPE_FUNCTION = 105,
    };

    class ArrayData;
    class SetData;

    // Payload of a function value: one program shared by every copy of the value.
    class FunctionData {
    public:
        std::shared_ptr<KyProgramStore> program;   // may be empty
    };

    union Payload {
        int64_t i64;
        double dbl;
        KyNodeClass* node;        // owned elsewhere
        ArrayData* array;         // owned
        SetData* set;             // owned
        SpecificLocation* location;   // owned
        FunctionData* function;   // owned
        uint64_t bits;
    };

    mutable StrStore* text = nullptr;   // owned; the value of a string, else the cached text form
    DataType type = DATATYPE_UNDEFINED;
    Payload payload{.bits = 0};

    // ---- life cycle and assignment ----
    VarStore() = default;
    VarStore(const VarStore& r) { *this = r; }
    ~VarStore()
    {
        if (type > 100) freeHeapPayload();
        delete text;
    }

    DataType getDataType() const { return type; }
    bool isString() const { return type == DATATYPE_STRING; }
    bool isArray() const { return type == DATATYPE_ARRAY; }
    bool isSet() const { return type == DATATYPE_SET_CASE || type == DATATYPE_SET_NOCASE; }
    ArrayData* getArray() const { return type == DATATYPE_ARRAY ? payload.array : nullptr; }

    void reset()
    {
        if (type > 100) destruct_DATATYPE_100();
        type = DATATYPE_UNDEFINED;
    }
    void setDataTypeAux(DataType t);
    void destruct_DATATYPE_100();
    // Sets are not copied (an empty set of r's kind results); the cached text is not copied.
    VarStore& operator=(const VarStore& r)
    {
        // A number over a value without heap payload: the cached text stays, as in assign.
        if (type <= DATATYPE_NODEPTR && (r.type == DATATYPE_INT64 || r.type == DATATYPE_DOUBLE)) {
            type = r.type;
            payload.bits = r.payload.bits;
            return *this;
        }
        return assign(r);
    }
    // Takes over r's string text or heap payload and leaves r undefined; numbers are copied.
    void move(VarStore& r);
    // The copy callback of value arrays.
    static VarStore* copyVariableStore(const VarStore* v);

    StrStore* makeAndGetString2();
    SpecificLocation* makeAndGetLocation2();
    void resetFunction_WithCreate();
    void setValue(const KyStuff::StringBase* s);
    void setValueInt(long long value)
    {
        if (type > 100) freeHeapPayload();
        type = DATATYPE_INT64;
        payload.i64 = value;
    }
    void setValueFloat(double value)
    {
        if (type > 100) freeHeapPayload();
        type = DATATYPE_DOUBLE;
        payload.dbl = value;
    }
    VarStore& operator<<(const char16_t* s);
    // Appends to a string, merges into a set (see VarStoreArrays.cpp).
    VarStore& operator<<(const VarStore& r);

    // ---- conversions and reading ----
    void convertToInt();
    void convertToFloat();
    // For a value that is not a string; returns the text object.
    StrStore* convertToStringAux(size_t reserve = 0);
    SpecificLocation* convertToLocationAux();
    // The text form of a value that is not a string (refreshes the cached text).
    StrStore* getValueString2() const;
    // A string's own text, the text form of an integer or float; null for every other type.
    StrStore* getValueString2_Ptr() const;
    void getValueLocationAux(SpecificLocation& out) const;
    const char16_t* datatype() const;
    StrStore& getValue_Append(StrStore& out) const;

    // ---- operators (the value is the left operand) ----
    VarStore& op_Add(const VarStore& r);
    VarStore& op_Divide(const VarStore& r, ErrorStore2* errors);
    VarStore& op_Modulo(const VarStore& r, ErrorStore2* errors);
    bool op_Equality(const VarStore& r);
    bool op_Equality(const StrStore& r);
    bool op_Inequality(const VarStore& r);
    bool op_IdenticalAux(const VarStore& r) const;
    bool operator>(const VarStore& r) const;
    bool operator>=(const VarStore& r) const;
    bool operator<(const VarStore& r) const;
    bool operator<=(const VarStore& r) const;
    long long incrementValue(long long n);

    // ---- arrays: elements by index and key ----
    VarStore* getVarAtIndex_WithCreate(long long i);
    // Reading only: the element at i, or null (no array, outside the slots, empty slot).
    VarStore* getVarAtIndex(long long i) const;
    // Reading only: the element of key (length 0: the whole key), or null.
    VarStore* getVarWithKey(const char16_t* key, size_t length = 0) const;
    size_t appendValueToArray(const KyStuff::StringBase& s);
    StrStore* setValue_WithKey(const char16_t* text, const char16_t* key, size_t keyLength);
    static constexpr unsigned int KeyEmptyAllowed = 0x1;
    VarStore* getVarAtIndex_WithCreate_WithKey(const VarStore& key, unsigned int flags);

    // ---- sets ----
    void insert(const StrStore& s);
    void insert_Move(VarStore& v);
    bool hasValueAux(const char16_t* s) const;

    // ---- searching and counting ----
    bool hasValue(const KyStuff::StringBase* s, bool caseSensitive) const;
    bool hasValue(const StrStore* s, bool caseSensitive) const;
    // list ends with an empty text.
    bool hasValue(const char16_t** list, bool caseSensitive) const;
    long long getIndexOf_WithStartIndex(const KyStuff::StringBase& s, size_t start, bool caseSensitive) const;
    long long getIndexOf_WithStartIndex(const char16_t* s, size_t start, bool caseSensitive) const;
    size_t countStringsAux(const KyStuff::StringBase& s, size_t start, bool caseSensitive) const;
    size_t countStringsNoCase(const StrStore& s) const;

    // ---- splitting, trimming, listing ----
    static void split(VarStore& out, const KyStuff::StringBase& text, const KyStuff::StringBase& separator);
    // op 1: trim(); op 2: HTML white space off every string element, nested arrays too.
    void arrayOp(unsigned int op);
    void trim();
    static constexpr unsigned int ListNoQuotes = 0x01;
    static constexpr unsigned int ListSkipFirst = 0x02;      // index 0 of arrays
    static constexpr unsigned int ListAndBeforeLast = 0x04;
    static constexpr unsigned int ListAppend = 0x08;
    static constexpr unsigned int ListOrBeforeLast = 0x10;
    static constexpr unsigned int ListEscaped = 0x20;        // the escaped form of KyStuff::outputString
    StrStore& getAsList(StrStore& out, unsigned int flags) const;

    // ---- number reading and text forms shared by the value operations ----
    // 32-bit reading: white space, sign, digits, saturating at the 32-bit limits, widened.
    // Null or a text without buffer gives 0.
    static long long readInt32(const KyStuff::StringBase* t);
    static long long readInt64(const KyStuff::StringBase* t);
    // Digits with optional fraction and exponent after white space and sign; no number gives 0.0.
    static double readFloat(const char16_t* s);
    static double readFloat(const KyStuff::StringBase* t) { return readFloat(t ? t->buffer : nullptr); }
    // Toward zero; NaN gives 0, values beyond the 64-bit range the nearest limit.
    static long long truncToInt64(double d);

    // A number's text in a local buffer: "%I64d", "%lf" (six decimals) or "%.2f".
    class NumberText {
    public:
        explicit NumberText(long long v);
        NumberText(double v, int decimals);
        const char16_t* c_str() const { return buf; }
        size_t length() const { return len; }
        bool equals(const KyStuff::StringBase* t, bool noCase) const;

    private:
        char16_t buf[400];   // "%lf" of the largest double needs 317 units
        size_t len = 0;
    };

    // ---- further members are declared in the sections below ----

    // ---- JSON text (VarStoreJson.cpp) ----
    // Arrays and objects nested deeper than this are refused: the reader recurses.
    static constexpr unsigned int JSONMaxDepth = 1000;

    // The reader's state: every nested read shares it and advances position.
    class SetValueFromJSONArgsClass {
    public:
        const class StrStoreEx* source = nullptr;   // where the text came from; kept for the caller
        const char16_t* position = nullptr;         // next character of a NUL-terminated text
        unsigned int depth = 0;                     // arrays and objects open at position
        const char16_t* error = nullptr;            // a fixed text when the failure has a reason of its own
    };

    // Read one JSON value; text after it is not looked at. False for malformed text (the value
    // then holds what was built so far). errors (when given) receives the reason of a failure.
    bool setValueFromJSON(const char16_t* json, ErrorStore2* errors = nullptr);
    bool setValueFromJSON(const class StrStoreEx& json, ErrorStore2* errors = nullptr);
    bool setValueFromJSON(const class FileStore& file, ErrorStore2* errors = nullptr);
    bool setValueFromJSON(SetValueFromJSONArgsClass& state, unsigned int flags);
    // Objects are keyed arrays (elements without a key are left out); types JSON has no form for
    // write null. out is emptied first unless append is true.
    void getValueAsJSON(StrStore& out, bool append) const;

private:
    VarStore& assign(const VarStore& r);
    // Frees a heap payload of a known code above 100; never throws.
    void freeHeapPayload() noexcept;
    StrStore* ensureText(size_t reserve = 0) const;
    // The value becomes a string holding count characters of s (s may lie in the own text or in
    // an element of this value).
    StrStore* setStringValue(const char16_t* s, size_t count);
    // The text of an element for searching: string text or number form, null otherwise.
    const StrStore* getSearchText() const;
    // Stores the result of a comparison or operation, freeing a heap payload.
    void storeInt(long long v);
    void storeFloat(double v);
};

// Appends the printing form of a value: strings as they are, integers "%I64d", floats "%.2f",
// arrays "array(...)", sets "set_case(...)" / "set_nocase(...)", locations "line:column".
StrStore& operator<<(StrStore& out, const VarStore& v);

// Payload of an array. Keys are matched exactly (case-sensitive) and kept in the order they were
// made; since a new key takes nextIndex, their counters ascend with that order. Keys are added only
// through createNewKey, which keeps the hash index (past a few keys) that look-ups use.
class VarStore::ArrayData {
public:
    PointerArrayManagerT<VarStore> values{true};                // slots may be empty
    PointerArrayManagerT<StrStore_WithCounter>* keys = nullptr;   // owned; counter = element index
    uint64_t nextIndex = 0;                                       // one past the highest index set

    ArrayData() = default;
    ArrayData(const ArrayData&) = delete;
    ~ArrayData();
    // Deep copy: elements, empty slots, nextIndex and keys.
    ArrayData& operator=(const ArrayData& r);

    // length 0: the key's full length.
    bool getArrayIndex(size_t* index, const KyStuff::StringBase& key) const;
    bool getArrayIndex(size_t* index, const char16_t* key, size_t length) const;
    size_t getArrayIndex_WithCreate(const char16_t* key, size_t length);
    size_t getArrayIndex_WithCreate(const KyStuff::StringBase& key);
    // Takes ownership of key; its element is a new undefined value at nextIndex.
    size_t createNewKey(StrStore_WithCounter* key);
    // The key of the element at index, or null.
    const StrStore_WithCounter* getArrayKey(size_t index) const;

private:
    // Fewer keys than this are found by comparing each; from there on through keySlots.
    static constexpr size_t IndexedKeyCount = 8;
    // One slot of the open-addressing index: the low bits of the key's hash and its position in
    // keys plus one (0: free).
    struct KeySlot {
        uint32_t hash = 0;
        uint32_t position = 0;
    };
    std::vector<KeySlot> keySlots;   // empty, or a power of two at least twice the keys

    // The position in keys of an equal key, or -1.
    long long findKey(const char16_t* key, size_t length) const;
    // Makes room in the index for count keys (building it when count passes IndexedKeyCount), so
    // that indexing the next key cannot fail.
    void reserveKeyIndex(size_t count);
    // Enters the key at position into slots, which have room.
    void placeKey(std::vector<KeySlot>& slots, size_t position) const noexcept;
};

// Payload of a set: owned non-empty texts in ascending ordinal order, with or without case.
class VarStore::SetData {
public:
    // A text to compare without copying it.
    struct TextKey {
        const char16_t* text;
        size_t length;
    };

    struct Compare {
        using is_transparent = void;
        bool noCase;
        bool operator()(const StrStore* a, const StrStore* b) const;
        bool operator()(const TextKey& a, const StrStore* b) const;
        bool operator()(const StrStore* a, const TextKey& b) const;
    };

    explicit SetData(bool noCase) : members(Compare{noCase}) {}
    SetData(const SetData&) = delete;
    SetData& operator=(const SetData&) = delete;
    ~SetData();

    size_t size() const { return members.size(); }
    bool contains(const char16_t* text, size_t length) const;
    // Takes ownership of s when it becomes a member; false (s not taken) for empty or duplicate texts.
    bool insertOwned(StrStore* s);

    std::set<StrStore*, Compare> members;
};
