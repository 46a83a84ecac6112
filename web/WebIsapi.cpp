/*
 * Runs an extension library for one request and collects what it writes as the reply.
 * RunIsapiExtension takes the library from the cache, fills a control block over a Connection and
 * calls the extension; the extension calls back through GetServerVariable, ReadClient, WriteClient
 * and ServerSupportFunction, which find the Connection again in ConnID. Synchronous writes go
 * straight into the output, while asynchronous orders wait in a single pending slot until the
 * serving loop has CarryOut do them and calls the completion. The cache is shared by all requests;
 * a Connection belongs to one.
 */
#include "web/WebIsapi.h"

#include "web/IsapiExtension.h"
#include "platform/native/NativeLibrary.h"
#include "platform/native/NativeSocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Transmitted files pass through a stack buffer of this size: 40000 bytes go as 16384, 16384 and
// 7232.
constexpr size_t kTransmitPiece = 16384;
constexpr size_t kMappedPathLimit = 259;

// One loaded library with its entry points, which are valid only while the library stays loaded.
// terminate may be null; an entry lacking either of the other two never reaches the cache.
struct DLLCachedData {
    std::string path;
    NativeLibrary library;
    PFN_GETEXTENSIONVERSION getVersion = nullptr;
    PFN_HTTPEXTENSIONPROC httpProc = nullptr;
    PFN_TERMINATEEXTENSION terminate = nullptr;
};

// Newest first. Entries are held by pointer so that the addresses LoadIsapiExtension hands out
// stay good when an insertion shifts the vector.
std::vector<std::unique_ptr<DLLCachedData>> sCache;

enum class OrderKind { kWrite = 1, kRead = 2, kTransmit = 3 };

// An asynchronous order the extension gave; carried out by the serving loop.
struct AsyncIOOrder {
    OrderKind kind = OrderKind::kWrite;
    // The extension's own memory, not a copy: for a write or read it has to stay valid until the
    // order is carried out.
    void* buffer = nullptr;
    DWORD bytes = 0;
    // Null when an asynchronous write came before a completion was set; the order is then carried
    // out without a report.
    PFN_HSE_IO_COMPLETION completion = nullptr;
    void* context = nullptr;
    // Set for kTransmit alone, as are offset, head and tail. The descriptor is neither duplicated
    // nor closed here, so the extension keeps it open until its completion is called.
    int file = -1;
    DWORD offset = 0;
    std::string head;
    std::string tail;
};

// One request's connection: what the callbacks reach through ConnID.
struct Connection {
    EXTENSION_CONTROL_BLOCK ecb = {};
    const std::vector<std::string>* environment = nullptr;
    const std::string* body = nullptr;   // null: nothing to read
    // How much of the body the extension has already read; ReadClient keeps it from passing the
    // body's size.
    size_t readAt = 0;
    std::string output;
    // Set by a write that would pass the limit and not reset: a request that would otherwise
    // succeed ends in 502, even when later, smaller writes fit.
    bool overflow = false;
    bool done = false;
    PFN_HSE_IO_COMPLETION completion = nullptr;
    void* completionContext = nullptr;
    std::unique_ptr<AsyncIOOrder> pending;
    std::string webFolder;
    // The control block's texts: they live as long as the request.
    std::string method, query, pathInfo, pathTranslated, contentType;
};

// errno carries the reason to the extension, and Succeed resets it so that an old reason is not
// taken for a new one.
BOOL Fail(int error)
{
    errno = error;
    return 0;
}

BOOL Succeed()
{
    errno = ERROR_SUCCESS;
    return 1;
}

bool Lookup(const Connection& connection, const char* name, std::string* value)
{
    if (name == nullptr)
        return false;
    const size_t length = std::strlen(name);
    for (const std::string& entry : *connection.environment) {
        // The "=" must follow the name directly, so "REQUEST" does not match "REQUEST_METHOD=GET".
        // The size test comes first because it makes entry[length] a valid position. Case counts,
        // and the first matching entry wins.
        if (entry.size() > length && entry[length] == '=' && entry.compare(0, length, name) == 0) {
            *value = entry.substr(length + 1);
            return true;
        }
    }
    return false;
}

bool Append(Connection& connection, const void* bytes, size_t count)
{
    // A write goes in whole or not at all. Output may reach exactly kIsapiOutputLimit; one byte
    // more is refused and marks the request.
    if (connection.output.size() + count > kIsapiOutputLimit) {
        connection.overflow = true;
        return false;
    }
    connection.output.append(static_cast<const char*>(bytes), count);
    return true;
}

bool IsPost(const Connection& connection)
{
    std::string method;
    return connection.body != nullptr && Lookup(connection, "REQUEST_METHOD", &method) && method == "POST";
}

// A write or read order with the stored completion; it replaces a pending
// one not carried out yet.
void PendStoredOrder(Connection& connection, OrderKind kind, void* buffer, DWORD bytes)
{
    auto order = std::make_unique<AsyncIOOrder>();
    order->kind = kind;
    order->buffer = buffer;
    order->bytes = bytes;
    // The completion is copied at this moment: a later HSE_REQ_IO_COMPLETION affects the orders
    // given after it, not this one.
    order->completion = connection.completion;
    order->context = connection.completionContext;
    connection.pending = std::move(order);
}

BOOL GetServerVariable(HCONN handle, LPSTR name, LPVOID buffer, LPDWORD size)
{
    const Connection& connection = *static_cast<Connection*>(handle);
    std::string value;
    if (size == nullptr || !Lookup(connection, name, &value))
        return Fail(ERROR_NO_DATA);
    // The count includes the closing zero: "POST" needs 5 bytes. It is stored even when the buffer
    // is missing or too small, so the extension can ask first with a null buffer and call again
    // with enough room.
    const DWORD needed = DWORD(value.size() + 1);
    const DWORD given = *size;
    *size = needed;
    if (buffer == nullptr || given < needed)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, value.c_str(), needed);
    return Succeed();
}

BOOL ReadClient(HCONN handle, LPVOID buffer, LPDWORD size)
{
    Connection& connection = *static_cast<Connection*>(handle);
    if (!IsPost(connection) || size == nullptr)
        return Fail(ERROR_NO_DATA);
    // With a body of 10 bytes and 8 already read, a request for 5 is cut to 2. The next one finds
    // nothing left and fails with size 0, which is how the extension notices the end.
    const size_t left = connection.body->size() - connection.readAt;
    if (*size > left)
        *size = DWORD(left);
    if (*size == 0)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (buffer == nullptr)
        return Fail(ERROR_READ_FAULT);
    std::memcpy(buffer, connection.body->data() + connection.readAt, *size);
    connection.readAt += *size;
    return Succeed();
}

BOOL WriteClient(HCONN handle, LPVOID buffer, LPDWORD bytes, DWORD flags)
{
    Connection& connection = *static_cast<Connection*>(handle);
    if (bytes == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // Only noted here; the serving loop writes it later. Success therefore means that the order
    // was taken, and the real outcome reaches the completion.
    if ((flags & HSE_IO_ASYNC) != 0) {
        PendStoredOrder(connection, OrderKind::kWrite, buffer, *bytes);
        return Succeed();
    }
    // A null buffer is accepted for zero bytes only. After a failure the count reads 0, and
    // CarryOut passes that count on to the completion.
    if ((buffer == nullptr && *bytes > 0) || !Append(connection, buffer, *bytes)) {
        *bytes = 0;
        return Fail(ERROR_WRITE_FAULT);
    }
    return Succeed();
}

BOOL WriteText(Connection& connection, const std::string& text)
{
    DWORD bytes = DWORD(text.size());
    // Going through WriteClient puts the server's own header lines under the same output limit.
    // The const_cast holds because a synchronous write only reads the buffer.
    return WriteClient(&connection, const_cast<char*>(text.data()), &bytes, HSE_IO_SYNC);
}

BOOL ServerSupportFunction(HCONN handle, DWORD request, LPVOID buffer, LPDWORD size, LPDWORD dataType)
{
    Connection& connection = *static_cast<Connection*>(handle);
    errno = ERROR_SUCCESS;
    switch (request) {
    case HSE_REQ_SEND_URL_REDIRECT_RESP:
    case HSE_REQ_SEND_URL: {
        std::string url;
        if (buffer != nullptr) {
            const char* text = static_cast<const char*>(buffer);
            // With a size, the text ends at that size or at an earlier zero byte; without one it
            // must be zero-terminated.
            url = size != nullptr ? std::string(text, strnlen(text, *size)) : std::string(text);
        }
        // A line break never leaves the Location field.
        for (char& c : url)
            if (c == '\r' || c == '\n')
                c = ' ';
        return WriteText(connection, "HTTP/1.0 302 Moved Temporarily\r\nLocation: " + url + "\r\n\r\n");
    }
    case HSE_REQ_SEND_RESPONSE_HEADER: {
        const char* status = buffer != nullptr ? static_cast<const char*>(buffer) : "200 OK";
        // For this request the data type argument carries the header text, not a type. It has to
        // bring its own closing blank line, since nothing is written after it.
        const char* header = dataType != nullptr ? reinterpret_cast<const char*>(dataType) : "";
        // This request answers true whatever the write gave; the last error tells.
        (void)WriteText(connection, std::string("HTTP/1.0 ") + status + "\r\n" + header);
        return 1;
    }
    case HSE_REQ_DONE_WITH_SESSION:
        connection.done = true;
        return 1;
    case HSE_REQ_MAP_URL_TO_PATH: {
        if (buffer == nullptr || size == nullptr)
            return Fail(ERROR_INVALID_PARAMETER);
        char* text = static_cast<char*>(buffer);
        std::string url(text, strnlen(text, *size));
        // The join below supplies the one slash, so those in front of the URL go first: "//a/b"
        // under the folder "/w" becomes "/w/a/b".
        while (!url.empty() && url[0] == '/')
            url.erase(0, 1);
        std::string path = connection.webFolder + "/" + url;
        if (path.size() > kMappedPathLimit)
            path.resize(kMappedPathLimit);
        std::memcpy(text, path.c_str(), path.size() + 1);
        *size = DWORD(path.size());
        return 1;
    }
    case HSE_REQ_IO_COMPLETION:
        // Buffer and data type arrive as plain values here, a function and its context, and are
        // not read through. Later asynchronous reads and writes, and transmits that name no
        // completion, use the pair.
        connection.completion = reinterpret_cast<PFN_HSE_IO_COMPLETION>(buffer);
        connection.completionContext = dataType;
        return 1;
    case HSE_REQ_TRANSMIT_FILE: {
        const HSE_TF_INFO* info = static_cast<const HSE_TF_INFO*>(buffer);
        if (info == nullptr)
            return Fail(ERROR_INVALID_PARAMETER);
        // A completion named in the request brings its own context and the stored one keeps the
        // stored context; the two are not mixed. Without either, or without the asynchronous flag,
        // the transmit is refused.
        const PFN_HSE_IO_COMPLETION completion = info->pfnHseIO != nullptr ? info->pfnHseIO : connection.completion;
        if (completion == nullptr || (info->dwFlags & HSE_IO_ASYNC) == 0)
            return Fail(ERROR_INVALID_PARAMETER);
        auto order = std::make_unique<AsyncIOOrder>();
        order->kind = OrderKind::kTransmit;
        order->completion = completion;
        order->context = info->pfnHseIO != nullptr ? info->pContext : connection.completionContext;
        order->file = int(reinterpret_cast<intptr_t>(info->hFile));
        order->offset = info->Offset;
        order->bytes = info->BytesToWrite;
        // Zero asks for the rest of the file: 50000 bytes with offset 10000 give 40000. When the
        // size cannot be read or the offset is at or past the end, it stays 0 and only head and
        // tail are sent.
        if (order->bytes == 0) {
            struct stat st = {};
            if (fstat(order->file, &st) == 0 && st.st_size > off_t(info->Offset))
                order->bytes = DWORD(std::min<off_t>(st.st_size - off_t(info->Offset), off_t(UINT32_MAX)));
        }
        // Head and tail are copied into the order, so the extension may release its own texts as
        // soon as this call returns.
        if (info->pHead != nullptr && info->HeadLength > 0)
            order->head.assign(static_cast<const char*>(info->pHead), info->HeadLength);
        if (info->pTail != nullptr && info->TailLength > 0)
            order->tail.assign(static_cast<const char*>(info->pTail), info->TailLength);
        connection.pending = std::move(order);
        return 1;
    }
    case HSE_REQ_IS_KEEP_CONN:
        // Connections are not kept: both the flag and the answer say no.
        if (buffer != nullptr)
            *static_cast<BOOL*>(buffer) = 0;
        return 0;
    case HSE_REQ_ASYNC_READ_CLIENT: {
        // Unlike an asynchronous write, a read without a stored completion is refused, as the
        // extension would not learn how many bytes arrived.
        if (connection.completion == nullptr || size == nullptr)
            return Fail(ERROR_INVALID_PARAMETER);
        PendStoredOrder(connection, OrderKind::kRead, buffer, *size);
        return 1;
    }
    case HSE_REQ_SEND_RESPONSE_HEADER_EX: {
        const HSE_SEND_HEADER_EX_INFO* info = static_cast<const HSE_SEND_HEADER_EX_INFO*>(buffer);
        if (info == nullptr)
            return Fail(ERROR_INVALID_PARAMETER);
        // A length of 0 means the text runs to its zero byte; otherwise it ends at the length or
        // at an earlier zero byte.
        const std::string status = info->pszStatus != nullptr
            ? std::string(info->pszStatus, strnlen(info->pszStatus, info->cchStatus ? info->cchStatus : SIZE_MAX))
            : std::string("200 OK");
        const std::string header = info->pszHeader != nullptr
            ? std::string(info->pszHeader, strnlen(info->pszHeader, info->cchHeader ? info->cchHeader : SIZE_MAX))
            : std::string();
        return WriteText(connection, "HTTP/1.0 " + status + "\r\n" + header);
    }
    default:
        return 0;
    }
}

// Carries out the pending order: the completion's count and error.
void CarryOut(Connection& connection, const AsyncIOOrder& order, DWORD* count, DWORD* error)
{
    *count = 0;
    *error = ERROR_SUCCESS;
    switch (order.kind) {
    case OrderKind::kWrite: {
        DWORD bytes = order.bytes;
        // Repeats the extension's call in its synchronous form, so limit and null checks are the
        // same. WriteClient sets the count to 0 when it fails.
        if (!WriteClient(&connection, order.buffer, &bytes, HSE_IO_SYNC))
            *error = ERROR_WRITE_FAULT;
        *count = bytes;
        break;
    }
    case OrderKind::kRead: {
        DWORD bytes = order.bytes;
        // At the end of the body ReadClient fails, so the completion sees count 0 with
        // ERROR_READ_FAULT.
        if (!ReadClient(&connection, order.buffer, &bytes)) {
            *error = ERROR_READ_FAULT;
            bytes = 0;
        }
        *count = bytes;
        break;
    }
    case OrderKind::kTransmit: {
        // Head, file piece and tail go out in this order, and the first failure stops the rest.
        // What was appended before it stays in the output and is counted in sent.
        bool failed = !order.head.empty() && !Append(connection, order.head.data(), order.head.size());
        size_t sent = failed ? 0 : order.head.size();
        off_t at = off_t(order.offset);
        size_t left = order.bytes;
        char piece[kTransmitPiece];
        while (!failed && left > 0) {
            const ssize_t got = pread(order.file, piece, std::min(left, sizeof piece), at);
            // The end of the file before the ordered count is a failure as well as a read error.
            // pread takes its own offset, so the descriptor's file position is left alone.
            if (got <= 0) {
                failed = true;
                break;
            }
            if (!Append(connection, piece, size_t(got))) {
                failed = true;
                break;
            }
            at += got;
            left -= size_t(got);
            sent += size_t(got);
        }
        if (!failed && !order.tail.empty()) {
            failed = !Append(connection, order.tail.data(), order.tail.size());
            if (!failed)
                sent += order.tail.size();
        }
        *count = DWORD(sent);
        if (failed)
            *error = ERROR_WRITE_FAULT;
        break;
    }
    }
}

DLLCachedData* LoadIsapiExtension(const std::string& path)
{
    // Paths are compared as written: two spellings of one file make two entries.
    for (const auto& cached : sCache)
        if (cached->path == path)
            return cached.get();
    auto entry = std::make_unique<DLLCachedData>();
    // Failures are not remembered, so a library that could not be loaded is tried again at the
    // next request.
    if (!entry->library.Load(path.c_str()))
        return nullptr;
    entry->getVersion = reinterpret_cast<PFN_GETEXTENSIONVERSION>(entry->library.Symbol("GetExtensionVersion"));
    entry->httpProc = reinterpret_cast<PFN_HTTPEXTENSIONPROC>(entry->library.Symbol("HttpExtensionProc"));
    entry->terminate = reinterpret_cast<PFN_TERMINATEEXTENSION>(entry->library.Symbol("TerminateExtension"));
    if (entry->getVersion == nullptr || entry->httpProc == nullptr)
        return nullptr;   // the library is released with the entry
    entry->path = path;
    sCache.insert(sCache.begin(), std::move(entry));
    return sCache.front().get();
}

// The control block wants writable character pointers. They point into the Connection's strings,
// which must not be changed once these are taken.
char* Text(std::string* text)
{
    return text->data();
}

} // namespace

int32_t RunIsapiExtension(const std::string& path, const std::vector<std::string>& environment,
    const std::string& body, const std::string& webFolder, const std::function<void()>& wait, std::string* output)
{
    output->clear();
    DLLCachedData* library = LoadIsapiExtension(path);
    if (library == nullptr)
        return 404;
    auto connection = std::make_unique<Connection>();
    connection->environment = &environment;
    connection->webFolder = webFolder;
    std::string method;
    // For any other method, or an empty body, the pointer stays null and ReadClient answers that
    // there is no data.
    if (!body.empty() && Lookup(*connection, "REQUEST_METHOD", &method) && method == "POST")
        connection->body = &body;
    HSE_VERSION_INFO version = {};
    // Asked before every request, not just after loading; a refusal ends the request before the
    // extension's main entry point is called.
    if (!library->getVersion(&version))
        return 502;
    std::string length;
    (void)Lookup(*connection, "REQUEST_METHOD", &connection->method);   // missing: empty
    (void)Lookup(*connection, "QUERY_STRING", &connection->query);
    (void)Lookup(*connection, "PATH_INFO", &connection->pathInfo);
    (void)Lookup(*connection, "PATH_TRANSLATED", &connection->pathTranslated);
    (void)Lookup(*connection, "CONTENT_TYPE", &connection->contentType);
    (void)Lookup(*connection, "CONTENT_LENGTH", &length);
    EXTENSION_CONTROL_BLOCK& ecb = connection->ecb;
    ecb.cbSize = sizeof ecb;
    ecb.dwVersion = HSE_VERSION;
    // The Connection lives on the heap and stays in place until this function returns, so the
    // callbacks can cast this value back.
    ecb.ConnID = connection.get();
    ecb.lpszMethod = Text(&connection->method);
    ecb.lpszQueryString = Text(&connection->query);
    ecb.lpszPathInfo = Text(&connection->pathInfo);
    ecb.lpszPathTranslated = Text(&connection->pathTranslated);
    ecb.lpszContentType = Text(&connection->contentType);
    // Taken from the CGI variable, not from the body's size; a missing variable gives 0.
    ecb.cbTotalBytes = DWORD(std::strtoul(length.c_str(), nullptr, 10));
    // No part of the body is handed over in advance, so the extension fetches all of it with
    // ReadClient. The data pointer still refers to a real byte instead of null.
    ecb.cbAvailable = 0;
    static unsigned char sNoData[1] = {0};
    ecb.lpbData = sNoData;
    ecb.GetServerVariable = &GetServerVariable;
    ecb.WriteClient = &WriteClient;
    ecb.ReadClient = &ReadClient;
    ecb.ServerSupportFunction = &ServerSupportFunction;

    int32_t status = 0;
    const DWORD answer = library->httpProc(&ecb);
    if (answer == HSE_STATUS_PENDING) {
        const uint64_t start = NativeMonotonicMilliseconds();
        while (!connection->done) {
            // Checked once a round, so a call into the extension that takes long is not cut short;
            // the limit applies when it returns.
            if (NativeMonotonicMilliseconds() - start >= uint64_t(kIsapiTimeLimitSeconds) * 1000) {
                status = 504;
                break;
            }
            if (connection->pending != nullptr) {
                // The slot is emptied before the completion runs, because the completion usually
                // gives the next order and that one must find its place free. The local owner
                // keeps the current order alive until the call is over.
                const std::unique_ptr<AsyncIOOrder> order = std::move(connection->pending);
                DWORD count = 0;
                DWORD error = 0;
                CarryOut(*connection, *order, &count, &error);
                if (order->completion != nullptr)
                    order->completion(&ecb, order->context, count, error);
            }
            wait();
        }
    } else if (answer == HSE_STATUS_ERROR) {
        status = 502;
    }
    // Called at the end of every request whose version call succeeded, including those that timed
    // out or answered an error.
    if (library->terminate != nullptr)
        (void)library->terminate(HSE_TERM_MUST_UNLOAD);   // it stays loaded all the same
    if (status == 0 && connection->overflow)
        status = 502;
    // Output written before an error or timeout is dropped, and the caller's text stays empty as
    // cleared at the start.
    if (status == 0)
        *output = std::move(connection->output);
    return status;
}

void FreeIsapiCache()
{
    // Must not run while a request is being served: RunIsapiExtension holds a plain pointer to its
    // entry across the wait calls.
    sCache.clear();
}

size_t IsapiCacheSize()
{
    return sCache.size();
}
