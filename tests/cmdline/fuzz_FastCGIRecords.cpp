// Fuzzes the FastCGI record parser and the name-value decoder with bytes as a peer might send
// them, arriving in pieces of varying size. The first input byte picks the piece sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

#include "KyFastCGI.h"

using namespace KyFastCGI;

namespace {

// abort() ends the process, which the fuzzer records as a crash, and unlike assert it stays active
// when NDEBUG is defined.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// getNameValue moves the cursor itself, so the loop ends at the first pair it refuses or at the
// end of the bytes; in either case the cursor may not have passed the end.
void decodePairs(const char* begin, const char* end)
{
    const char* cursor = begin;
    VarStore name, value;
    while (getNameValue(cursor, end, name, value))
        check(cursor <= end);
    check(cursor <= end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The step runs from 1 byte (first byte 0) to 1 + 255 * 37 = 9436, so records arrive split as
    // well as several at a time.
    const size_t step = 1 + data[0] * 37;
    ++data;
    --size;

    KyMemoryStream buffer;
    PointerArrayManagerT<Record> records(true);
    std::map<uint32_t, std::unique_ptr<RequestBase>> requests;
    size_t at = 0;
    while (at < size) {
        const size_t n = size - at < step ? size - at : step;
        buffer.Seek(buffer.Size());
        buffer.Write(data + at, n);
        at += n;
        unsigned int status = 0;
        const bool ok = getRecordsFromStream(records, buffer, &status);
        if (!ok) {
            // A wrong version is the one reason accepted for a refusal.
            check(status & StatusBadVersion);
            break;
        }
        // What waits is at most one record: header, 65535 content bytes and 255 padding bytes.
        check(buffer.Size() <= HeaderLength + MaxContentLength + 255);
        // Each round adds at least one byte, so the incomplete flag and leftover bytes must go
        // together here.
        check(((status & StatusIncomplete) != 0) == (buffer.Size() != 0));
        for (size_t i = 0; i < records.size(); ++i) {
            Record* r = records.at(i);
            check(r->contentLength <= MaxContentLength);
            check((r->contentLength == 0) == (r->content == nullptr));
            const char* content = reinterpret_cast<const char*>(r->content);
            decodePairs(content, content + r->contentLength);
            // A repeated begin for a known id is skipped, which keeps the parameters collected so
            // far.
            if (r->type == FCGI_BEGIN_REQUEST && !requests.count(r->requestId))
                requests[r->requestId] = std::make_unique<RequestBase>(static_cast<int32_t>(r->requestId), true);
            else if (r->type == FCGI_PARAMS && requests.count(r->requestId)) {
                RequestBase& request = *requests[r->requestId];
                request.saveParams(*r);
                if (request.paramsComplete && request.params)
                    decodePairs(request.params->Memory(), request.params->Memory() + request.params->Size());
            }
        }
        records.clear();
    }
    return 0;
}
