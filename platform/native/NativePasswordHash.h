// Salted password hashes and the random bytes they need, on OpenSSL:
// PBKDF2 with HMAC-SHA-256, so that a stored hash does not give back the
// password and the same password hashes differently under each salt. The
// comparison of two hashes takes the same time wherever they differ.
#pragma once

#include <cstdint>

constexpr int32_t kNativePasswordSaltSize = 16;
constexpr int32_t kNativePasswordHashSize = 32;
// The work factor of new hashes (a stored hash keeps the count it was made with).
constexpr uint32_t kNativePasswordIterations = 60000;

// Derives hashSize bytes from the password under the salt with the given
// number of iterations (at least 1). False when the library fails or an
// argument is out of range (negative sizes, a null buffer with a size).
[[nodiscard]] bool NativeHashPassword(const void* password, int32_t passwordSize, const uint8_t* salt,
    int32_t saltSize, uint32_t iterations, uint8_t* hash, int32_t hashSize);
// Fills the buffer with bytes from the system's secure generator.
[[nodiscard]] bool NativeRandomBytes(void* buffer, int32_t size);
// Compares two buffers of the same size in a time that does not depend on
// where they differ.
bool NativeSameSecret(const void* a, const void* b, int32_t size);
