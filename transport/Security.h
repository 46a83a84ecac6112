// The SSL binding: the one `Security` object that hands out the TLS
// configurations of the TCP component (framed connections, the web
// listeners, outgoing connections), the process-wide SSL switches and the
// key and certificate paths, and the four encryption commands (key pair,
// encrypt, decrypt, certificate request). The binding stands on OpenSSL
// through platform/native/NativeTls.h, so it always loads.
//
// Safety: no private key is built into the program. The key of framed
// connections is a file (keyPath), generated on first use with its
// self-signed certificate and written readable by its owner only. A
// client verifies the server's certificate when a trust store is set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NativeTlsConfig;

// Arguments and effects of a language command, as the command dispatcher
// gives them (arguments numbered from 1).
class SecurityCommandArgs {
public:
    virtual ~SecurityCommandArgs() = default;
    virtual int32_t CountArguments() const = 0;
    // False when the argument is absent or not a BLOB.
    virtual bool Blob(int32_t index, std::vector<uint8_t>* bytes) const = 0;
    virtual void SetBlob(int32_t index, const std::vector<uint8_t>& bytes) = 0;
    // 0 when absent.
    virtual int32_t Long(int32_t index) const = 0;
    virtual bool LongArray(int32_t index, std::vector<int32_t>* values) const = 0;
    virtual bool TextArray(int32_t index, std::vector<std::string>* values) const = 0;
    // The runtime error with message (list, item) and code.
    virtual void RuntimeError(int16_t list, int16_t item, int16_t code) = 0;
    // The process's OK status, copied into the language's OK variable.
    virtual void SetOK(bool ok) = 0;
    // Lets other processes run during a long key operation.
    virtual void CheckTimeSlice() {}
};

// Command numbers of the dispatcher.
constexpr int16_t kCmdGenerateKeyPair = 687;
constexpr int16_t kCmdEncryptBlob = 688;
constexpr int16_t kCmdDecryptBlob = 689;
constexpr int16_t kCmdGenerateCertificateRequest = 690;
// The runtime error every failing command reports.
constexpr int16_t kSecurityErrorList = 91;
constexpr int16_t kSecurityErrorItem = 113;
constexpr int16_t kSecurityErrorCode = 1;
// Key length of a generated pair when none is given, and the shortest one
// accepted (shorter keys are refused: they can be broken).
constexpr int32_t kDefaultKeyBits = 2048;
constexpr int32_t kMinimumKeyBits = 1024;
// A request's subject texts are cut to this many characters.
constexpr int32_t kSubjectTextLimit = 79;

class Security {
public:
    Security();
    ~Security();
    Security(const Security&) = delete;
    Security& operator=(const Security&) = delete;

    // --- TLS configurations (owned here; a holder retains its own) ---

    // Framed connections accepted by a listener: the files at keyPath and
    // certificatePath; when neither exists, a new key and self-signed
    // certificate are generated there first. Null when they cannot be used.
    NativeTlsConfig* ConnectionServerConfig();
    // The secure web listener: the files when both exist, else null.
    NativeTlsConfig* WebServerConfig();
    // Outgoing connections and streams: verifying with the trust store when
    // one is set.
    NativeTlsConfig* ClientConfig();

    // --- switches ---

    bool SslForConnections() const;
    bool SslForNextConnection() const;
    bool SslForWeb() const;

    // --- commands ---

    // Runs command 687 to 690; false for another number.
    bool RunCommand(int16_t command, SecurityCommandArgs& args);
    void GenerateKeyPair(SecurityCommandArgs& args);
    void EncryptBlob(SecurityCommandArgs& args);
    void DecryptBlob(SecurityCommandArgs& args);
    void GenerateCertificateRequest(SecurityCommandArgs& args);

private:
    void DropConfigs();

    NativeTlsConfig* fConnectionConfig = nullptr;
    NativeTlsConfig* fWebConfig = nullptr;
    NativeTlsConfig* fClientConfig = nullptr;
    std::string fConfigPaths;   // the paths the configurations were made from
};

// --- the process-wide binding ---

// Creates the Security object once; true when it exists.
bool LoadSecurityLibrary();
// Deletes it.
void UnloadSecurityLibrary();
bool SecurityLibraryLoaded();
// The object, null when not loaded.
Security* GetSecurity();

// The paths of "cert.pem" and "key.pem" in the folder of the structure file
// (folder with or without its trailing slash), and the connections switch
// from the structure's setting.
void PrepareSecurityForDatabase(const char* structureFolder, bool sslForConnections);
// The same switch read from the open structure's 'eRSL' -2 setting.
void PrepareSecurityForDatabase(const char* structureFolder);
void SetSecurityPaths(const char* certificatePath, const char* keyPath);
const std::string& CertificatePath();
const std::string& KeyPath();
void ClearSecurityPaths();
// PEM certificates a client trusts; empty: no verification.
void SetTrustStorePath(const char* path);
const std::string& TrustStorePath();

void SetSslForConnections(bool on);
void SetSslForNextConnection(bool on);
void SetSslForWeb(bool on);
bool GetSslForConnections();
bool GetSslForNextConnection();
bool GetSslForWeb();

// The layout of an encrypted BLOB: a 3-byte header {1, 2, 0}; a header whose
// second byte is 1 is 4 bytes long.
int32_t EncryptedHeaderSize(const std::vector<uint8_t>& blob);
// The room an RSA encryption of dataSize bytes with a key of keyBytes bytes
// takes: keyBytes + 11 when dataSize < keyBytes - 11, else
// (dataSize / (keyBytes - 11) + 1) * (keyBytes + 11).
int32_t RsaOutputSize(int32_t keyBytes, int32_t dataSize);
