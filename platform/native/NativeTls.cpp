// TLS sessions, RSA keys and certificate requests on OpenSSL 3.
#include "platform/native/NativeTls.h"

#include "platform/native/NativeSocket.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

// A configuration starts with one reference, its creator's, and owns the OpenSSL context that the
// sessions attached to it are made from.
struct NativeTlsConfig {
    SSL_CTX* context = nullptr;
    // Kept beside the context because NativeTlsAttach must know whether to bind the peer's
    // address; server configurations leave it false.
    bool verify = false;
    int32_t references = 1;
};

struct NativeTlsSession {
    SSL* ssl = nullptr;
};

struct NativeRsaKey {
    EVP_PKEY* key = nullptr;
};

namespace {

constexpr int32_t kMinimumKeyBits = 1024;
// PKCS #1 v1.5 padding takes three fixed bytes and at least eight of filler, so a 2048-bit key
// (256 bytes) carries 245 bytes a block.
constexpr size_t kPkcs1Overhead = 11;
// OAEP with its default SHA-1 takes two 20-byte hashes and two more bytes: 256 - 42 leaves 214
// bytes a block for a 2048-bit key.
constexpr size_t kOaepOverhead = 42;

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// Copies the text out, since the pointer OpenSSL gives belongs to the BIO and dies with it. An
// empty BIO counts as a failure and leaves out as it was.
bool BioBytes(BIO* bio, std::vector<uint8_t>* out)
{
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    if (size <= 0 || data == nullptr)
        return false;
    out->assign(reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + size);
    return true;
}

SSL_CTX* NewContext(const SSL_METHOD* method)
{
    SSL_CTX* context = SSL_CTX_new(method);
    if (context == nullptr)
        return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // With partial writes a call may report fewer bytes than it was given, once a record is out.
    // The moving buffer mode lets a retry after a would-block pass the same bytes from another
    // address.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    return context;
}

// Holds SIGPIPE back while a session reads or writes its socket (the
// library writes it with write(), and a handshake or a close notice
// writes during reads too): a peer that went away gives EPIPE, a failed
// call, instead of ending the program. A SIGPIPE that the call raised is
// taken before the mask is restored; one pending before is left.
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&fPipe);
        sigaddset(&fPipe, SIGPIPE);
        // The signal is blocked before the pending set is read, so a SIGPIPE arriving between the
        // two steps cannot be delivered. The mask is this thread's own, so the object must end on
        // the thread that made it.
        pthread_sigmask(SIG_BLOCK, &fPipe, &fPrevious);
        sigset_t pending;
        sigpending(&pending);
        fWasPending = sigismember(&pending, SIGPIPE) == 1;
    }
    ~PipeSignalHeld()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!fWasPending && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none {};
            (void)sigtimedwait(&fPipe, nullptr, &none);   // it is pending: taken at once
        }
        pthread_sigmask(SIG_SETMASK, &fPrevious, nullptr);
    }
    // A copy would restore the saved mask a second time, so the guard stays bound to its scope.
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t fPipe;
    sigset_t fPrevious;
    bool fWasPending = false;
};

// Turns the result of an SSL read or write into a byte count or a socket code. SSL_get_error also
// looks at the thread's error queue, so callers clear the queue before the operation and come here
// right after it, on the same thread.
int32_t SessionAnswer(SSL* ssl, int ok, size_t count)
{
    if (ok == 1)
        return int32_t(count);
    switch (SSL_get_error(ssl, ok)) {
    // A handshake can make a read wait for writing or a write wait for reading; both give the same
    // answer, which does not tell the direction.
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
        return kNativeSocketWouldBlock;
    // Only the peer's close notice arrives here; a connection cut without one falls to the failure
    // case.
    case SSL_ERROR_ZERO_RETURN:
        return kNativeSocketClosed;
    default:
        return kNativeSocketFailed;
    }
}

struct ProgressCall {
    NativeKeyProgress progress;
    void* context;
};

int KeygenCallback(EVP_PKEY_CTX* context)
{
    auto* call = static_cast<ProgressCall*>(EVP_PKEY_CTX_get_app_data(context));
    if (call != nullptr && call->progress != nullptr)
        call->progress(call->context);
    // Zero would make OpenSSL abandon the key generation.
    return 1;
}

// Runs an RSA operation over the data in pieces of at most piece bytes;
// each piece's answer is appended.
template <typename Init, typename Run>
bool RunPieces(const NativeRsaKey* key, const uint8_t* data, size_t size, size_t piece, int padding,
    Init init, Run run, std::vector<uint8_t>* out)
{
    // A piece of 0 is how Piece reports a missing or too small key. Empty data is accepted, even
    // with a null pointer, and gives an empty result.
    if (key == nullptr || key->key == nullptr || piece == 0 || (size > 0 && data == nullptr))
        return false;
    PkeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, key->key, nullptr));
    if (!context || init(context.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(context.get(), padding) <= 0)
        return false;
    // Gathered apart from out, which therefore keeps its old content when a later piece fails, and
    // which may even hold the input.
    std::vector<uint8_t> result;
    const size_t blockSize = size_t(EVP_PKEY_get_size(key->key));
    for (size_t at = 0; at < size; at += piece) {
        size_t n = std::min(piece, size - at);
        size_t outSize = blockSize;
        size_t old = result.size();
        // Room for a whole block is added first, then cut to what the operation wrote. With a
        // 2048-bit key and PKCS #1 padding, 300 bytes run as 245 and 55 and give 512 bytes; the
        // way back takes two blocks of 256 and shrinks them to 245 and 55.
        result.resize(old + blockSize);
        if (run(context.get(), result.data() + old, &outSize, data + at, n) <= 0)
            return false;
        result.resize(old + outSize);
    }
    *out = std::move(result);
    return true;
}

} // namespace

// --- configurations and sessions ---

NativeTlsConfig* NativeTlsServerConfig(const char* certificatePath, const char* keyPath)
{
    if (certificatePath == nullptr || keyPath == nullptr)
        return nullptr;
    SSL_CTX* context = NewContext(TLS_server_method());
    if (context == nullptr)
        return nullptr;
    // The certificate is loaded before the key so that the two can be compared; a key that does
    // not belong to it fails here rather than in a handshake.
    if (SSL_CTX_use_certificate_chain_file(context, certificatePath) != 1
        || SSL_CTX_use_PrivateKey_file(context, keyPath, SSL_FILETYPE_PEM) != 1
        || SSL_CTX_check_private_key(context) != 1) {
        SSL_CTX_free(context);
        return nullptr;
    }
    auto* config = new NativeTlsConfig;
    config->context = context;
    return config;
}

NativeTlsConfig* NativeTlsClientConfig(const char* trustPath)
{
    SSL_CTX* context = NewContext(TLS_client_method());
    if (context == nullptr)
        return nullptr;
    // An empty path means the same as null: no trust file is loaded and the server's certificate
    // is not checked. A path that cannot be loaded is a failure, not a fall back to that mode.
    bool verify = trustPath != nullptr && *trustPath != 0;
    if (verify) {
        if (SSL_CTX_load_verify_locations(context, trustPath, nullptr) != 1) {
            SSL_CTX_free(context);
            return nullptr;
        }
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    } else {
        SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    }
    auto* config = new NativeTlsConfig;
    config->context = context;
    config->verify = verify;
    return config;
}

void NativeTlsRetainConfig(NativeTlsConfig* config)
{
    // Each retain needs its own NativeTlsFreeConfig; the context goes with the last one.
    if (config != nullptr)
        ++config->references;
}

void NativeTlsFreeConfig(NativeTlsConfig* config)
{
    if (config == nullptr || --config->references > 0)
        return;
    // Sessions hold their own reference to the context.
    SSL_CTX_free(config->context);
    delete config;
}

NativeTlsSession* NativeTlsAttach(NativeTlsConfig* config, int32_t socket, bool accepting,
    uint32_t peerIp)
{
    // No handshake happens in this call: it runs inside the first reads and writes, which may
    // answer would-block until it is done. The socket stays the caller's to close, as SSL_set_fd
    // does not hand it over.
    if (config == nullptr || socket < 0)
        return nullptr;
    SSL* ssl = SSL_new(config->context);
    if (ssl == nullptr)
        return nullptr;
    if (SSL_set_fd(ssl, socket) != 1) {
        SSL_free(ssl);
        return nullptr;
    }
    if (accepting) {
        SSL_set_accept_state(ssl);
    } else {
        if (config->verify) {
            char text[32];
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", peerIp >> 24, (peerIp >> 16) & 0xFF,
                (peerIp >> 8) & 0xFF, peerIp & 0xFF);
            X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
            // The certificate must name this address, not just chain to the trust file. The
            // alternative name set by NativeSelfSignedCertificate satisfies this for 127.0.0.1.
            if (X509_VERIFY_PARAM_set1_ip_asc(param, text) != 1) {
                SSL_free(ssl);
                return nullptr;
            }
        }
        SSL_set_connect_state(ssl);
    }
    auto* session = new NativeTlsSession;
    session->ssl = ssl;
    return session;
}

int32_t NativeTlsRead(NativeTlsSession* session, void* buffer, int32_t capacity)
{
    if (session == nullptr || capacity <= 0)
        return kNativeSocketFailed;
    ERR_clear_error();
    size_t count = 0;
    // Lives until the return value is made, so SessionAnswer judges the call before the signal
    // mask is restored.
    const PipeSignalHeld held;
    int ok = SSL_read_ex(session->ssl, buffer, size_t(capacity), &count);
    return SessionAnswer(session->ssl, ok, count);
}

bool NativeTlsHasBuffered(NativeTlsSession* session)
{
    // Bytes the library has already taken off the socket no longer make the socket readable, so a
    // caller that waits on it must ask here first. Records not yet processed count too, so a read
    // after true can still answer would-block.
    return session != nullptr && (SSL_pending(session->ssl) > 0 || SSL_has_pending(session->ssl) == 1);
}

int32_t NativeTlsWrite(NativeTlsSession* session, const void* data, int32_t length)
{
    if (session == nullptr)
        return kNativeSocketFailed;
    // An empty write is answered without calling the library, so it does not start a handshake.
    if (length <= 0)
        return 0;
    ERR_clear_error();
    size_t count = 0;
    const PipeSignalHeld held;
    // The count may be less than length, and the caller then sends the rest. After a would-block
    // the same bytes must be offered again, and no fewer of them.
    int ok = SSL_write_ex(session->ssl, data, size_t(length), &count);
    return SessionAnswer(session->ssl, ok, count);
}

void NativeTlsFree(NativeTlsSession* session)
{
    if (session == nullptr)
        return;
    ERR_clear_error();
    // OpenSSL rejects a shutdown during an unfinished handshake, so such a session is freed
    // without a close notice.
    if (SSL_is_init_finished(session->ssl)) {
        const PipeSignalHeld held;
        // The close notice is a courtesy: the session is freed whatever the peer does with it.
        (void)SSL_shutdown(session->ssl);
    }
    SSL_free(session->ssl);
    // Whatever the shutdown left in the queue would otherwise show up in NativeTlsLastError.
    ERR_clear_error();
    delete session;
}

std::string NativeTlsLastError()
{
    // Peeking leaves the entry in place, so asking twice gives the same text. The queue belongs to
    // the calling thread, and the next session call or RSA operation clears it, so ask right after
    // the failure.
    unsigned long code = ERR_peek_last_error();
    if (code == 0)
        return std::string();
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// --- RSA keys ---

NativeRsaKey* NativeRsaGenerate(int32_t bits, NativeKeyProgress progress, void* context)
{
    if (bits < kMinimumKeyBits || bits > 16384)
        return nullptr;
    PkeyCtxPtr generator(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!generator || EVP_PKEY_keygen_init(generator.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_keygen_bits(generator.get(), bits) <= 0)
        return nullptr;
    // Lives on the stack, which is enough because the callback runs only within EVP_PKEY_generate
    // below.
    ProgressCall call = { progress, context };
    EVP_PKEY_CTX_set_app_data(generator.get(), &call);
    EVP_PKEY_CTX_set_cb(generator.get(), KeygenCallback);
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_generate(generator.get(), &key) <= 0)
        return nullptr;
    auto* result = new NativeRsaKey;
    result->key = key;
    return result;
}

namespace {

NativeRsaKey* KeyFromPem(const uint8_t* data, size_t size, bool isPrivate)
{
    // The limit of 1 MiB also keeps the size within the int that the BIO takes.
    if (data == nullptr || size == 0 || size > 1u << 20)
        return nullptr;
    BioPtr bio(BIO_new_mem_buf(data, int(size)));
    if (!bio)
        return nullptr;
    EVP_PKEY* key = isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                              : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    // A failed parse leaves entries in the error queue; they are dropped so that they are not
    // taken for a later session's error.
    ERR_clear_error();
    if (key == nullptr)
        return nullptr;
    // PEM can hold other key types, such as elliptic curve keys, for which the RSA padding calls
    // would fail later.
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    auto* result = new NativeRsaKey;
    result->key = key;
    return result;
}

bool ExportKey(const NativeRsaKey* key, bool isPrivate, std::vector<uint8_t>* pem)
{
    if (key == nullptr || key->key == nullptr)
        return false;
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio)
        return false;
    // No cipher is passed, so the private key comes out as unencrypted PEM.
    int ok = isPrivate ? PEM_write_bio_PrivateKey(bio.get(), key->key, nullptr, nullptr, 0, nullptr, nullptr)
                       : PEM_write_bio_PUBKEY(bio.get(), key->key);
    return ok == 1 && BioBytes(bio.get(), pem);
}

// The most input bytes one block can carry under a padding, or 0 when there is no key or the
// padding leaves no room.
size_t Piece(const NativeRsaKey* key, size_t overhead)
{
    if (key == nullptr || key->key == nullptr)
        return 0;
    size_t size = size_t(EVP_PKEY_get_size(key->key));
    return size > overhead ? size - overhead : 0;
}

// One block is the modulus in whole bytes, 256 for a 2048-bit key, and 0 without a key.
size_t Block(const NativeRsaKey* key)
{
    return key != nullptr && key->key != nullptr ? size_t(EVP_PKEY_get_size(key->key)) : 0;
}

} // namespace

NativeRsaKey* NativeRsaFromPrivatePem(const uint8_t* data, size_t size)
{
    return KeyFromPem(data, size, true);
}

NativeRsaKey* NativeRsaFromPublicPem(const uint8_t* data, size_t size)
{
    return KeyFromPem(data, size, false);
}

void NativeRsaFree(NativeRsaKey* key)
{
    if (key == nullptr)
        return;
    EVP_PKEY_free(key->key);
    delete key;
}

int32_t NativeRsaSize(const NativeRsaKey* key)
{
    return int32_t(Block(key));
}

bool NativeRsaExportPrivate(const NativeRsaKey* key, std::vector<uint8_t>* pem)
{
    return ExportKey(key, true, pem);
}

bool NativeRsaExportPublic(const NativeRsaKey* key, std::vector<uint8_t>* pem)
{
    return ExportKey(key, false, pem);
}

bool NativeRsaPrivateEncrypt(const NativeRsaKey* key, const uint8_t* data, size_t size,
    std::vector<uint8_t>* out)
{
    // No digest is set on the context, so the bytes themselves are padded and signed, not a hash
    // of them; that is what lets NativeRsaPublicDecrypt recover them.
    bool ok = RunPieces(key, data, size, Piece(key, kPkcs1Overhead), RSA_PKCS1_PADDING,
        EVP_PKEY_sign_init, EVP_PKEY_sign, out);
    ERR_clear_error();
    return ok;
}

bool NativeRsaPublicDecrypt(const NativeRsaKey* key, const uint8_t* data, size_t size,
    std::vector<uint8_t>* out)
{
    size_t block = Block(key);
    // Each answer of NativeRsaPrivateEncrypt is one full block, so any other length cannot be its
    // output. Empty input passes and gives empty output.
    if (block == 0 || size % block != 0)
        return false;
    bool ok = RunPieces(key, data, size, block, RSA_PKCS1_PADDING, EVP_PKEY_verify_recover_init,
        EVP_PKEY_verify_recover, out);
    ERR_clear_error();
    return ok;
}

bool NativeRsaPublicEncrypt(const NativeRsaKey* key, const uint8_t* data, size_t size,
    std::vector<uint8_t>* out)
{
    // OAEP padding is random, so the same data gives different bytes on each call;
    // NativeRsaPrivateDecrypt undoes it block by block.
    bool ok = RunPieces(key, data, size, Piece(key, kOaepOverhead), RSA_PKCS1_OAEP_PADDING,
        EVP_PKEY_encrypt_init, EVP_PKEY_encrypt, out);
    ERR_clear_error();
    return ok;
}

bool NativeRsaPrivateDecrypt(const NativeRsaKey* key, const uint8_t* data, size_t size,
    std::vector<uint8_t>* out)
{
    size_t block = Block(key);
    if (block == 0 || size % block != 0)
        return false;
    bool ok = RunPieces(key, data, size, block, RSA_PKCS1_OAEP_PADDING, EVP_PKEY_decrypt_init,
        EVP_PKEY_decrypt, out);
    ERR_clear_error();
    return ok;
}

// --- certificates ---

namespace {

int SubjectNid(int32_t code)
{
    switch (code) {
    case kNativeSubjectCountry:
        return NID_countryName;
    case kNativeSubjectState:
        return NID_stateOrProvinceName;
    case kNativeSubjectLocality:
        return NID_localityName;
    case kNativeSubjectOrganization:
        return NID_organizationName;
    case kNativeSubjectUnit:
        return NID_organizationalUnitName;
    case kNativeSubjectCommonName:
        return NID_commonName;
    case kNativeSubjectEmail:
        return NID_pkcs9_emailAddress;
    default:
        // An unknown code makes NativeCertificateRequest fail instead of leaving the entry out.
        return NID_undef;
    }
}

} // namespace

bool NativeCertificateRequest(const NativeRsaKey* key, const std::vector<NativeSubjectEntry>& subject,
    std::vector<uint8_t>* pem)
{
    if (key == nullptr || key->key == nullptr || subject.empty())
        return false;
    X509_REQ* request = X509_REQ_new();
    if (request == nullptr)
        return false;
    // Version 1 of the request format is encoded as 0. From here on ok carries the first failure
    // through the remaining steps, so the request is freed at one place.
    bool ok = X509_REQ_set_version(request, 0) == 1;
    X509_NAME* name = X509_REQ_get_subject_name(request);
    for (const NativeSubjectEntry& entry : subject) {
        int nid = SubjectNid(entry.code);
        // Entries are appended in the order given, each as its own part of the name. The text is
        // taken up to its first zero byte, and OpenSSL's length limits apply: a country must have
        // two letters.
        ok = ok && nid != NID_undef
            && X509_NAME_add_entry_by_NID(name, nid, MBSTRING_UTF8,
                   reinterpret_cast<const unsigned char*>(entry.text.c_str()), -1, -1, 0) == 1;
    }
    // The signature covers the subject and the public key, so both are set before it.
    ok = ok && X509_REQ_set_pubkey(request, key->key) == 1
        && X509_REQ_sign(request, key->key, EVP_sha256()) > 0;
    BioPtr bio(BIO_new(BIO_s_mem()));
    ok = ok && bio && PEM_write_bio_X509_REQ(bio.get(), request) == 1 && BioBytes(bio.get(), pem);
    X509_REQ_free(request);
    ERR_clear_error();
    return ok;
}

bool NativeSelfSignedCertificate(const NativeRsaKey* key, const char* commonName,
    std::vector<uint8_t>* pem)
{
    if (key == nullptr || key->key == nullptr || commonName == nullptr)
        return false;
    X509* certificate = X509_new();
    if (certificate == nullptr)
        return false;
    uint8_t serial[16];
    bool ok = RAND_bytes(serial, sizeof serial) == 1;
    // Clearing the top bit (0xFF becomes 0x7F) keeps the encoded serial within 16 bytes; with it
    // set, a zero byte would be put in front to keep the number positive.
    serial[0] &= 0x7F;
    BIGNUM* number = ok ? BN_bin2bn(serial, sizeof serial, nullptr) : nullptr;
    ok = number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate)) != nullptr;
    BN_free(number);
    // The value 2 stands for X.509 version 3, which extensions need. The validity starts an hour
    // back, for peers whose clock is behind, and ends 3650 days from now.
    ok = ok && X509_set_version(certificate, 2) == 1
        && X509_gmtime_adj(X509_getm_notBefore(certificate), -3600) != nullptr
        && X509_gmtime_adj(X509_getm_notAfter(certificate), 10L * 365 * 24 * 3600) != nullptr
        && X509_set_pubkey(certificate, key->key) == 1;
    X509_NAME* name = X509_get_subject_name(certificate);
    // Issuer and subject are the same name, which marks the certificate as self-signed.
    ok = ok && X509_NAME_add_entry_by_NID(name, NID_commonName, MBSTRING_UTF8,
                   reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0) == 1
        && X509_set_issuer_name(certificate, name) == 1;
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* alt = ok ? X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1")
                             : nullptr;
    // The certificate takes a copy of the extension, so alt is freed here whether or not adding it
    // worked.
    ok = alt != nullptr && X509_add_ext(certificate, alt, -1) == 1;
    X509_EXTENSION_free(alt);
    // Signing comes last because the signature covers everything set above.
    ok = ok && X509_sign(certificate, key->key, EVP_sha256()) > 0;
    BioPtr bio(BIO_new(BIO_s_mem()));
    ok = ok && bio && PEM_write_bio_X509(bio.get(), certificate) == 1 && BioBytes(bio.get(), pem);
    X509_free(certificate);
    ERR_clear_error();
    return ok;
}

// --- files ---

bool NativeWriteSecretFile(const char* path, const std::vector<uint8_t>& bytes)
{
    if (path == nullptr || *path == 0)
        return false;
    // O_EXCL refuses a path that already exists, so nothing is overwritten, and the file is
    // readable by its owner alone from the moment it exists.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes; the loop goes on from done and tries again
        // after an interrupting signal.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            done += size_t(n);
    }
    bool ok = done == bytes.size() && ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even when the writing
    // failed.
    ok = ::close(fd) == 0 && ok;
    // The file was created by this call, so removing it takes away only an incomplete copy and
    // lets a later attempt pass O_EXCL.
    if (!ok)
        ::unlink(path);
    return ok;
}
