// MD5 of 100 MB in one call: VChecksumMD5 against OpenSSL's EVP MD5. The two
// digests are compared before timing; a difference is reported in the
// benchmark's label.
#include "framework/core/VChecksumMD5.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Both benchmarks hash one shared pseudo-random buffer, so their throughput figures compare
// directly. PeerDigest is the timed work of one and the reference for the other's result.
constexpr size_t kMessageBytes = 100 * 1000 * 1000;

const std::vector<uint8_t>& Message()
{
    // Built on the first call, which both benchmarks make ahead of their timed loop; the fixed
    // seed gives the same bytes every run.
    static const std::vector<uint8_t> message = [] {
        std::vector<uint8_t> bytes(kMessageBytes);
        std::mt19937 random(5);
        for (size_t i = 0; i < bytes.size(); i += 4) {
            uint32_t word = random();
            // The min keeps the last copy inside the buffer: a size of 10 would copy 4, 4 and 2
            // bytes.
            std::memcpy(bytes.data() + i, &word, std::min<size_t>(4, bytes.size() - i));
        }
        return bytes;
    }();
    return message;
}

bool PeerDigest(const std::vector<uint8_t>& message, uint8_t* out)
{
    unsigned int length = 0;
    return EVP_Digest(message.data(), message.size(), out, &length, EVP_md5(), nullptr) == 1
        && length == unsigned(kMD5DigestSize);
}

void BM_Md5_Ours(benchmark::State& state)
{
    const std::vector<uint8_t>& message = Message();
    VChecksumMD5 md5;
    uint8_t digest[kMD5DigestSize];
    for (auto _ : state) {
        md5.Digest(message.data(), int64_t(message.size()), digest);
        benchmark::DoNotOptimize(digest);
    }
    uint8_t peer[EVP_MAX_MD_SIZE];
    // Runs after the loop, so the peer's hashing is not timed; digest holds the last iteration's
    // result.
    if (!PeerDigest(message, peer) || !VChecksumMD5::SameDigest(digest, peer))
        state.SetLabel("digest differs from OpenSSL's");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(message.size()));
}

void BM_Md5_Peer(benchmark::State& state)
{
    const std::vector<uint8_t>& message = Message();
    uint8_t digest[EVP_MAX_MD_SIZE];
    bool ok = true;
    for (auto _ : state) {
        // PeerDigest stands first so that it still runs after a failure, while ok stays false once
        // any call fails.
        ok = PeerDigest(message, digest) && ok;
        benchmark::DoNotOptimize(digest);
    }
    if (!ok)
        state.SkipWithError("OpenSSL refused the digest");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(message.size()));
}

} // namespace

BENCHMARK(BM_Md5_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5_Peer)->Unit(benchmark::kMillisecond);
