// The external password module and the server questions asked while it is
// active. The module is a library ("VezaRuzoZA.386", entry "PassMain")
// loaded only from the program's own folders or the client-local folder
// that holds the server's files, and only when the connection layer's
// library check passes (no file or folder its group or other users may
// write). While it is active, membership and privilege questions go to the
// server (request 180) and the group list comes from it (request 181); the
// answers are kept for kServerAnswerLifetime ticks.
#pragma once

#include "protocol/UserRecords.h"

#include "framework/core/BinaryTree.h"
#include "framework/core/VArray.h"

#include <cstdint>
#include <new>
#include <string>
#include <vector>

// --- the module's entry: one 64-bit block layout ---

// The parameter block of PassMain. The 32-bit layout's two pointers at
// 12 and 16 are 8-byte pointers at 16 and 24 here; the other fields keep
// their offsets.
struct PassMainBlock {
    int16_t selector;        // 0
    uint16_t outputLength;   // 2: length of the block the module produced
    uint16_t inputLength;    // 4: length of the data handed to the module
    int16_t reserved1;       // 6
    int16_t moduleCode;      // 8: set by the module for selector 101
    int16_t reserved2;       // 10
    void* output;            // 16: the block the module produced
    const void* input;       // 24: data handed to the module
};
using PassMainEntry = int16_t (*)(PassMainBlock* block);

constexpr int16_t kPassIdentify = 101;
constexpr int16_t kPassUnload = 102;
constexpr int16_t kPassProduce = 103;
constexpr int16_t kPassRelease = 104;
constexpr int16_t kPassAnswer = 105;

constexpr const char* kPasswordModuleFileName = "VezaRuzoZA.386";
constexpr const char* kPasswordModuleEntry = "PassMain";
constexpr uint32_t kServerAnswerLifetime = 360000;

// --- the server answer cache and the external group list ---

struct PassPrivilegeInfo {
    int16_t group = 0;    // the key
    int16_t answer = 0;   // 0: yes
    uint32_t tick = 0;

    static void SetKey(PassPrivilegeInfo* info, const void* key) { info->group = *static_cast<const int16_t*>(key); }
    static bool Less(const PassPrivilegeInfo& a, const PassPrivilegeInfo& b) { return a.group < b.group; }
};

// A node of a BinTree: the data, ordered by T::Less.
template <class T>
class BinTreeNode : public BinaryTreeNode {
public:
    void GetData(void* out) const override { *static_cast<T*>(out) = fData; }
    void SetData(const void* data) override { fData = *static_cast<const T*>(data); }
    void SetKey(const void* key) override { T::SetKey(&fData, key); }
    bool IsLessThan(const BinaryTreeNode& other) const override
    {
        return T::Less(fData, static_cast<const BinTreeNode&>(other).fData);
    }
    bool IsEqualTo(const BinaryTreeNode& other) const override
    {
        return !IsLessThan(other) && !other.IsLessThan(*this);
    }

private:
    T fData{};
};

template <class T>
class BinTree : public BinaryTree {
public:
    BinaryTreeNode* NewNode() override { return new (std::nothrow) BinTreeNode<T>(); }
};

// An array of plain elements of one type.
template <class T>
class V0Array : public VArray {
public:
    explicit V0Array(int16_t growStep) : VArray(int16_t(sizeof(T)), growStep, 0) {}
    T At(int32_t index) const
    {
        T value{};
        GetAt(index, &value);
        return value;
    }
};

// --- the module ---

// Loads the module (0, the module's own error, or kErrPasswordModule when
// the structure requires a module that is missing, refused or another).
[[nodiscard]] int16_t LoadPasswordModule(bool localMode);
void UnloadPasswordModule();
bool IsPasswordModuleActive();
// Group questions go to the server.
bool PasswordModuleUsesExternalLists();
// Calls the loaded module; kErrPasswordModule when none is loaded.
[[nodiscard]] int16_t CallPassMain(PassMainBlock* block);
// The folders searched for the module, in order (tests replace them; empty
// restores the program's folder, its extensions folder and the
// client-local folder).
void SetPasswordModuleFolders(const std::vector<std::string>& folders);
// Why the last module file was refused (empty when none was).
const std::string& PasswordModuleRefusal();

// --- the server's answers ---

bool ServerMembershipAnswer(int16_t group);
bool ServerPrivilegeAnswer(int16_t user);
// The external group list (fetched when due): its count, and entry i
// (1-based): 0, or -5 with an empty name and number 0 outside the list.
int32_t ExternalGroupListCount();
[[nodiscard]] int16_t ExternalGroupListEntry(int32_t index, GroupInfo* info);
// Forgets every cached answer and the list.
void ForgetServerAnswers();
