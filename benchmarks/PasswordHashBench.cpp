// One log-in's password check: PBKDF2-HMAC-SHA-256 at the work factor of new
// hashes, NativeHashPassword against OpenSSL's PKCS5_PBKDF2_HMAC. The two
// hashes are compared after timing; a difference is reported in the
// benchmark's label.
#include "platform/native/NativePasswordHash.h"

#include <benchmark/benchmark.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

namespace {

const char kPassword[] = "alice-pw";
// The size constant may not fall below 16, the number of bytes listed here, or the initialiser no
// longer compiles; a larger one pads the salt with zeros.
const uint8_t kSalt[kNativePasswordSaltSize] = {0x3A, 0x91, 0x07, 0xC4, 0x5E, 0x22, 0xF0, 0x18, 0x6B, 0xD3, 0x4F,
    0x80, 0x2C, 0xE7, 0x95, 0x11};

// Takes the same password, salt, iteration count and output size as the timed call in
// BM_PasswordHash_Ours, so the two results can be compared byte for byte.
bool PeerHash(uint8_t* out)
{
    return PKCS5_PBKDF2_HMAC(kPassword, int(std::strlen(kPassword)), kSalt, kNativePasswordSaltSize,
               int(kNativePasswordIterations), EVP_sha256(), kNativePasswordHashSize, out)
        == 1;
}

void BM_PasswordHash_Ours(benchmark::State& state)
{
    uint8_t hash[kNativePasswordHashSize] = {};
    bool ok = true;
    for (auto _ : state) {
        // The call stands before "&& ok" so that every iteration does the full work even after a
        // failure, and one failure keeps ok false to the end.
        ok = NativeHashPassword(kPassword, int32_t(std::strlen(kPassword)), kSalt, kNativePasswordSaltSize,
                 kNativePasswordIterations, hash, kNativePasswordHashSize)
            && ok;
        benchmark::DoNotOptimize(hash);
    }
    uint8_t peer[kNativePasswordHashSize];
    // PeerHash must run before the comparison, since it is what fills peer.
    if (!ok)
        state.SkipWithError("the hash failed");
    else if (!PeerHash(peer) || CRYPTO_memcmp(hash, peer, sizeof hash) != 0)
        state.SetLabel("hash differs from OpenSSL's");
}

void BM_PasswordHash_Peer(benchmark::State& state)
{
    uint8_t hash[kNativePasswordHashSize];
    bool ok = true;
    for (auto _ : state) {
        ok = PeerHash(hash) && ok;
        benchmark::DoNotOptimize(hash);
    }
    if (!ok)
        state.SkipWithError("OpenSSL refused the hash");
}

} // namespace

BENCHMARK(BM_PasswordHash_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasswordHash_Peer)->Unit(benchmark::kMillisecond);
