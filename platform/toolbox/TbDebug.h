// The toolbox layer's debug-message operation: a Pascal string (length byte
// first) shown to the developer. By default it goes to standard error; a hook
// can take it instead (tests capture the messages this way).
#pragma once

using TbDebugHook = void (*)(const unsigned char* message, void* context);

void TbDebugString(const unsigned char* message);

// Takes the messages instead of standard error; the empty table gives them
// back to standard error.
struct TbDebugHooks {
    TbDebugHook showMessage = nullptr;
    void* context = nullptr;
};
void TbSetDebugHooks(const TbDebugHooks& hooks);
