// The scrambled form in which a password travels in the peers' requests:
// its characters XORed with the scrambling key, the length byte in clear.
// Scrambling is not protection (applying it twice restores the password);
// it is the wire form the server expects. The server keeps only salted
// hashes, and a password over an SSL connection travels inside the
// encrypted link. The key is a setting (SetPasswordScrambleKey) whose value
// is kDefaultPasswordScrambleKey unless a deployment changes it on both
// sides.
#pragma once

#include <cstdint>

// The key's value when no setting changes it (a Pascal string of 11 bytes).
extern const unsigned char kDefaultPasswordScrambleKey[12];

// Sets the key (a Pascal string; an empty one restores the default).
void SetPasswordScrambleKey(const unsigned char* pascal);
// The key in force (a Pascal string).
const unsigned char* PasswordScrambleKey();

// XORs byte i of the buffer with key character (i mod key length) + 1;
// nothing when either length is 0.
void XorWithKey(void* buffer, int32_t length, const unsigned char* key);
// The same Pascal string with its characters scrambled (out: 256 bytes;
// in and out may be the same buffer).
void ScramblePassword(const unsigned char* in, unsigned char* out);
