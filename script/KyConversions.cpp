// The conversions and the dissection of attribute values (convertString, convertStringEx, dissect)
// and their built-ins.
#include "KyConversions.h"

#include <string_view>

#include "InterpreterW.h"
#include "KyFileName.h"
#include "KyHtmlText.h"
#include "KyWide.h"

using KyToken::KyTokenClass;

namespace {

// Keeps the characters that pass.
template <typename Pred> void keepOnly(StrStore& text, Pred keep)
{
    // Works in place: kept can't run ahead of i, so no character is overwritten before it has been
    // read. With a letters test "a1b" becomes "ab".
    size_t kept = 0;
    for (size_t i = 0; i < text.length; ++i)
        if (keep(text.buffer[i])) text.buffer[kept++] = text.buffer[i];
    text.endAt(kept);
}

// The pieces of text between separators, in order; with dropEmpty runs of separators count as one.
template <typename Each> void split(std::u16string_view text, char16_t separator, bool dropEmpty, Each each)
{
    // Without dropEmpty "a,,b" gives "a", "" and "b", a trailing separator adds an empty piece,
    // and an empty text gives one empty piece. With dropEmpty these empty pieces are left out.
    for (size_t start = 0;;) {
        size_t end = text.find(separator, start);
        const bool last = end == std::u16string_view::npos;
        if (last) end = text.size();
        if (!dropEmpty || end > start) each(text.substr(start, end - start));
        if (last) return;
        // After a trailing separator start equals the size of the text. The next search then finds
        // nothing and the loop ends with an empty last piece.
        start = end + 1;
    }
}

// Makes a string with its own storage, since a piece is a view into the caller's text and has no
// terminator of its own.
StrStore textOf(std::u16string_view piece)
{
    StrStore out(0, piece.size() + 1);
    out.append(piece.data(), static_cast<long long>(piece.size()));
    return out;
}

// name=value: the name is the text before the first "=" after the first character, the value the
// text after it; without such "=" the whole piece is the name and the value is undefined.
void addPair(VarStore& result, const StrStore& piece)
{
    // Pieces that were blank before trimming arrive empty here and add no element.
    if (piece.length == 0) return;
    const std::u16string_view p(piece.c_str(), piece.length);
    // The search starts at the second character, so a name can't be empty: "=a=b" gives the name
    // "=a" and the value "b".
    const size_t equals = p.find(u'=', 1);
    const std::u16string_view name = p.substr(0, equals);
    // The result must already be an array; dissectRP sets that type before any pair is added.
    VarStore::ArrayData& a = *result.getArray();
    const size_t index = a.getArrayIndex_WithCreate(name.data(), name.size());
    VarStore* element = result.getVarAtIndex_WithCreate(static_cast<long long>(index));
    if (equals == std::u16string_view::npos) {
        // Without "=" the element is left undefined, whereas "a=" gives an empty string, so a
        // script can tell the two apart.
        element->reset();
    } else {
        const StrStore value = textOf(p.substr(equals + 1));
        element->setValue(&value);
    }
}

}  // namespace

namespace KyConversions {

// The flags can be combined, and their steps run in the order written here, not in the order of
// their bits. The work is done on a copy that is moved to out at the end, so out and text may be
// the same object, as the built-in has it.
void convertStringRP(StrStore& out, uint32_t flags, const StrStore& text)
{
    StrStore work(text);
    if (flags & 0x1) work.replaceCharacterReferences(0);
    // Percent decoding comes after the character references, so a reference that appears through
    // decoding stays: "%26amp;" with both flags ends as "&amp;" and not as "&".
    if (flags & 0x20) work.percentDecode_utf8(0);
    if (flags & 0x2) {
        StrStore argument;
        // If no argument can be taken from the link, the outcome is an empty text rather than the
        // original.
        if (StrStore::processLink(work.c_str(), &argument, StrStore::LinkPageCall))
            work = std::move(argument);
        else work.reset();
    }
    if (flags & 0x4) {
        const long long at = KyStuff::getStringStartIndexNoCase(work.c_str(), u"charset=");
        // The 8 is the length of "charset=": in "text/html; charset=utf-8" the match is at 11, and
        // the text from 19 on, "utf-8", is kept. Whatever follows the charset stays too.
        if (at >= 0) work = StrStore(work.c_str() + at + 8);
        else work.reset();
    }
    if (flags & 0x8) work.replaceSpaces(0);
    // Removes the plain space character alone; tabs and line breaks remain unless an earlier step
    // changed them.
    if (flags & 0x10) keepOnly(work, [](char16_t c) { return c != u' '; });
    if (flags & 0x10000) work.chopSpaces();
    out = std::move(work);
}

// type selects one conversion, unlike the flags of convertStringRP, which add up. A type without a
// case, such as 7, returns the text unchanged. Here too the copy allows out and text to be the
// same object.
void convertStringExRP(StrStore& out, int32_t type, const StrStore& text)
{
    StrStore work(text);
    switch (type) {
    case 1: keepOnly(work, KyWide::isAlpha); break;
    case 2: keepOnly(work, [](char16_t c) { return KyWide::isAlpha(c) || KyWide::isDigit(c); }); break;
    case 3: KyStuff::getFilenameExtension2(work, text, KyStuff::ExtensionStopAtSlash | KyStuff::ExtensionOfURL); break;
    case 4:
        if (text.matchNoCase(u"all")) {
            work = StrStore(u", like style=\"clear: both\"");
        } else if (text.matchNoCase(u"none") || text.matchNoCase(u"left") || text.matchNoCase(u"right")) {
            StrStore value(text);
            // The comparison ignores case, so the accepted word is lowered for the output: "LEFT"
            // gives "clear: left".
            value.convertToLowerEx();
            work = StrStore(u", like style=\"clear: ");
            work << value << u'"';
        } else {
            work.reset();
        }
        break;
    case 5:
        work.chopAfterChar(u',');
        work.chopAfterChar(u'?');
        break;
    case 6: work.normalizeText_HTML5(); break;
    case 8: work.chopAfterChar(u'?'); break;
    case 9: work.replaceSpaces(StrStore::SpacesDrop); break;
    default: break;
    }
    out = std::move(work);
}

// The result is an array in every case, and stays empty for a type without a case. It is cleared
// before text is read, so text must not be a part of result.
void dissectRP(VarStore& result, int32_t type, const StrStore& text, char16_t separator)
{
    result.reset();
    result.setDataTypeAux(VarStore::DATATYPE_ARRAY);
    // The pieces are views into text, which must stay unchanged until the split is done.
    const std::u16string_view t(text.c_str(), text.length);
    const auto element = [&result](std::u16string_view piece) { result.appendValueToArray(textOf(piece)); };
    const auto pair = [&result](std::u16string_view piece) { addPair(result, textOf(piece)); };
    const auto trimmedPair = [&result](std::u16string_view piece) {
        StrStore trimmed = textOf(piece);
        trimmed.chopSpaces();
        addPair(result, trimmed);
    };
    switch (type) {
    case 1: split(t, u'&', true, pair); break;
    case 2: split(t, u' ', true, element); break;
    // Types 2 and 3 differ on empty pieces: two spaces in a row count as one separator, while two
    // commas enclose an empty element, which keeps the positions of a list.
    case 3: split(t, u',', false, element); break;
    case 4: split(t, u',', true, trimmedPair); break;
    case 5: split(t, u';', true, trimmedPair); break;
    // The whole text is a single pair here, so "a=1,b=2" gives the name "a" with the value
    // "1,b=2".
    case 6: trimmedPair(t); break;
    case 7:
        // A zero separator means that none was given, and the array then stays empty.
        if (separator != 0) split(t, separator, false, element);
        break;
    default: break;
    }
}

}  // namespace KyConversions

// ---- the built-ins ----

namespace {

// Reads "(" selector "," text ")" of convertString and convertStringEx; false after an error.
bool readConvertArguments(InterpreterW& interpreter, KyProgramStore& prg, const char16_t* context,
                          long long& selector, StrStore& text)
{
    // The checks run in the order of the tokens, as each moves the cursor on. After a false,
    // selector or text may already be set and shouldn't be used.
    if (!prg.checkForLeftPar(context)) return false;
    selector = interpreter.getInteger(prg);
    if (prg.isError() || !InterpreterW::expectComma(prg, context)) return false;
    interpreter.getString(text, prg);
    return !prg.isError() && prg.checkForRightPar(context);
}

}  // namespace

bool InterpreterW::process_convertString(VarStore& result, KyProgramStore& prg, const KyTokenClass*, bool)
{
    // Cleared first, so that a call with bad arguments doesn't leave an earlier value in result.
    result.reset();
    long long flags = 0;
    StrStore text;
    if (!readConvertArguments(*this, prg, u" for process_convertString()", flags, text)) return false;
    KyConversions::convertStringRP(text, static_cast<uint32_t>(flags), text);
    result.setValue(&text);
    return true;
}

bool InterpreterW::process_convertStringEx(VarStore& result, KyProgramStore& prg, const KyTokenClass*, bool)
{
    result.reset();
    long long type = 0;
    StrStore text;
    if (!readConvertArguments(*this, prg, u" for process_convertStringEx()", type, text)) return false;
    // The double cast keeps the low 32 bits, so a type of 4294967297 is taken as 1.
    KyConversions::convertStringExRP(text, static_cast<int32_t>(static_cast<uint32_t>(type)), text);
    result.setValue(&text);
    return true;
}

// After type and text come optional arguments whose meaning depends on the type: with type 7 the
// first is the separator and the second the flags, with other types the first is already the
// flags.
bool InterpreterW::process_dissect(VarStore& result, KyProgramStore& prg, const KyTokenClass*, bool)
{
    const char16_t* const context = u" for dissect()";
    result.reset();
    if (!prg.checkForLeftPar(context)) return false;
    const auto type = static_cast<int32_t>(static_cast<uint32_t>(getInteger(prg)));
    if (prg.isError() || !expectComma(prg, context)) return false;
    StrStore text;
    getString(text, prg);
    char16_t separator = 0;
    const auto commaFollows = [&prg] {
        // Peeks without moving the cursor, so the closing parenthesis is still there for the final
        // check if no comma follows.
        const KyTokenClass* next = prg.getTokenAt(prg.cursor);
        return next && next->kind == KyToken::tkComma;
    };
    if (!prg.isError() && type == 7 && commaFollows()) {
        ++prg.cursor;
        VarStore given;
        getVar(given, prg, true);
        // The first character alone is used, so "::" splits at each ":". An empty string or a
        // value of another type leaves the separator at 0.
        if (given.type == VarStore::DATATYPE_STRING && given.text && given.text->length > 0)
            separator = given.text->buffer[0];
    }
    // The flags argument has no effect.
    if (!prg.isError() && commaFollows()) {
        ++prg.cursor;
        // The argument is still evaluated, because the cursor has to get past it to the closing
        // parenthesis.
        getInteger(prg);
    }
    if (prg.isError() || !prg.checkForRightPar(context)) return false;
    KyConversions::dissectRP(result, type, text, separator);
    return true;
}
