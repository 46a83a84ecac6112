/*
 * Runs the methods that open a database session: first the structure's start-up method, then the
 * one named in the logged-in user's record. RunStartupMethods finds the ids through
 * DatabaseMethodId and FindDatabaseMethodId and hands them to RunStartupMethod, which loads the
 * code, passes it to the session delegate between a push and a pop of the call chain, then
 * releases it. A security token must already be current when the user's part is reached, or that
 * part is skipped.
 */
#include "db/session/StartupMethods.h"

#include "db/session/DatabaseOpening.h"
#include "db/session/DatabaseSessionDelegate.h"

#include "db/RecordRequests.h"

#include "structure/CallChain.h"
#include "structure/CodeDescriptors.h"
#include "structure/MethodCode.h"
#include "structure/PasswordModule.h"
#include "structure/UserAccess.h"
#include "structure/UserTables.h"
#include "structure/VSecurityToken.h"

#include "framework/core/HandleHelpers.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>

namespace {

// Set before the code is loaded and cleared once the record buffers are released, so it also reads
// true during AfterMethod.
bool sRunning = false;

unsigned char Upper(unsigned char c)
{
    // Folds a to z alone: 'b' (98) gives 66, while an accented letter's byte has to match exactly.
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

bool SameName(const unsigned char* a, const unsigned char* b)
{
    // Byte 0 is the length; different lengths settle it before a character is read.
    if (a[0] != b[0])
        return false;
    for (int32_t i = 1; i <= a[0]; ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

// The start-up method name of a user's record; empty when none.
void UserStartupName(int16_t user, unsigned char name[32])
{
    name[0] = 0;
    const UserRecord* record = GetUserOrGroupRecord(user);
    if (record == nullptr)
        return;
    std::memcpy(name, record->bytes + kUserStartupMethodOffset, size_t(kUserStartupMethodSize));
    // A length byte of 40 from the record becomes 31, so that readers stay inside the 32 bytes.
    if (name[0] > kUserStartupMethodSize - 1)
        name[0] = kUserStartupMethodSize - 1;
}

void RunAndUpdate(int16_t methodId, const unsigned char* name)
{
    (void)RunStartupMethod(methodId, name);   // the method shows its own errors
    SessionDelegate().UpdateMainWindow();
}

} // namespace

bool StartupMethodRunning()
{
    return sRunning;
}

int16_t FindDatabaseMethodId(const unsigned char* name)
{
    if (name == nullptr || name[0] == 0)
        return 0;
    // Table order decides between equal names: the first one is answered.
    for (const DatabaseMethod& method : OpenDatabaseMethods())
        if (SameName(method.name, name))
            return method.id;
    return 0;
}

int16_t DatabaseMethodId(int16_t kind, unsigned char* name)
{
    unsigned char own[256] = {};
    if (name == nullptr)
        name = own;
    name[0] = 0;
    if (kind != kStartupMethodKind) {
        // Its name is the list of database methods' item for the kind.
        TbGetIndString(name, kDatabaseMethodNames, int16_t(kind + 1));
        return OpenDatabaseMethodOfKind(kind);
    }
    if (SessionDelegate().Compiled()) {
        const int16_t entry = SessionDelegate().CompiledStartupMethod();
        // The name stays empty here; an entry of -1 means the table has no start-up method.
        return entry == -1 ? int16_t(0) : entry;
    }
    TbGetIndString(name, kStartupNameList, kStartupNameItem);
    return FindDatabaseMethodId(name);
}

int16_t DatabaseExitMethod(unsigned char* name)
{
    TbGetIndString(name, kStartupNameList, kExitNameItem);
    return FindDatabaseMethodId(name);
}

bool RunStartupMethod(int16_t methodId, const unsigned char* name)
{
    sRunning = true;
    int16_t count = 0;
    Handle code = LoadMethodCode(methodId, &count, nullptr);
    const bool compiled = SessionDelegate().Compiled();
    // A push that failed (memory) leaves the chain as it was: nothing of
    // this call is popped then, or a caller's entry would go.
    const bool pushed = (compiled ? PushDBProcCall(1) : PushProcCall(methodId, /*byCodeId=*/true)) >= 0;
    if (code != nullptr || compiled)
        SessionDelegate().RunCode(code, count, methodId, name);
    if (pushed)
        (void)PopCallChainEntry();   // the entry pushed above; nothing else to pop
    SessionDelegate().AfterMethod();
    // Noted before DisposeHandleArray, which gets the address of code and may change it. Compiled
    // code run without a handle answers false.
    const bool ran = code != nullptr;
    if (code != nullptr)
        DisposeHandleArray(&code, &count);
    ReleaseAllRecordBuffers();
    sRunning = false;
    return ran;
}

int16_t RunStartupMethods()
{
    // The structure's start-up method.
    unsigned char structureName[256] = {};
    const int16_t structureMethod = DatabaseMethodId(kStartupMethodKind, structureName);
    if (structureMethod != 0)
        (void)RunStartupMethod(structureMethod, structureName);   // the method shows its own errors
    SessionDelegate().StartupDone();

    VSecurityToken* token = CurrentSecurityToken();
    const bool designer = token != nullptr && token->IsDesigner();
    const bool external = IsPasswordModuleActive();
    unsigned char name[32];
    if (token != nullptr && !designer && !external) {
        UserStartupName(token->UserNumber(), name);
        if (name[0] != 0) {
            const int16_t method = FindDatabaseMethodId(name);
            if (method != 0)
                RunAndUpdate(method, name);
            // Answered even when no method bears the name; this path returns before
            // ApplyPendingMenuBar.
            return kStartupUserMethodNamed;
        }
    } else if (designer && !external && CountUsers(0) > 0) {
        // The designer's name is read from record 1; the answer stays kStartupDone whether or not
        // the method ran.
        UserStartupName(1, name);
        const int16_t method = FindDatabaseMethodId(name);
        if (method != 0)
            RunAndUpdate(method, name);
    }
    SessionDelegate().ApplyPendingMenuBar();
    return kStartupDone;
}
