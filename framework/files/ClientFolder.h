// The client's local folders, which the connection layer knows: it
// hands its folders in at start-up. Until then the extensions folder is the one
// beside the program ("KQ Extensions" in the program's folder) and no other
// folder is known.
#pragma once

#include <cstdint>

class VFolder;

constexpr int32_t kClientFolderPreferences = 5;   // holds the preferences resource file
constexpr int32_t kClientFolderExtensions = 6;    // ByteSwap.txt, KeyboardMapping.xml

// The name of the extensions folder beside the program.
constexpr const char* kExtensionsFolderName = "KQ Extensions";

class ClientFolders {
public:
    virtual ~ClientFolders() = default;
    // Answers a new folder (the caller owns it) or null.
    virtual VFolder* ClientFolder(int32_t number, bool create) = 0;
};
// The folders known before the connection layer is: the extensions folder
// beside the program, no other.
class NullClientFolders final : public ClientFolders {
public:
    VFolder* ClientFolder(int32_t number, bool create) override;
};
// The folders must outlive their use; Reset returns to the null ones.
void SetClientFolders(ClientFolders& folders);
void ResetClientFolders();

// One of the client's local folders, new (the caller owns it), or null.
VFolder* GetClientFolder(int32_t number, bool create);
