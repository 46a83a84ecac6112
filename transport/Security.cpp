// The SSL binding over the platform's TLS and key layer.
#include "transport/Security.h"

#include "framework/files/ResourceHelpers.h"
#include "platform/native/NativeTls.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdio>
#include <memory>

namespace {

// Keeps the process-wide TLS settings and makes from them the configurations for servers and
// clients, besides running four commands on RSA keys and blobs. The free functions store paths and
// switches in one static state, and Security reads them whenever a configuration is asked for.
// ConnectionServerConfig and ClientConfig compare the current paths with those of their last call
// and drop the cached configurations when these differ, so paths may change at any time. A command
// clears OK first, works on local buffers, and stores results and sets OK again just when all its
// steps succeeded.
struct SecurityState {
    std::unique_ptr<Security> security;
    std::string certificatePath;
    std::string keyPath;
    std::string trustPath;
    bool sslForConnections = false;
    bool sslForNextConnection = false;
    bool sslForWeb = false;
};

// Built at the first call, so the setters also work from the start-up code of other units,
// whatever the order in which their statics are built.
SecurityState& State()
{
    static SecurityState state;
    return state;
}

constexpr const char* kCertificateFile = "cert.pem";
constexpr const char* kKeyFile = "key.pem";
constexpr const char* kGeneratedName = "KQ Server";
constexpr uint8_t kHeader[3] = { 1, 2, 0 };
constexpr int16_t kStructureSslId = -2;

// Opens the file for reading, so a file that exists but can't be read counts as missing.
bool FileExists(const std::string& path)
{
    if (path.empty())
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

// A new key and its self-signed certificate at the configured paths; the
// key file readable by its owner only.
bool GenerateConnectionFiles(const std::string& certificatePath, const std::string& keyPath)
{
    // Runs without a progress callback, unlike GenerateKeyPair, because no command arguments are
    // at hand here.
    NativeRsaKey* key = NativeRsaGenerate(kDefaultKeyBits, nullptr, nullptr);
    if (key == nullptr)
        return false;
    std::vector<uint8_t> keyPem;
    std::vector<uint8_t> certificatePem;
    // Both texts are made in memory before anything is written, so a failure up to here leaves no
    // file behind.
    bool ok = NativeRsaExportPrivate(key, &keyPem)
        && NativeSelfSignedCertificate(key, kGeneratedName, &certificatePem);
    NativeRsaFree(key);
    if (!ok || !NativeWriteSecretFile(keyPath.c_str(), keyPem))
        return false;
    // The "x" makes the open fail when a certificate is already there, so an existing one is not
    // overwritten.
    std::FILE* file = std::fopen(certificatePath.c_str(), "wbx");
    ok = file != nullptr;
    if (ok) {
        ok = std::fwrite(certificatePem.data(), 1, certificatePem.size(), file) == certificatePem.size();
        // Closing writes out what is still buffered, so its result counts too. It stands before
        // "&& ok" so that the file is closed after a short write as well.
        ok = std::fclose(file) == 0 && ok;
    }
    if (!ok)
        std::remove(keyPath.c_str());
    return ok;
}

// Reports the command's failure: the runtime error, OK stays 0.
void Fail(SecurityCommandArgs& args)
{
    args.RuntimeError(kSecurityErrorList, kSecurityErrorItem, kSecurityErrorCode);
}

// Frees the key on every way out of a command. Hand it on by pointer: a copy would free the same
// key a second time.
struct KeyHolder {
    NativeRsaKey* key = nullptr;
    ~KeyHolder() { NativeRsaFree(key); }
};

bool PrivateKeyArgument(const SecurityCommandArgs& args, int32_t index, KeyHolder* holder)
{
    std::vector<uint8_t> bytes;
    if (!args.Blob(index, &bytes))
        return false;
    holder->key = NativeRsaFromPrivatePem(bytes.data(), bytes.size());
    return holder->key != nullptr;
}

bool PublicKeyArgument(const SecurityCommandArgs& args, int32_t index, KeyHolder* holder)
{
    std::vector<uint8_t> bytes;
    if (!args.Blob(index, &bytes))
        return false;
    holder->key = NativeRsaFromPublicPem(bytes.data(), bytes.size());
    return holder->key != nullptr;
}

// The context must be the SecurityCommandArgs that GenerateKeyPair passes along with this
// function, since the cast can't check it.
void Progress(void* context)
{
    static_cast<SecurityCommandArgs*>(context)->CheckTimeSlice();
}

} // namespace

// --- Security ---

Security::Security() = default;

Security::~Security()
{
    DropConfigs();
}

// Pointers handed out before are no longer owned here after this. The fields go back to null so
// that the getters build anew and the destructor doesn't free a configuration twice.
void Security::DropConfigs()
{
    NativeTlsFreeConfig(fConnectionConfig);
    NativeTlsFreeConfig(fWebConfig);
    NativeTlsFreeConfig(fClientConfig);
    fConnectionConfig = fWebConfig = fClientConfig = nullptr;
}

NativeTlsConfig* Security::ConnectionServerConfig()
{
    const SecurityState& s = State();
    // The line feeds keep the three parts apart: without them "a" + "bc" and "ab" + "c" would look
    // like the same paths. As they are there even when all paths are empty, the first call differs
    // from the empty fConfigPaths.
    std::string paths = s.certificatePath + '\n' + s.keyPath + '\n' + s.trustPath;
    if (paths != fConfigPaths) {
        DropConfigs();
        fConfigPaths = paths;
    }
    // Without both paths there is nothing to load or generate, and the result is null. After
    // ClearSecurityPaths the comparison above has dropped the old configuration, so that one isn't
    // returned either.
    if (fConnectionConfig != nullptr || s.keyPath.empty() || s.certificatePath.empty())
        return fConnectionConfig;
    // Generates just when both files are missing. If one of them exists, it is left as it is and
    // NativeTlsServerConfig decides whether the pair can be used.
    if (!FileExists(s.keyPath) && !FileExists(s.certificatePath)
        && !GenerateConnectionFiles(s.certificatePath, s.keyPath))
        return nullptr;
    fConnectionConfig = NativeTlsServerConfig(s.certificatePath.c_str(), s.keyPath.c_str());
    return fConnectionConfig;
}

NativeTlsConfig* Security::WebServerConfig()
{
    const SecurityState& s = State();
    // Generates nothing, unlike ConnectionServerConfig. A null result isn't remembered, so files
    // put in place later are found by the next call.
    if (fWebConfig == nullptr && FileExists(s.certificatePath) && FileExists(s.keyPath))
        fWebConfig = NativeTlsServerConfig(s.certificatePath.c_str(), s.keyPath.c_str());
    return fWebConfig;
}

NativeTlsConfig* Security::ClientConfig()
{
    const SecurityState& s = State();
    // The same key as in ConnectionServerConfig, as both share fConfigPaths; a changed certificate
    // path therefore renews the client configuration too.
    std::string paths = s.certificatePath + '\n' + s.keyPath + '\n' + s.trustPath;
    if (paths != fConfigPaths) {
        DropConfigs();
        fConfigPaths = paths;
    }
    if (fClientConfig == nullptr)
        fClientConfig = NativeTlsClientConfig(s.trustPath.c_str());
    return fClientConfig;
}

// The switches live in the static state, not in this object, so they can be set before
// LoadSecurityLibrary and outlast UnloadSecurityLibrary.
bool Security::SslForConnections() const
{
    return State().sslForConnections;
}

bool Security::SslForNextConnection() const
{
    return State().sslForNextConnection;
}

bool Security::SslForWeb() const
{
    return State().sslForWeb;
}

// --- commands ---

bool Security::RunCommand(int16_t command, SecurityCommandArgs& args)
{
    switch (command) {
    case kCmdGenerateKeyPair:
        GenerateKeyPair(args);
        return true;
    case kCmdEncryptBlob:
        EncryptBlob(args);
        return true;
    case kCmdDecryptBlob:
        DecryptBlob(args);
        return true;
    case kCmdGenerateCertificateRequest:
        GenerateCertificateRequest(args);
        return true;
    default:
        return false;
    }
}

void Security::GenerateKeyPair(SecurityCommandArgs& args)
{
    args.SetOK(false);
    int32_t bits = args.CountArguments() >= 3 ? args.Long(3) : kDefaultKeyBits;
    KeyHolder holder;
    // A length below the minimum leaves the key null and so ends in the same failure as a failed
    // generation.
    if (bits >= kMinimumKeyBits)
        holder.key = NativeRsaGenerate(bits, Progress, &args);
    std::vector<uint8_t> privatePem;
    std::vector<uint8_t> publicPem;
    if (holder.key == nullptr || !NativeRsaExportPrivate(holder.key, &privatePem)
        || !NativeRsaExportPublic(holder.key, &publicPem)) {
        Fail(args);
        return;
    }
    args.SetBlob(1, privatePem);
    args.SetBlob(2, publicPem);
    args.SetOK(true);
}

void Security::EncryptBlob(SecurityCommandArgs& args)
{
    args.SetOK(false);
    std::vector<uint8_t> data;
    KeyHolder privateKey;
    if (!args.Blob(1, &data) || data.empty() || !PrivateKeyArgument(args, 2, &privateKey)) {
        Fail(args);
        return;
    }
    std::vector<uint8_t> out;
    // The private key is applied first and the optional public key over its result; DecryptBlob
    // undoes them in the opposite order.
    bool ok = NativeRsaPrivateEncrypt(privateKey.key, data.data(), data.size(), &out) && !out.empty();
    if (ok && args.CountArguments() >= 3) {
        KeyHolder publicKey;
        std::vector<uint8_t> sealed;
        ok = PublicKeyArgument(args, 3, &publicKey)
            && NativeRsaPublicEncrypt(publicKey.key, out.data(), out.size(), &sealed) && !sealed.empty();
        out = std::move(sealed);
    }
    if (!ok) {
        Fail(args);
        return;
    }
    // The header is added after both encryptions and stays readable, since DecryptBlob needs it to
    // find where the data starts.
    out.insert(out.begin(), kHeader, kHeader + sizeof kHeader);
    args.SetBlob(1, out);
    args.SetOK(true);
}

void Security::DecryptBlob(SecurityCommandArgs& args)
{
    args.SetOK(false);
    std::vector<uint8_t> blob;
    KeyHolder publicKey;
    if (!args.Blob(1, &blob) || blob.size() < 3 || !PublicKeyArgument(args, 2, &publicKey)) {
        Fail(args);
        return;
    }
    size_t skip = size_t(EncryptedHeaderSize(blob));
    // Refuses a blob that is all header: 4 bytes with a second byte of 1 give a skip of 4 and
    // leave no data.
    if (blob.size() <= skip) {
        Fail(args);
        return;
    }
    std::vector<uint8_t> data(blob.begin() + ptrdiff_t(skip), blob.end());
    bool ok = true;
    // Takes off the outer layer with the private key before the public key opens the inner one. A
    // blob encrypted with three arguments thus needs three here.
    if (args.CountArguments() >= 3) {
        KeyHolder privateKey;
        std::vector<uint8_t> opened;
        ok = PrivateKeyArgument(args, 3, &privateKey)
            && NativeRsaPrivateDecrypt(privateKey.key, data.data(), data.size(), &opened)
            && !opened.empty();
        data = std::move(opened);
    }
    std::vector<uint8_t> out;
    ok = ok && NativeRsaPublicDecrypt(publicKey.key, data.data(), data.size(), &out) && !out.empty();
    if (!ok) {
        Fail(args);
        return;
    }
    args.SetBlob(1, out);
    args.SetOK(true);
}

void Security::GenerateCertificateRequest(SecurityCommandArgs& args)
{
    args.SetOK(false);
    KeyHolder key;
    if (!PrivateKeyArgument(args, 1, &key)) {
        Fail(args);
        return;
    }
    std::vector<int32_t> codes;
    std::vector<std::string> values;
    // Each code needs a text, while surplus texts are ignored: 3 codes with 5 texts use the first
    // 3.
    if (!args.LongArray(3, &codes) || !args.TextArray(4, &values) || codes.empty()
        || values.size() < codes.size()) {
        Fail(args);
        return;
    }
    std::vector<NativeSubjectEntry> subject;
    for (size_t i = 0; i < codes.size(); ++i)
        subject.push_back({ codes[i], values[i].substr(0, kSubjectTextLimit) });
    std::vector<uint8_t> request;
    if (!NativeCertificateRequest(key.key, subject, &request)) {
        Fail(args);
        return;
    }
    args.SetBlob(2, request);
    args.SetOK(true);
}

// --- the process-wide binding ---

bool LoadSecurityLibrary()
{
    SecurityState& s = State();
    if (!s.security)
        s.security = std::make_unique<Security>();
    return true;
}

void UnloadSecurityLibrary()
{
    // Frees the configurations with the object and makes pointers from GetSecurity invalid; paths
    // and switches stay.
    State().security.reset();
}

bool SecurityLibraryLoaded()
{
    return State().security != nullptr;
}

Security* GetSecurity()
{
    return State().security.get();
}

void PrepareSecurityForDatabase(const char* structureFolder, bool sslForConnections)
{
    // A null or empty folder gives bare file names, which are looked up in the current directory.
    // "/db" and "/db/" both give "/db/cert.pem".
    std::string folder = structureFolder != nullptr ? structureFolder : "";
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    SetSecurityPaths((folder + kCertificateFile).c_str(), (folder + kKeyFile).c_str());
    State().sslForConnections = sslForConnections;
}

void PrepareSecurityForDatabase(const char* structureFolder)
{
    PrepareSecurityForDatabase(structureFolder,
        ReadResourceLong(FourCC("eRSL"), kStructureSslId, 0) != 0);
}

void SetSecurityPaths(const char* certificatePath, const char* keyPath)
{
    State().certificatePath = certificatePath != nullptr ? certificatePath : "";
    State().keyPath = keyPath != nullptr ? keyPath : "";
}

// Refers to the stored string itself, so a caller that keeps the reference sees later changes.
const std::string& CertificatePath()
{
    return State().certificatePath;
}

const std::string& KeyPath()
{
    return State().keyPath;
}

void ClearSecurityPaths()
{
    State().certificatePath.clear();
    State().keyPath.clear();
}

void SetTrustStorePath(const char* path)
{
    // The trust path is part of the compared paths, so the next ClientConfig call builds a new
    // configuration from it.
    State().trustPath = path != nullptr ? path : "";
}

const std::string& TrustStorePath()
{
    return State().trustPath;
}

void SetSslForConnections(bool on)
{
    State().sslForConnections = on;
}

void SetSslForNextConnection(bool on)
{
    State().sslForNextConnection = on;
}

void SetSslForWeb(bool on)
{
    State().sslForWeb = on;
}

bool GetSslForConnections()
{
    return State().sslForConnections;
}

bool GetSslForNextConnection()
{
    return State().sslForNextConnection;
}

bool GetSslForWeb()
{
    return State().sslForWeb;
}

int32_t EncryptedHeaderSize(const std::vector<uint8_t>& blob)
{
    // A blob of fewer than 2 bytes counts as having the 3-byte header, so callers must check the
    // length themselves.
    return blob.size() >= 2 && blob[1] == 1 ? 4 : 3;
}

int32_t RsaOutputSize(int32_t keyBytes, int32_t dataSize)
{
    if (keyBytes <= 11 || dataSize < 0)
        return 0;
    if (dataSize < keyBytes - 11)
        return keyBytes + 11;
    // For a 128-byte key and 300 bytes of data: 300 / 117 + 1 = 3 blocks of 139 bytes, 417 in all.
    return (dataSize / (keyBytes - 11) + 1) * (keyBytes + 11);
}
