// The scripted server of the cache's fuzz target and the session it answers.
#include "fuzz/ServerScript.h"

#include "framework/core/VArrayKinds.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "net/ClientFolders.h"
#include "net/RequestChannel.h"
#include "net/ServerFileCache.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// The index is the two-bit slot that ScriptErrorOf and ScriptControlOf share, so reordering these
// entries changes what existing inputs mean.
constexpr int16_t kScriptErrors[4] = { 0, kRequestErrLockedByOther, -5, kRequestErrBadReply };

} // namespace

int16_t ScriptErrorOf(uint8_t control)
{
    return kScriptErrors[(control >> 1) & 3];
}

uint8_t ScriptControlOf(bool hasReply, int16_t error)
{
    // An error outside the table ends up in slot 3. With a reply and error -5 the slot is 2 and
    // the control byte is 1 | 2 << 1 = 5, which ScriptErrorOf turns back into -5.
    uint8_t slot = 3;
    for (uint8_t i = 0; i < 4; ++i)
        if (kScriptErrors[i] == error)
            slot = i;
    return uint8_t((hasReply ? 1 : 0) | slot << 1);
}

// The input is not copied, so the caller's bytes must outlive this object. Byte 0 sets the byte
// order here, which is why fPos starts at 1.
ScriptedServer::ScriptedServer(const uint8_t* data, size_t size) : fData(data), fSize(size)
{
    RegisterRequestChannel();
    SetRequestTransport(this);
    ConnectionByteOrder = size > 0 && (data[0] & 1) != 0 ? kConnectionOtherOrder : kConnectionSameOrder;
}

// The transport is a pointer to this object and the byte order is global, so both are reset before
// the next input runs.
ScriptedServer::~ScriptedServer()
{
    SetRequestTransport(nullptr);
    ConnectionByteOrder = kConnectionSameOrder;
}

bool ScriptedServer::NextRecord(uint8_t* control, const uint8_t** bytes, uint32_t* length)
{
    // On an empty input fPos is 1 and fSize 0, so the unsigned subtraction wraps to a huge value;
    // the second test catches that case.
    if (fSize - fPos < 5 || fPos > fSize)
        return false;
    *control = fData[fPos];
    uint32_t n = uint32_t(fData[fPos + 1]) << 24 | uint32_t(fData[fPos + 2]) << 16
        | uint32_t(fData[fPos + 3]) << 8 | fData[fPos + 4];
    fPos += 5;
    // A length beyond the input is cut to what remains: in a 10-byte input the first header ends
    // at 6, so a stated length of 100 becomes 4.
    if (n > fSize - fPos)
        n = uint32_t(fSize - fPos);
    *bytes = fData + fPos;
    *length = n;
    fPos += n;
    return true;
}

int16_t ScriptedServer::Exchange(int16_t, const void*, int32_t, OwnedHandle* reply)
{
    ScriptedServer* self = this;
    // Cleared first, so every early return leaves the caller without a stale reply.
    reply->Reset();
    uint8_t control = 0;
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (!self->NextRecord(&control, &bytes, &length))
        return kRequestErrNotConnected;
    // Reply and error are independent: an answer can carry both. A zero length still yields a
    // handle, unlike an answer with no reply.
    if ((control & 1) != 0) {
        OwnedHandle h(TbNewHandle(int32_t(length)));
        if (!h)
            return kTbMemFullErr;
        if (length > 0)
            std::memcpy(*h.Get(), bytes, length);
        *reply = std::move(h);
    }
    return ScriptErrorOf(control);
}

int16_t ScriptedServer::Receive(void* buffer, int32_t length)
{
    ScriptedServer* self = this;
    uint8_t control = 0;
    const uint8_t* bytes = nullptr;
    uint32_t got = 0;
    // A negative length fails before a record is taken, but a record that is too short is used up
    // all the same.
    if (length < 0 || !self->NextRecord(&control, &bytes, &got) || got < uint32_t(length))
        return kRequestErrBadReply;
    // Bytes beyond length are dropped, since NextRecord has already moved past the whole record.
    std::memcpy(buffer, bytes, size_t(length));
    return ScriptErrorOf(control);
}

int32_t RunClientSession(const std::string& cachePath)
{
    // A cache left by an earlier run would make the result depend on more than this input.
    std::remove(cachePath.c_str());
    TbFSSpec spec{};
    if (TbNativePathToFSSpec(cachePath.c_str(), &spec) != kTbNoErr)
        return 0;
    int16_t ref = OpenServerStructureFile(spec);
    if (ref == 0)
        return 0;
    CPseudoResFile* file = PseudoFindResFile(ref);
    int32_t got = 0;
    int16_t types = file != nullptr ? file->CountTypes() : 0;
    for (int16_t t = 1; t <= types; ++t) {
        uint32_t type = file->GetIndType(t);
        int16_t count = file->CountResources(type, /*includeScrambled=*/true);
        {
            // The array does not own the handles, so they outlive this block; the name pointers
            // are freed by hand below.
            VHandleArray handles(0, 8, /*ownsHandles=*/false, 0);
            VWordArray ids(8, 0);
            VPtrArray names(0, 8);
            got += PseudoGetAllOfType(type, count, &handles, &ids, &names);
            for (int32_t i = 0; i < names.GetCount(); ++i)
                TbDisposePtr(static_cast<Ptr>(names.PtrAt(i)));
        }
        // The map may have changed: walk it again by index.
        count = file->CountResources(type, /*includeScrambled=*/true);
        for (int16_t i = 1; i <= count; ++i) {
            int16_t id = 0;
            uint16_t attributes = 0;
            file->GetIndResourceInfo(&id, type, i, &attributes);
            if (PseudoResError != kPseudoErrNone)
                continue;
            if (Handle h = PseudoGetResource(type, id, /*includeScrambled=*/true)) {
                // This adds to the total of the bulk fetch above, so a resource obtained both ways
                // counts twice.
                ++got;
                PseudoSetResourceFlag(h);
            }
            unsigned char name[256] = {};
            if (PseudoGetResourceName(type, id, name) && name[0] != 0)
                (void)PseudoGetResourceIDByName(type, name);   // only a crash or a leak counts
        }
        // Fetching can change the map, so the loop's bound is read again after each type.
        types = file->CountTypes();
    }
    PseudoCloseResFile(ref, /*update=*/true);
    return got;
}

int32_t RunServerFilesSession(const std::string& root)
{
    std::error_code error;
    // The error_code overloads keep a file system failure from throwing; the code itself is not
    // checked.
    std::filesystem::remove_all(root, error);
    const std::string program = root + "app/";
    std::filesystem::create_directories(program + "ClientLocal", error);
    std::filesystem::create_directories(root + "data", error);
    // The variable is overwritten and stays set after the return, unlike the folder and identity,
    // which are cleared at the end.
    setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
    SetClientProgramFolder(program.c_str());
    SetClientServerIdentity("Fuzz", "127.0.0.1:19813");
    int32_t synchronised = 0;
    // Each kind is tried even if an earlier one failed, and a zero result adds one, so the total
    // runs from 0 to 3.
    for (int16_t kind : { kServerFilesUpgrade, kServerFilesExtras, kServerFilesStructure })
        synchronised += SyncServerFiles(kind, /*showProgressDial=*/true) == 0;
    CloseStructureCache();
    SetClientServerIdentity(nullptr, nullptr);
    SetClientProgramFolder(nullptr);
    return synchronised;
}
