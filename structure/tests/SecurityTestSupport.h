// What the password tests share: a process table of their own behind the
// security hooks, tables built from a short list, and a manager with the
// built-in provider made in local mode.
#pragma once

#include "structure/PasswordModule.h"
#include "structure/SecurityHooks.h"
#include "structure/tests/SecurityFakes.h"
#include "structure/UserTables.h"
#include "structure/VSecurityManager.h"
#include "structure/VSecurityToken.h"

#include <cstring>
#include <string>
#include <vector>

namespace kqtest {

// A fresh entry is a running process of kind 2 without a token; tests change the fields directly
// before calling the code under test.
struct TestProcess {
    int16_t kind = 2;
    bool ended = false;
    // The slot owns one reference to its token, which ReleaseTokens gives back.
    VSecurityToken* token = nullptr;
};

// Processes 1..n; current is 0 (none) or one of them.
struct TestProcessTable {
    // Process numbers start at 1 and the vector at 0, so process p sits at index p - 1. The hooks
    // do no range check. Growing the vector can move its entries, which would leave a token slot
    // address handed out earlier pointing at freed memory.
    std::vector<TestProcess> processes = std::vector<TestProcess>(1);
    int16_t current = 1;
    uint32_t ticks = 1000;
    bool shift = false;
    std::vector<uint8_t> header;   // 'PRKQ' 0; empty: no structure open
    std::vector<uint8_t> defaultUser;   // 'dusr' -1

    // The lambdas capture nothing and reach the table through the context pointer, so the table
    // must stay at its address while installed. Later changes to its fields show at the next hook
    // call, with no second Install.
    void Install()
    {
        SecurityProcessRoutines hooks;
        hooks.countProcesses = [](void* c) { return int16_t(static_cast<TestProcessTable*>(c)->processes.size()); };
        hooks.currentProcess = [](void* c) { return static_cast<TestProcessTable*>(c)->current; };
        hooks.processEnded = [](int16_t p, void* c) {
            return static_cast<TestProcessTable*>(c)->processes[size_t(p - 1)].ended;
        };
        hooks.processKind = [](int16_t p, void* c) {
            return static_cast<TestProcessTable*>(c)->processes[size_t(p - 1)].kind;
        };
        // Hands out the address of the token field itself, so a token stored through it lands in
        // the table and ReleaseTokens finds it.
        hooks.tokenSlot = [](int16_t p, void* c) {
            return &static_cast<TestProcessTable*>(c)->processes[size_t(p - 1)].token;
        };
        hooks.context = this;
        InstallSecurityProcesses(hooks);
        SecuritySettingsRoutines settings;
        settings.ticks = [](void* c) { return static_cast<TestProcessTable*>(c)->ticks; };
        settings.shiftKeyDown = [](void* c) { return static_cast<TestProcessTable*>(c)->shift; };
        // An empty vector stands for a resource that is absent: the answer is then false and data
        // stays untouched.
        settings.structureResource = [](uint32_t type, int16_t id, std::vector<uint8_t>* data, void* c) {
            auto* table = static_cast<TestProcessTable*>(c);
            if (type == FourCC("PRKQ") && id == 0 && !table->header.empty()) {
                *data = table->header;
                return true;
            }
            if (type == FourCC("dusr") && id == -1 && !table->defaultUser.empty()) {
                *data = table->defaultUser;
                return true;
            }
            return false;
        };
        settings.context = this;
        InstallSecuritySettings(settings);
    }

    void ReleaseTokens()
    {
        for (TestProcess& process : processes)
            if (process.token != nullptr) {
                process.token->Release();
                process.token = nullptr;
            }
    }

    // The resets come last, so the hooks still work while tokens are released and none keeps a
    // pointer to the destroyed table.
    ~TestProcessTable()
    {
        ReleaseTokens();
        ResetSecurityProcessDelegate();
        ResetSecuritySettingsDelegate();
    }
};

// Writes a length byte and then the characters, with no terminator: "abc" becomes 3, 'a', 'b',
// 'c'. The text may have at most 255 bytes, and out needs one byte more than the text.
inline void ToPascal(const std::string& text, unsigned char* out)
{
    out[0] = uint8_t(text.size());
    std::memcpy(out + 1, text.data(), text.size());
}

inline UserRecord UserNamed(const std::string& name)
{
    UserRecord record = UserRecord::NewRecord();
    unsigned char pascal[256];
    ToPascal(name, pascal);
    (void)record.SetName(pascal);   // the test names are short enough
    return record;
}

inline GroupDefinition GroupOf(const std::string& name, std::vector<int16_t> members)
{
    GroupDefinition group;
    ToPascal(name, group.name);
    group.members = std::move(members);
    return group;
}

} // namespace kqtest
