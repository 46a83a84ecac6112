// The client requests log: for diagnosing the traffic with the server, the
// request channel writes every request into "KQClientRequestsLog_<n>.txt"
// in the "ClientLocal" folder (only when that folder is the client-local
// folder itself, not a per-server folder). "/ClientLocal/RequestClientLog"
// in "ClientLocalPrefs.xml" chooses the form: 0 no log, 1 one
// tab-separated line per completed request, above 1 an entry for every call
// and return with hexadecimal dumps of the data. A new file (the next
// number) is started once the current one passes 10 MB. Log files are
// owner-only. Payloads and replies of the requests that carry passwords are
// never dumped: their dumps say that they are hidden.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int32_t kRequestLogOff = 0;
constexpr int32_t kRequestLogShort = 1;
constexpr int32_t kRequestLogDetailed = 2;
constexpr int64_t kRequestLogFileLimit = 10485760;
// The most bytes of one block a detailed entry dumps.
constexpr int32_t kRequestLogDumpLimit = 1000;

constexpr const char* kRequestLogCallLabel = "Call sendxrequest";
constexpr const char* kRequestLogReturnLabel = "Return sendxrequest";

class VRequestClientLogger : public VObject {
public:
    // Reads the mode and opens the first file when the mode asks for one.
    VRequestClientLogger();
    ~VRequestClientLogger() override;
    VRequestClientLogger(const VRequestClientLogger&) = delete;
    VRequestClientLogger& operator=(const VRequestClientLogger&) = delete;

    // Writes one entry. A call gives the payload as data (length bytes); a
    // return gives the 6 bytes of the last reply header as data, the reply
    // body (or null) and the microseconds spent.
    void Log(const char* label, bool isReturn, int16_t code, int32_t length, int32_t micros,
        const void* data, Handle reply);

    bool IsActive() const { return fFile != nullptr; }
    int32_t Mode() const { return fMode; }
    int32_t FileNumber() const { return fFileNumber; }
    // The path of the current (or last) log file; empty when none.
    const std::string& Path() const { return fPath; }

private:
    bool FindPath();
    void OpenFile();
    void CloseFile();

    std::FILE* fFile = nullptr;
    std::string fPath;
    int32_t fFileNumber = 1;
    int32_t fMode = kRequestLogOff;
};

// Appends the log's dump of up to two blocks (the first null: nothing but
// the closing empty line) to out. Exposed for the tests.
void AppendRequestLogDump(std::string& out, const void* first, int32_t firstLength,
    const void* second, int32_t secondLength);
// Whether the payload or reply of a request code holds a password.
bool RequestCarriesSecret(int16_t code);
