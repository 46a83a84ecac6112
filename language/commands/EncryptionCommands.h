// The encryption commands over the program's SSL binding: a key pair made
// into two BLOBs, a BLOB encrypted with a private key (and a public one)
// and decrypted the other way round, and a certificate request signed with
// a private key. The binding (transport/Security.h) does the work; these
// handlers hand it the command's arguments. One thread.
#pragma once

#include <cstdint>

constexpr int16_t kCommandGenerateKeyPair = 688;
constexpr int16_t kCommandEncryptBlob = 689;
constexpr int16_t kCommandDecryptBlob = 690;
constexpr int16_t kCommandRequestCertificate = 691;

void RegisterEncryptionCommands();
