// Setting up edit documents and views, and reading and writing an edit document's text in a code
// page.
//
// Every edit document shares the schemes of the master document (the main window's
// MasterEditDocument, loaded once from the parser table's scheme files). Saving writes a temporary
// file beside the target and renames it over the target (KyFile::SaveFile: a link stays a link, a
// device or pipe is written in place); a failure throws Exception with the reason and leaves the
// target as it was. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "KyCodePage.h"

class KyEditDocument;
class KyEditView;

// The document whose schemes every other document shares; null until the main window makes it.
extern KyEditDocument* KyMasterEditDocument;

constexpr int64_t DefaultPreciseScrollbarsMaxSize = 200000;

// Sets up a new edit document: the master document's schemes, the parse limit; InitHtmlParser
// applies the HTML parser entry (dark under a dark style). InitRecordDocument (documents of records)
// adds nothing here: the record listens to its document itself.
constexpr unsigned int InitHtmlParser = 0x1;
constexpr unsigned int InitRecordDocument = 0x40;
void KyInitializeEditDoc(KyEditDocument* document, unsigned int flags);

// Shows a document in a view, with exact scroll bars only up to "EditorPreciseScrollbarsMaxSize"
// characters; then KyEditDocumentShown (the main window resets its dynamic help there).
void KySetEditDocument(KyEditView* view, KyEditDocument* document);
extern std::function<void(KyEditView*, KyEditDocument*)> KyEditDocumentShown;

// Writes a document: code page -1 in the document's own encoding and preamble, else in that code
// page with a byte-order mark when asked and the code page has one. bomFlags (when given) receive
// FileStore::setBOMOutFlagsForCodePage's flags for the request (0 without a mark). A null document
// throws "KySaveToFile(): source is nullptr"; text the code page cannot hold throws EEncodingError
// before anything is written.
void KySaveToFile(KyEditDocument* document, const char16_t* fileName, codepage_t codePage, bool byteOrderMark,
                  uint32_t* bomFlags);
// The code page a load of the bytes asked for in codePage uses: a UTF-8 or UTF-16 byte-order mark
// decides, a UTF-32 mark is one only when codePage asks for UTF-32 (FF FE 00 00 is otherwise UTF-16
// starting with a zero). mark (when given) tells whether the bytes start with the mark.
codepage_t KyCodePageOfMark(const char* data, size_t size, codepage_t codePage, bool* mark);
// Loads bytes in a code page into a document: a byte-order mark at the start decides the code page
// and sets the preamble. False (document unchanged) when the bytes cannot be decoded.
bool KyLoadEditDocument(KyEditDocument* document, const char* data, size_t size, codepage_t codePage);

// What a save's bytes say against the text's own declaration (XML declaration, meta charset, CSS
// @charset, as the editor's open detects them). The bytes are those a save in codePage (with a mark
// when asked and the code page has one; -1: the document's own) would write; they contradict the
// declaration when it names another code page and reading them in it would not give the text back
// (ASCII text under any ASCII-compatible declaration contradicts nothing). declaredFits tells whether
// the declared code page can hold the whole text. Nothing is found when the text cannot be written in
// codePage at all (the save refuses that itself).
//
// misread: the bytes are themselves well-formed in the declared code page and read there make fewer
// characters (a UTF-8 page opened as windows-1252 shows "naÃ¯ve"): the text was read in the wrong
// code page, and declaredText holds it as the declared one reads it. Saving such a text in the
// declared code page would encode it twice.
struct KyDeclarationCheck {
    codepage_t declared = -1;  // the code page the declaration names; -1 when none or the same
    bool contradicts = false;
    bool declaredFits = false;
    bool misread = false;
    std::u16string declaredText;
};
KyDeclarationCheck KyCheckDeclaration(KyEditDocument* document, codepage_t codePage, bool byteOrderMark);

// Marks a line with a style number: the line-style marker named "line" and the line number; a
// previous marker of that name goes.
void KySetLineStyle(KyEditDocument* document, int64_t line, int style);
