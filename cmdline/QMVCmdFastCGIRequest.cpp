// A FastCGI request of qmvcmd: its parameters, its document from STDIN, and its output on the connection.
#include "QMVCmdFastCGI.h"
#include "QMVCmdFastCGIRequest.h"

#include <string>

#include "KyWide.h"
#include "QXEBinding.h"
#include "cmdvolatileclass.h"

using namespace KyFastCGI;

namespace FastCGIConnection {

// Both conditions are needed: inputHandle is negative when there is no connection, and outputLost
// stays set after a failed write even though the handle may still be open.
bool canSend()
{
    const FastCGIResponderState& s = fastCGIState();
    return s.inputHandle >= 0 && !s.outputLost;
}

void lostConnection()
{
    // The flag sits in the shared state, not in one request, so sends by other requests stop at
    // canSend() too.
    fastCGIState().outputLost = true;
}

bool isName(const StrStore* name, const char16_t* expected)
{
    const size_t n = KyWide::len(expected);
    // Comparing the lengths first keeps memcmp inside both texts. The match is exact, case
    // included, and a null name matches nothing.
    return name && name->length == n && std::memcmp(name->c_str(), expected, n * sizeof(char16_t)) == 0;
}

}  // namespace FastCGIConnection

namespace {

// ---- the document on STDIN ----

// The document's bytes as text: by its byte-order mark (UTF-32, UTF-16, UTF-8), else as UTF-16LE,
// the form in which the engine takes a text from memory. Bytes that do not form a character become
// U+FFFD.
void decodeDocument(const unsigned char* p, size_t n, StrStore& out)
{
    std::u16string text;
    // True only if the whole mark fits in the n bytes, so a document shorter than the mark is
    // never read past its end.
    auto mark = [&](std::initializer_list<unsigned char> bom) {
        if (n < bom.size())
            return false;
        size_t i = 0;
        for (unsigned char b : bom) {
            if (p[i++] != b)
                return false;
        }
        return true;
    };
    // UTF-32 has to be tested before UTF-16: its little-endian mark FF FE 00 00 begins with FF FE,
    // the UTF-16LE mark.
    if (mark({0xFF, 0xFE, 0x00, 0x00}) || mark({0x00, 0x00, 0xFE, 0xFF})) {
        const bool little = p[0] == 0xFF;
        text.reserve((n - 4) / 4 + 1);
        size_t i = 4;
        for (; i + 4 <= n; i += 4) {
            const uint32_t cp = little ? (uint32_t(p[i + 3]) << 24 | uint32_t(p[i + 2]) << 16 | uint32_t(p[i + 1]) << 8 | p[i])
                                       : (uint32_t(p[i]) << 24 | uint32_t(p[i + 1]) << 16 | uint32_t(p[i + 2]) << 8 | p[i + 3]);
            // One that stands for no character reads as U+FFFD.
            KyWide::appendUtf16(text, cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? U'\uFFFD' : char32_t(cp));
        }
        // One to three bytes left over become a single U+FFFD. With n = 10, the loop reads bytes 4
        // to 7 and stops at i = 8, leaving two bytes.
        if (i < n)
            text.push_back(u'\uFFFD');
    } else if (mark({0xEF, 0xBB, 0xBF})) {
        text = KyWide::fromUtf8(std::string_view(reinterpret_cast<const char*>(p) + 3, n - 3));
    } else {
        const bool big = mark({0xFE, 0xFF});
        // Without a mark nothing is skipped and the bytes are read low byte first. FE FF 00 41
        // skips two bytes and gives 0x0041, "A".
        const size_t skip = big || mark({0xFF, 0xFE}) ? 2 : 0;
        text.reserve((n - skip) / 2 + 1);
        size_t i = skip;
        for (; i + 2 <= n; i += 2)
            text.push_back(static_cast<char16_t>(big ? (p[i] << 8 | p[i + 1]) : (p[i + 1] << 8 | p[i])));
        if (i < n)
            text.push_back(u'\uFFFD');
    }
    out.setStringAndStringLength(text.data(), static_cast<long long>(text.size()));
}

}  // namespace

// ---- FastCGIRequest ----

FastCGIRequest::~FastCGIRequest()
{
    delete commandLine;
    delete documentData;
    delete documentText;
}

// Turns the collected parameter and STDIN bytes into the request's fields. Each buffer is deleted
// and its pointer nulled once used, so calling this again without new data changes nothing.
void FastCGIRequest::prepareForExecution()
{
    if (params) {
        const char* cursor = params->Memory();
        const char* end = cursor + params->Size();
        VarStore name, value;
        while (KyFastCGI::getNameValue(cursor, end, name, value)) {
            const StrStore* n = name.getValueString2_Ptr();
            const StrStore* v = value.getValueString2_Ptr();
            if (FastCGIConnection::isName(n, u"COMMANDLINEARGS")) {
                // If the parameter is repeated the last one wins, and the earlier text is freed
                // first. A missing value gives an empty command line, not a null one.
                delete commandLine;
                commandLine = v ? new StrStore(*v) : new StrStore();
            } else if (FastCGIConnection::isName(n, u"QXEJOBTYPE")) {
                // An empty or missing value reads as -1. A value that is refused leaves jobType as
                // it was, so one accepted earlier still stands.
                const int32_t type = v && v->length ? KyWide::toLong(v->c_str()) : -1;
                // The validations a request may ask for.
                if (type == QXEJobTypeValidate || type == QXEJobTypeSpelling || type == QXEJobTypeCss
                    || type == QXEJobTypeJavaScript)
                    jobType = type;
                else
                    sendError(u"Ignoring unsupported value for parameter QXEJOBTYPE");
            } else if (FastCGIConnection::isName(n, u"HWND")) {
                ownerWindow = VarStore::readInt64(v);
            } else if (FastCGIConnection::isName(n, u"SHOWVALIDATOROPTIONSDIALOG")) {
                flags |= 0x1;
                // The value is optional here: without one, an owner window already given by HWND
                // is kept.
                if (v && v->length)
                    ownerWindow = VarStore::readInt64(v);
            } else {
                StrStore text(u"Ignoring unrecognized parameter: ");
                if (n)
                    text << *n;
                // An unknown parameter is only reported; the loop goes on with those after it.
                sendError(text.c_str());
            }
        }
        delete params;
        params = nullptr;
    }
    if (documentData) {
        delete documentText;
        documentText = new StrStore();
        decodeDocument(reinterpret_cast<const unsigned char*>(documentData->Memory()),
                       static_cast<size_t>(documentData->Size()), *documentText);
        delete documentData;
        documentData = nullptr;
    }
}

void FastCGIRequest::appendToDocumentAndClear(KyFastCGI::Record& record)
{
    // Returning before the stream is created means that empty records alone leave documentData
    // null, and no document text is made from them.
    if (record.contentLength == 0)
        return;
    if (!documentData)
        documentData = new KyMemoryStream();
    // A document may arrive in several records, so each is written at the current end.
    documentData->Seek(documentData->Size());
    documentData->Write(record.content, static_cast<size_t>(record.contentLength));
    record.clearContent();
}

int32_t FastCGIRequest::setJobParams(int64_t job)
{
    // With no type requested the job keeps the one it has; runArgs_Validate sets
    // QXEJobTypeValidate before it calls setJobParams.
    if (jobType < 0 || !QXEIsBound())
        return 0;
    return QXESetInteger(job, QXEJobIntType, jobType);
}

bool FastCGIRequest::sendData_UTF8(int type, const char16_t* text)
{
    if (connectionLost || !FastCGIConnection::canSend())
        return false;
    // The qualification is needed: inside this class the plain name would find the member function
    // instead. The first failure marks both the request and the connection, so later sends return
    // false without another write.
    if (!KyFastCGI::sendData_UTF8(fastCGIState().inputHandle, requestId, type, text)) {
        connectionLost = true;
        FastCGIConnection::lostConnection();
        return false;
    }
    return true;
}

bool FastCGIRequest::sendError(const char16_t* text)
{
    // Null counts as empty text. A line feed is added only where the text lacks one, so null sends
    // a lone line feed.
    std::u16string line(text ? text : u"");
    if (line.empty() || line.back() != u'\n')
        line.push_back(u'\n');
    return sendData_UTF8(FCGI_STDERR, line.c_str());
}

bool FastCGIRequest::sendStdout(const void* data, uint64_t length)
{
    if (connectionLost || !FastCGIConnection::canSend())
        return false;
    const int fd = fastCGIState().inputHandle;
    bool ok = true;
    // The header goes out once, ahead of the first output, even if that call brings no data. A
    // header set in cgiHeader replaces the default.
    if (!headerSent) {
        headerSent = true;
        const std::string header = cgiHeader.empty() ? std::string(FastCGIConnection::CgiHeader) : cgiHeader;
        ok = KyFastCGI::sendData(fd, requestId, FCGI_STDOUT, header.data(), header.size());
    }
    // An empty STDOUT record ends the stream in FastCGI, so a length of 0 with non-null data sends
    // nothing here. Null data is passed on even with length 0.
    if (ok && (length > 0 || !data))
        ok = KyFastCGI::sendData(fd, requestId, FCGI_STDOUT, data, length);
    if (!ok) {
        connectionLost = true;
        FastCGIConnection::lostConnection();
    }
    return ok;
}
