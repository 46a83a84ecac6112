// The language's SOAP client, one per process: the arguments a method
// declares, the SOAP headers, credentials, time-out and SOAP version of
// the next call; the call itself (an RPC envelope with typed arguments, or
// a document envelope of literal XML, in SOAP 1.1 or 1.2, posted with the
// HTTP client and read with the SOAP message reader); and the results kept
// by name, or the reply's Body as XML, until the next call. Faults, HTTP,
// network and conversion errors are reported with codes 9910 to 9914 (OK
// 0). Texts are in the Mac character set. One thread; a call waits on the
// network, letting other processes run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CommandFrame;
struct ValueCell;
class Net_BufferPool;

constexpr int16_t kSoapErrFault = 9910;
constexpr int16_t kSoapErrReply = 9911;
constexpr int16_t kSoapErrStatus = 9912;
constexpr int16_t kSoapErrNetwork = 9913;
constexpr int16_t kSoapErrValue = 9914;

class SoapClient {
public:
    struct Entry {
        std::string name;
        uint8_t kind = 0;
        std::string typeName;
        bool hasTypeName = false;
        bool isArray = false;
        bool hasValue = false;
        std::string value;
        std::vector<std::string> items;
    };

    SoapClient() = default;
    SoapClient(const SoapClient&) = delete;
    SoapClient& operator=(const SoapClient&) = delete;

    // Command 777: argument n of the frame (a variable) under the name.
    int16_t AddArgument(const std::string& name, const CommandFrame* frame, int16_t n, const char* typeName);
    // Command 778.
    int16_t Call(const std::string& url, const std::string& action, const std::string& method,
        const std::string& nameSpace, int32_t mode);
    // Command 779: the result (the first, or the one of that name) into
    // argument n.
    void GetResult(const CommandFrame* frame, int16_t n, const std::string* name, bool release);
    // Command 780.
    std::string GetInfo(int32_t kind) const;
    // Command 786.
    void SetAuthentication(const std::string& user, const std::string& password);
    // Command 901.
    void SetTimeout(int32_t seconds) { fTimeout = seconds; }
    void AddHeader(const std::string& reference) { fHeaders.push_back(reference); }
    void SetSoapVersion(int32_t version) { fVersion = version; }
    void ClearHeaders() { fHeaders.clear(); }

    // The envelope of a call with the declared arguments, into the pool
    // (the benchmark posts the same bytes).
    void WriteEnvelope(Net_BufferPool* pool, const std::string& method, const std::string& nameSpace, int32_t mode);

    int32_t ErrorCode() const { return fErrorCode; }
    int32_t CountResults() const { return int32_t(fResults.size()); }

private:
    void Reset();
    void SetError(int16_t code, int16_t item, const std::string& extra = std::string());
    bool IsSoap12() const { return fVersion != 0; }
    void AssignScalar(const CommandFrame* frame, int16_t n, const Entry& entry);
    void AssignArray(const CommandFrame* frame, int16_t n, const Entry& entry);
    void AssignParameter(ValueCell* parameter, const std::string& text);
    bool ResultCell(uint8_t type, int16_t capacity, const std::string& text, ValueCell* cell);

    std::vector<Entry> fResults;
    int32_t fFaultKind = 0;
    std::string fFaultString;
    bool fHasFault = false;
    std::vector<Entry> fArguments;
    std::string fUser;
    std::string fPassword;
    bool fHasUser = false;
    int32_t fMode = 0;
    std::string fResultBlock;
    bool fHasResultBlock = false;
    int32_t fTimeout = 120;
    int32_t fVersion = 0;
    std::vector<std::string> fHeaders;
    int32_t fHttpStatus = 0;
    int16_t fErrorCode = 0;
    std::string fErrorText;
};
