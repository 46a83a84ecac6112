// The companion file: the base class's operations behind a "loaded" test,
// and out of the manager's chain whatever opens it.
#include "framework/files/CPseudoCustResFile.h"

#include "framework/core/VArrayKinds.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// Sizes just the empty arrays returned while there is no map; the base class passes 16 in the same
// place for its filled ones.
constexpr int16_t kArrayGrowStep = 8;
// The literal's closing zero makes this four bytes, but CompanionName copies three, because a
// Pascal string carries its length in front.
const unsigned char kCompanionSuffix[] = "REA";

} // namespace

CPseudoCustResFile::CPseudoCustResFile(const TbFSSpec& spec, bool readOnly, uint32_t creator)
    : CPseudoResFile(spec, readOnly), fFileType(kPseudoFileKindCompanion), fCreator(creator)
{
}

// Only the last dot counts: "Design.str" has its dot at 7, so seven bytes are kept and the result
// is "Design.REA", length 10. A null owner name is treated as an empty one and gives "REA". The
// output buffer must have room for up to 256 bytes, length byte included.
void CPseudoCustResFile::CompanionName(const unsigned char* ownerName, unsigned char* out)
{
    const int32_t suffixLength = 3;
    int32_t length = ownerName != nullptr ? ownerName[0] : 0;
    int32_t dot = -1;
    for (int32_t i = length; i >= 1; --i) {
        if (ownerName[i] == '.') {
            dot = i;
            break;
        }
    }
    // Text starts at index 1, so the dot's index is also the number of bytes to keep, dot
    // included.
    int32_t keep = dot > 0 ? dot : 0;
    // The name stays within a Pascal string: the head gives way to the suffix.
    if (keep + suffixLength > 255)
        keep = 255 - suffixLength;
    // The move tolerates overlap, so the caller may pass the same buffer as both owner name and
    // output.
    if (keep > 0)
        std::memmove(out + 1, ownerName + 1, size_t(keep));
    std::memcpy(out + 1 + keep, kCompanionSuffix, suffixLength);
    out[0] = uint8_t(keep + suffixLength);
}

// Sets the same code as the base class does when an entry is not found. The count, size and list
// queries return their empty answer without calling this.
void CPseudoCustResFile::ReportMissing()
{
    SetPseudoResError(kPseudoErrNoResource);
}

// The base class pushes a file onto the manager's chain when it opens or creates it. The
// membership test makes a repeated call, or one after a failed opening, harmless.
void CPseudoCustResFile::LeaveChain()
{
    if (gPseudoResManager != nullptr && gPseudoResManager->IsInChain(this))
        gPseudoResManager->RemoveFile(this);
}

// --- the companion's own slots ---

bool CPseudoCustResFile::IsScrambled(Handle data)
{
    int16_t typeIndex;
    int16_t entryIndex;
    // Both indexes are uninitialised until the lookup succeeds, so the early return must stay
    // ahead of their use.
    if (!IsLoaded() || !CPseudoResFile::FindEntryOfHandle(data, &typeIndex, &entryIndex))
        return false;
    const PseudoResEntry* entry = EntryAt(typeIndex, entryIndex);
    return entry != nullptr && (entry->attributes & kPseudoAttrScrambled) != 0;
}

bool CPseudoCustResFile::EnsureOpenForWriting()
{
    if (IsLoaded())
        return true;
    // When the file already exists on disk, the base Create opens it, accepting one left unclosed,
    // and returns that result with the error set to kPseudoErrExists. The write that follows then
    // sets its own error.
    bool created = Create(fCreator, fFileType);
    // A newly made file is pushed onto the chain by the base Create itself, without passing
    // through the Open override, so it has to be taken out here.
    LeaveChain();
    return created && IsLoaded();
}

bool CPseudoCustResFile::IsLoaded()
{
    // The test is the map, not a local file reference, so a file that is not local can count as
    // loaded too.
    return HasMap();
}

// --- opening ---

bool CPseudoCustResFile::Open(bool acceptUnclosed)
{
    bool opened = CPseudoResFile::Open(acceptUnclosed);
    // The base Open chains the file before its consistency check and unchains it again on failure,
    // so only success needs this.
    if (opened)
        LeaveChain();
    return opened;
}

bool CPseudoCustResFile::OpenOnServer(int32_t serverFileRef)
{
    bool opened = CPseudoResFile::OpenOnServer(serverFileRef);
    if (opened)
        LeaveChain();
    return opened;
}

uint32_t CPseudoCustResFile::FileKind()
{
    return kPseudoFileKindCompanion;
}

bool CPseudoCustResFile::CheckFile(PseudoProgressProc progress, void* userValue)
{
    // An absent companion is not damage: the check passes without calling the progress routine.
    return !IsLoaded() || CPseudoResFile::CheckFile(progress, userValue);
}

// --- writing ---

bool CPseudoCustResFile::AddResource(Handle data, uint32_t type, int16_t id,
    bool convertForServer)
{
    if (!EnsureOpenForWriting()) {
        // The block is the file's whatever the outcome: no entry holds it.
        if (data != nullptr)
            TbDisposeHandle(data);
        return false;
    }
    return CPseudoResFile::AddResource(data, type, id, convertForServer);
}

bool CPseudoCustResFile::WriteResourceWithStamp(Handle data, uint32_t type, int16_t id,
    int32_t stamp)
{
    // Unlike AddResource, the handle stays the caller's on failure. The base method then calls
    // WriteResourceData virtually, so the override below repeats this test and finds the map
    // already there.
    if (!EnsureOpenForWriting())
        return false;
    return CPseudoResFile::WriteResourceWithStamp(data, type, id, stamp);
}

bool CPseudoCustResFile::WriteResourceData(const void* data, int32_t size, uint32_t type,
    int16_t id, int32_t stamp)
{
    // A map alone is not enough: the base also requires a local file and otherwise answers
    // kPseudoErrNoFile.
    if (!EnsureOpenForWriting())
        return false;
    return CPseudoResFile::WriteResourceData(data, size, type, id, stamp);
}

bool CPseudoCustResFile::ChangedResource(Handle data, int16_t typeIndex, int16_t entryIndex)
{
    // In a file created just now the map is empty, so the base finds no entry for the handle and
    // answers kPseudoErrNoHandle.
    if (!EnsureOpenForWriting())
        return false;
    return CPseudoResFile::ChangedResource(data, typeIndex, entryIndex);
}

// --- reading ---

int16_t CPseudoCustResFile::GetResourceIDByName(uint32_t type, const unsigned char* name)
{
    if (!IsLoaded()) {
        ReportMissing();
        return 0;
    }
    return CPseudoResFile::GetResourceIDByName(type, name);
}

bool CPseudoCustResFile::GetResourceName(uint32_t type, int16_t id, unsigned char* nameOut)
{
    if (!IsLoaded()) {
        // A zero length byte gives an empty Pascal string to callers that ignore the result.
        if (nameOut != nullptr)
            nameOut[0] = 0;
        return false;
    }
    return CPseudoResFile::GetResourceName(type, id, nameOut);
}

OwnedHandle CPseudoCustResFile::GetResourceNames(uint32_t type)
{
    return IsLoaded() ? CPseudoResFile::GetResourceNames(type) : OwnedHandle();
}

std::unique_ptr<VWordArray> CPseudoCustResFile::GetResourceIDs(uint32_t type)
{
    // The answer is an empty array rather than null, so callers can loop over it without a test.
    if (!IsLoaded())
        return std::make_unique<VWordArray>(kArrayGrowStep, 0);
    return CPseudoResFile::GetResourceIDs(type);
}

std::unique_ptr<VLongArray> CPseudoCustResFile::GetResourceTypes()
{
    if (!IsLoaded())
        return std::make_unique<VLongArray>(kArrayGrowStep, 0);
    return CPseudoResFile::GetResourceTypes();
}

int32_t CPseudoCustResFile::GetResourceSize(uint32_t type, int16_t id)
{
    return IsLoaded() ? CPseudoResFile::GetResourceSize(type, id) : 0;
}

uint32_t CPseudoCustResFile::GetIndType(int16_t index)
{
    return IsLoaded() ? CPseudoResFile::GetIndType(index) : kPseudoUnknownType;
}

OwnedHandle CPseudoCustResFile::GetResourceCopy(uint32_t type, int16_t id, int32_t* stampOut)
{
    // As when the base finds no entry, stampOut is left as it was.
    if (!IsLoaded()) {
        ReportMissing();
        return OwnedHandle();
    }
    return CPseudoResFile::GetResourceCopy(type, id, stampOut);
}

Handle CPseudoCustResFile::GetResource(uint32_t type, int16_t id, bool includeScrambled)
{
    if (!IsLoaded()) {
        ReportMissing();
        return nullptr;
    }
    return CPseudoResFile::GetResource(type, id, includeScrambled);
}

bool CPseudoCustResFile::VisitResource(uint32_t type, int16_t id, bool includeScrambled,
    CPseudoResVisitor* visitor)
{
    if (!IsLoaded()) {
        ReportMissing();
        return false;
    }
    return CPseudoResFile::VisitResource(type, id, includeScrambled, visitor);
}

Handle CPseudoCustResFile::GetIndResource(uint32_t type, int16_t index)
{
    if (!IsLoaded()) {
        ReportMissing();
        return nullptr;
    }
    return CPseudoResFile::GetIndResource(type, index);
}

int16_t CPseudoCustResFile::GetAllOfType(uint32_t type, int16_t count, VHandleArray* handles,
    VWordArray* ids, VPtrArray* names)
{
    // The base appends to the arrays without clearing them; while not loaded they keep what they
    // held.
    return IsLoaded() ? CPseudoResFile::GetAllOfType(type, count, handles, ids, names) : 0;
}

int16_t CPseudoCustResFile::CountTypes()
{
    return IsLoaded() ? CPseudoResFile::CountTypes() : 0;
}

Handle CPseudoCustResFile::GetLoadedHandle(uint32_t type, int16_t id)
{
    return IsLoaded() ? CPseudoResFile::GetLoadedHandle(type, id) : nullptr;
}

bool CPseudoCustResFile::GetResInfo(Handle data, int16_t* idOut, uint32_t* typeOut)
{
    return IsLoaded() && CPseudoResFile::GetResInfo(data, idOut, typeOut);
}

OwnedHandle CPseudoCustResFile::ListResources()
{
    // A loaded file without entries gives a handle of size zero instead, so callers must allow for
    // an empty OwnedHandle.
    return IsLoaded() ? CPseudoResFile::ListResources() : OwnedHandle();
}

bool CPseudoCustResFile::FindEntry(uint32_t type, int16_t id, int16_t* typeIndexOut,
    int16_t* entryIndexOut, bool includeScrambled)
{
    // Base methods that have no override here, such as RemoveResourceID, reach the loaded test
    // through this virtual call and then report kPseudoErrNoResource themselves.
    return IsLoaded()
        && CPseudoResFile::FindEntry(type, id, typeIndexOut, entryIndexOut, includeScrambled);
}

bool CPseudoCustResFile::FindEntryOfHandle(Handle data, int16_t* typeIndexOut,
    int16_t* entryIndexOut)
{
    // RemoveResource and SetEntryState rely on this in the same way and answer kPseudoErrNoHandle.
    return IsLoaded() && CPseudoResFile::FindEntryOfHandle(data, typeIndexOut, entryIndexOut);
}

int16_t CPseudoCustResFile::GetIndResourceInfo(int16_t* idOut, uint32_t type, int16_t index,
    uint16_t* attributesOut)
{
    // The base leaves both outputs untouched when there is no such entry; here they are zeroed.
    if (!IsLoaded()) {
        if (idOut != nullptr)
            *idOut = 0;
        if (attributesOut != nullptr)
            *attributesOut = 0;
        return 0;
    }
    return CPseudoResFile::GetIndResourceInfo(idOut, type, index, attributesOut);
}

int32_t CPseudoCustResFile::GetResourceStamp(uint32_t type, int16_t id, bool includeScrambled)
{
    return IsLoaded() ? CPseudoResFile::GetResourceStamp(type, id, includeScrambled) : 0;
}

int32_t CPseudoCustResFile::GetStampOfHandle(Handle data)
{
    return IsLoaded() ? CPseudoResFile::GetStampOfHandle(data) : 0;
}

int16_t CPseudoCustResFile::CountResources(uint32_t type, bool includeScrambled)
{
    return IsLoaded() ? CPseudoResFile::CountResources(type, includeScrambled) : 0;
}

OwnedHandle CPseudoCustResFile::FindDuplicateIDs(PseudoProgressProc progress, void* userValue)
{
    return IsLoaded() ? CPseudoResFile::FindDuplicateIDs(progress, userValue) : OwnedHandle();
}

Handle CPseudoCustResFile::FetchResourceLocked(uint32_t type, int16_t id, bool* lockedByAnother,
    bool includeScrambled)
{
    // Clearing the flag lets the caller tell a missing resource from one that somebody else has
    // locked.
    if (!IsLoaded()) {
        if (lockedByAnother != nullptr)
            *lockedByAnother = false;
        ReportMissing();
        return nullptr;
    }
    return CPseudoResFile::FetchResourceLocked(type, id, lockedByAnother, includeScrambled);
}

int16_t CPseudoCustResFile::WhoLocked(uint32_t type, int16_t id)
{
    return IsLoaded() ? CPseudoResFile::WhoLocked(type, id) : 0;
}

int16_t CPseudoCustResFile::TypeIndex(uint32_t type)
{
    // Map indexes start at 1, so 0 is free to mean "no such type"; the base RemoveAllOfType ends
    // its loop on it and succeeds.
    return IsLoaded() ? CPseudoResFile::TypeIndex(type) : 0;
}
