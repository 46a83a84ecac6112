/*
 * Loads at most one external password library and keeps the server's answers about groups and
 * users for a limited time. LoadPasswordModule goes through the folders in order, identifies the
 * library it finds through its entry point and, once it is accepted, stores it in the module state
 * that CallPassMain and the status queries read. Unloading clears that state together with the
 * answers. Each answer carries the tick at which it came, and the functions that give answers ask
 * the server again once it is too old.
 */
#include "structure/PasswordModule.h"

#include "structure/SecurityHooks.h"
#include "structure/UserTables.h"

#include "net/ClientFolders.h"
#include "net/NetComponents.h"
#include "protocol/PasswordRequests.h"

#include "platform/native/NativeLibrary.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

struct ModuleState {
    std::unique_ptr<NativeLibrary> library;
    // Points into the library above and is usable only while that is loaded.
    PassMainEntry entry = nullptr;
    bool active = false;
    bool externalLists = false;
};

ModuleState sModule;
std::vector<std::string> sFolders;
std::string sRefusal;

// The server's answers.
std::unique_ptr<BinTree<PassPrivilegeInfo>> sAnswers;
struct {
    bool valid = false;
    int16_t user = 0;     // the answer holds for this user only
    int16_t answer = 0;
    uint32_t tick = 0;
} sPrivilege;
std::unique_ptr<V0Array<GroupInfo>> sList;
bool sListValid = false;
uint32_t sListTick = 0;

bool Young(uint32_t tick)
{
    // Strictly less: an answer exactly as old as the lifetime is asked for again.
    return SecurityTicks() - tick < kServerAnswerLifetime;
}

std::vector<std::string> ModuleFolders()
{
    // Folders set by SetPasswordModuleFolders replace the client's own instead of adding to them.
    if (!sFolders.empty())
        return sFolders;
    std::vector<std::string> folders;
    // The order matters, as the load settles on the first folder that holds the file.
    const int16_t kFolders[] = {kClientFolderProgram, kClientFolderExtensions, kClientFolderLocal};
    for (int16_t number : kFolders) {
        char path[4096] = {};
        GetClientFolderPath(number, path, sizeof path, /*create=*/false);
        if (path[0] != 0)
            folders.emplace_back(path);
    }
    return folders;
}

bool FileExists(const std::string& path)
{
    // With the error code, a folder that cannot be read counts as having no file instead of
    // throwing.
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// The request's status is itself the answer: 0 is yes, and anything else, a failed request
// included, is no. The number may be a group's or a user's.
int16_t AskServer(int16_t number)
{
    const auto payload = UserNumberRequest{number};
    std::vector<uint8_t> reply;
    bool hasBody = false;
    int16_t status = SendSecurityRequest(req_OKPass, payload, &reply, &hasBody);
    return status;
}

} // namespace

// --- the module ---

void SetPasswordModuleFolders(const std::vector<std::string>& folders)
{
    sFolders = folders;
}

const std::string& PasswordModuleRefusal()
{
    return sRefusal;
}

int16_t LoadPasswordModule(bool localMode)
{
    // Must come before the list is made, because unloading also resets sList.
    UnloadPasswordModule();
    sList = std::make_unique<V0Array<GroupInfo>>(10);
    sRefusal.clear();
    // 0 means that no module is demanded: any module code is accepted and a missing file is no
    // error. In local mode it stays 0.
    int16_t required = 0;
    if (!localMode) {
        std::vector<uint8_t> data;
        if (SecurityStructureResource(FourCC("PWxx"), 0, &data))
            // a short resource keeps the default
            (void)ReadS16At(data.data(), int32_t(data.size()), 0, false, &required);
    }
    int16_t result = required != 0 ? kErrPasswordModule : 0;
    for (const std::string& folder : ModuleFolders()) {
        std::string base = folder;
        if (!base.empty() && base.back() == '/')
            base.pop_back();
        std::string path = base + "/" + kPasswordModuleFileName;
        // Only a missing file leads on to the next folder; a file that is found but refused ends
        // the search.
        if (!FileExists(path))
            continue;
        // Asked before the load, since loading a native library can already run its initialisation
        // code.
        if (!NetLibraryMayLoad(path.c_str(), base.c_str())) {
            sRefusal = NetLastRefusal();
            return result;
        }
        // Held in a local until the checks have passed, so an early return leaves sModule empty.
        auto library = std::make_unique<NativeLibrary>();
        if (!library->Load(path.c_str())) {
            sRefusal = path + ": " + library->LastError();
            return result;
        }
        auto entry = reinterpret_cast<PassMainEntry>(library->Symbol(kPasswordModuleEntry));
        if (entry == nullptr) {
            sRefusal = path + ": no entry PassMain";
            return result;
        }
        PassMainBlock block{};
        block.selector = kPassIdentify;
        int16_t err = entry(&block);
        if (err != 0)
            return err;
        // With 7 required, a module of code 9 is refused; with 0 required either would do.
        if (required != 0 && block.moduleCode != required) {
            sRefusal = path + ": a module of another code";
            return kErrPasswordModule;
        }
        sModule.library = std::move(library);
        sModule.entry = entry;
        sModule.active = true;
        sModule.externalLists = true;
        return 0;
    }
    return result;
}

void UnloadPasswordModule()
{
    if (sModule.active && sModule.entry != nullptr) {
        PassMainBlock block{};
        block.selector = kPassUnload;
        (void)sModule.entry(&block);   // the module is unloaded either way
    }
    // Follows the unload call, because this drops the library that the entry point lies in.
    sModule = ModuleState();
    ForgetServerAnswers();
    sList.reset();
}

bool IsPasswordModuleActive()
{
    return sModule.active;
}

bool PasswordModuleUsesExternalLists()
{
    return sModule.active && sModule.externalLists;
}

int16_t CallPassMain(PassMainBlock* block)
{
    if (sModule.entry == nullptr)
        return kErrPasswordModule;
    return sModule.entry(block);
}

// --- the server's answers ---

void ForgetServerAnswers()
{
    sAnswers.reset();
    sPrivilege.valid = false;
    sListValid = false;
    // Emptied but kept, so the next count can refill the same array.
    if (sList)
        sList->RemoveAll();
}

bool ServerMembershipAnswer(int16_t group)
{
    if (!sAnswers)
        sAnswers = std::make_unique<BinTree<PassPrivilegeInfo>>();
    PassPrivilegeInfo info;
    // An answer of no is kept as long as a yes, so after a failed request the group stays refused
    // until the entry ages out.
    if (sAnswers->Find(&group, &info) == 0 && Young(info.tick))
        return info.answer == 0;
    int16_t status = AskServer(group);
    (void)sAnswers->Remove(&group);   // a cache: no entry is fine
    PassPrivilegeInfo fresh;
    fresh.group = group;
    fresh.answer = status;
    fresh.tick = SecurityTicks();
    (void)sAnswers->Insert(&group, &fresh);   // a cache: a lost entry is asked again
    return status == 0;
}

bool ServerPrivilegeAnswer(int16_t user)
{
    // The answer is kept for the user it was given for: another user asking
    // is asked about on his own.
    if (sPrivilege.valid && sPrivilege.user == user && Young(sPrivilege.tick))
        return sPrivilege.answer == 0;
    // There is one slot only: users 1, 2 and 1 asking in turn cause three requests.
    sPrivilege.user = user;
    sPrivilege.answer = AskServer(user);
    sPrivilege.tick = SecurityTicks();
    sPrivilege.valid = true;
    return sPrivilege.answer == 0;
}

int32_t ExternalGroupListCount()
{
    if (!sList)
        sList = std::make_unique<V0Array<GroupInfo>>(10);
    if (sListValid && Young(sListTick))
        return sList->GetCount();
    std::vector<uint8_t> reply;
    bool hasBody = false;
    std::vector<GroupInfo> entries;
    int16_t err = SendSecurityRequest(req_GetListOfGroupsAndUsers, EmptyRequest{}, &reply, &hasBody);
    if (err == 0)
        err = ReadExternalGroupList(reply.data(), int32_t(reply.size()), ServerOrderDiffers(), &entries);
    // Emptied before the error is looked at, so a failed refresh never leaves old entries to be
    // read.
    sList->RemoveAll();
    if (err != 0) {
        // Unlike the yes and no answers above, a failure is not kept: the next call asks the
        // server again at once.
        sListValid = false;
        return 0;
    }
    for (const GroupInfo& info : entries)
        if (sList->Append(&info) < 0) {
            // All or nothing: a list cut short by lack of memory would pass for the complete one.
            sList->RemoveAll();
            sListValid = false;
            return 0;
        }
    sListValid = true;
    sListTick = SecurityTicks();
    return sList->GetCount();
}

int16_t ExternalGroupListEntry(int32_t index, GroupInfo* info)
{
    // The count may fetch a new list, so the index is checked against the refreshed one. Indexes
    // start at 1: of three entries, 1 to 3 are valid, while 0 and 4 give a cleared record and
    // kErrNoReply.
    int32_t count = ExternalGroupListCount();
    if (index < 1 || index > count) {
        *info = GroupInfo();
        return kErrNoReply;
    }
    *info = sList->At(index - 1);
    return 0;
}
