// TLS sessions over the non-blocking sockets of NativeSocket.h, RSA keys and
// certificate requests, on OpenSSL 3. Sessions never wait: their reads and
// writes answer like NativeSocketRead and NativeSocketWrite, and the
// handshake runs inside the first reads and writes; a peer that went away
// makes them fail, never raises SIGPIPE. A client configuration
// made with a trust store verifies the peer's certificate chain and that it
// names the peer's address; without one it does not verify. Keys, configs
// and sessions are owned by the caller and freed with their Free function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct NativeTlsConfig;
struct NativeTlsSession;
struct NativeRsaKey;

// --- configurations and sessions ---

// A server configuration with a PEM certificate (chain) file and its PEM
// private key file; null when either cannot be read or they do not match.
NativeTlsConfig* NativeTlsServerConfig(const char* certificatePath, const char* keyPath);
// A client configuration; trustPath (PEM certificates) null or empty: no
// verification. Null when the trust store cannot be read.
NativeTlsConfig* NativeTlsClientConfig(const char* trustPath);
// Each holder of a configuration keeps its own reference.
void NativeTlsRetainConfig(NativeTlsConfig* config);
void NativeTlsFreeConfig(NativeTlsConfig* config);

// A session on a connected socket (the socket stays the caller's). The
// client side checks the certificate against peerIp (host order) when its
// configuration verifies. Null on failure.
NativeTlsSession* NativeTlsAttach(NativeTlsConfig* config, int32_t socket, bool accepting,
    uint32_t peerIp);
// Reads and writes with NativeSocketRead/Write's answers: a count,
// kNativeSocketClosed (read: the peer ended the session),
// kNativeSocketWouldBlock or kNativeSocketFailed (also a failed handshake
// or certificate check).
int32_t NativeTlsRead(NativeTlsSession* session, void* buffer, int32_t capacity);
int32_t NativeTlsWrite(NativeTlsSession* session, const void* data, int32_t length);
// Whether the session holds bytes already taken from the socket (decrypted
// or not): a wait on the socket would not see them.
bool NativeTlsHasBuffered(NativeTlsSession* session);
// Sends the session's end notice when it can without waiting, then frees it.
void NativeTlsFree(NativeTlsSession* session);
// The reason of the last failure of this thread's TLS or key calls (for logs).
std::string NativeTlsLastError();

// --- RSA keys ---

// Called now and then while a key is generated (context as given).
typedef void (*NativeKeyProgress)(void* context);

// A new key of bits bits (at least 1024), or null.
NativeRsaKey* NativeRsaGenerate(int32_t bits, NativeKeyProgress progress, void* context);
// A key from PEM text (private: PKCS#8 or traditional; public: SubjectPublicKeyInfo); null
// when the bytes hold no such key.
NativeRsaKey* NativeRsaFromPrivatePem(const uint8_t* data, size_t size);
NativeRsaKey* NativeRsaFromPublicPem(const uint8_t* data, size_t size);
void NativeRsaFree(NativeRsaKey* key);
// The modulus size in bytes.
int32_t NativeRsaSize(const NativeRsaKey* key);
// The PEM forms; false on failure.
bool NativeRsaExportPrivate(const NativeRsaKey* key, std::vector<uint8_t>* pem);
bool NativeRsaExportPublic(const NativeRsaKey* key, std::vector<uint8_t>* pem);
// Private-key encryption (PKCS #1 v1.5 block type 1, in pieces of size - 11
// bytes) and its inverse with the public key.
bool NativeRsaPrivateEncrypt(const NativeRsaKey* key, const uint8_t* data, size_t size,
    std::vector<uint8_t>* out);
bool NativeRsaPublicDecrypt(const NativeRsaKey* key, const uint8_t* data, size_t size,
    std::vector<uint8_t>* out);
// Public-key encryption (OAEP, in pieces of size - 42 bytes) and its inverse
// with the private key.
bool NativeRsaPublicEncrypt(const NativeRsaKey* key, const uint8_t* data, size_t size,
    std::vector<uint8_t>* out);
bool NativeRsaPrivateDecrypt(const NativeRsaKey* key, const uint8_t* data, size_t size,
    std::vector<uint8_t>* out);

// Subject entry codes of a certificate request.
constexpr int32_t kNativeSubjectCountry = 1;
constexpr int32_t kNativeSubjectState = 2;
constexpr int32_t kNativeSubjectLocality = 3;
constexpr int32_t kNativeSubjectOrganization = 4;
constexpr int32_t kNativeSubjectUnit = 5;
constexpr int32_t kNativeSubjectCommonName = 6;
constexpr int32_t kNativeSubjectEmail = 7;

struct NativeSubjectEntry {
    int32_t code;
    std::string text;
};
// A certificate request for the key's public half with the subject
// entries, signed with the key (SHA-256), as PEM; false for an unknown
// code, an empty subject or a failure.
bool NativeCertificateRequest(const NativeRsaKey* key, const std::vector<NativeSubjectEntry>& subject,
    std::vector<uint8_t>* pem);
// A self-signed certificate for the key (common name, valid for ten years,
// naming 127.0.0.1 too), as PEM.
bool NativeSelfSignedCertificate(const NativeRsaKey* key, const char* commonName,
    std::vector<uint8_t>* pem);

// Writes bytes to a new file that only its owner may read or write (mode
// 0600 from its creation on); false when the file exists or cannot be
// written completely (a partial file is removed).
bool NativeWriteSecretFile(const char* path, const std::vector<uint8_t>& bytes);
