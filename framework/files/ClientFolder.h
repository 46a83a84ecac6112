// The client's local folders, which the connection layer knows: it
// registers a hook at start-up. Until then the extensions folder is the one
// beside the program ("KQ Extensions" in the program's folder) and no other
// folder is known.
#pragma once

#include <cstdint>

class VFolder;

constexpr int32_t kClientFolderPreferences = 5;   // holds the preferences resource file
constexpr int32_t kClientFolderExtensions = 6;    // ByteSwap.txt, KeyboardMapping.xml

// The name of the extensions folder beside the program.
constexpr const char* kExtensionsFolderName = "KQ Extensions";

// Answers a new folder (the caller owns it) or null.
using VClientFolderHook = VFolder* (*)(int32_t number, bool create, void* context);
struct VClientFolderHooks {
    VClientFolderHook clientFolder = nullptr;
    void* context = nullptr;
};
void SetClientFolderHooks(const VClientFolderHooks& hooks);

// One of the client's local folders, new (the caller owns it), or null.
VFolder* GetClientFolder(int32_t number, bool create);
