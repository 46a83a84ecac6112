// Modules and resource-id maps.
#include "structure/Modules.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "framework/core/HandleHelpers.h"
#include "framework/core/StringLists.h"
#include "framework/core/VHandleStream.h"
#include "framework/core/VStr.h"
#include "framework/core/VStream.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ResourceHelpers.h"
#include "framework/graphics/PictWriter.h"
#include "platform/native/NativeSystem.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "structure/CodeDescriptors.h"
#include "structure/MethodCode.h"

#include "protocol/StructureFormat.h"

namespace {

// The first type of each object list, in the modules' order.
constexpr uint32_t kListTypes[kModuleObjectListCount] = {
    FourCC("CCKQ"), FourCC("FOKQ"), FourCC("FIKQ"), FourCC("#GMO"), FourCC("BAKQ"),
    FourCC("MENK"), FourCC("List"), FourCC("PICT"), FourCC("STKQ"), FourCC("Styl"),
};
// Index of "#GMO" in kListTypes. ModuleIterator::Step passes over this list, so the two must stay
// in step when the table changes.
constexpr int32_t kGmoList = 3;

// The object-list section of versions 768 and above is combined word by
// word with three values: one derived from the module's name and third
// text, a word of this table, and a constant. The words are taken in
// big-endian order so that the scheme does not depend on the host.
constexpr uint32_t kScrambleTable[16] = {
    0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19,
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
};
constexpr uint32_t kScrambleConstant = 0x4B514D44;
// Zero longs between the texts and the object lists in scrambled versions: 10 * 4 = 40 bytes,
// which are themselves not scrambled.
constexpr int32_t kReservedWords = 10;
// Stored size of one object entry: a two-byte id, a two-byte state and a four-byte key.
constexpr int32_t kEntryBytes = 8;
// Stored size of one map entry: a four-byte type and two two-byte ids.
constexpr int32_t kMapEntryBytes = 8;
// Project method table entries.
constexpr int32_t kMethodEntrySize = 44;
// Byte offsets within a method table entry, used by BuildVisibleMethodList.
constexpr int32_t kMethodEntryResID = 32;
constexpr int32_t kMethodEntryFlags = 34;

// Indexes into fTexts, not the order in the stream: there the comment comes before the fifth text.
// DrawCard also walks them as 0 to 5, so they have to stay contiguous.
enum TextIndex { kTextName = 0, kTextSecond, kTextThird, kTextFourth, kTextFifth, kTextComment };

// Applies an exclusive-or in place, so a second call with the same seed restores the bytes;
// reading and writing share it for that reason. Whole words are changed and a tail of one to three
// bytes stays as it is: with length 10, bytes 0 to 7 change and bytes 8 and 9 do not.
void Scramble(uint8_t* bytes, int64_t length, uint32_t seed)
{
    for (int64_t i = 0; (i + 1) * 4 <= length; ++i) {
        // With seed 0 and i = 0 the mask is 0x6A09E667 ^ 0x4B514D44 = 0x2158AB23, so the first
        // four bytes are combined with 21, 58, AB and 23. The table repeats from the seventeenth
        // word on.
        uint32_t mask = seed ^ kScrambleTable[i % 16] ^ kScrambleConstant;
        uint8_t* word = bytes + i * 4;
        word[0] ^= uint8_t(mask >> 24);
        word[1] ^= uint8_t(mask >> 16);
        word[2] ^= uint8_t(mask >> 8);
        word[3] ^= uint8_t(mask);
    }
}

// A text as the framework's string stream form writes it, into a string of
// the capacity; a longer stored text is skipped and leaves it empty.
bool ReadText(VStream& stream, std::vector<uint16_t>* out, int32_t capacity)
{
    VStr<255> text;
    int16_t err = text.ReadFromStream(stream, 0);
    out->clear();
    // These two results leave the text empty but do not spoil the read, provided the stream itself
    // reports no error; the fields that follow can still be read.
    if (err == kStringErrStoredEmpty || err == kStringErrTooLong)
        return stream.GetError() == 0;
    if (err != 0)
        return false;
    int32_t length = text.GetLength();
    if (length > capacity)
        return true;
    // String characters count from 1, vector elements from 0.
    for (int32_t i = 1; i <= length; ++i)
        out->push_back(text.GetUniChar(i));
    return true;
}

// Writes the form that ReadText reads, so the two must change together. Returns the string's error
// code, 0 on success.
int16_t WriteText(VStream& stream, const std::vector<uint16_t>& units)
{
    VStr<255> text;
    text.FromUniChars(reinterpret_cast<const UniChar*>(units.data()), 0, int32_t(units.size()));
    return text.WriteToStream(stream, 0);
}

// Reads the byte-order byte and switches the stream to the order it names.
bool ReadOrderByte(VStream& stream)
{
    uint8_t order = 0;
    if (stream.GetUByte(&order) != 0)
        return false;
    // One value causes a switch; with any other value the stream keeps its order. The call has to
    // come before the first word or long is read.
    if (order == kModuleOtherOrder)
        stream.SetByteOrder(1, kStreamOrderKeep);
    return true;
}

// Widened to 64 bits so that callers can compare it with a count times an entry size without
// overflow.
int64_t Remaining(VStream& stream)
{
    return int64_t(stream.GetSize()) - int64_t(stream.GetPos());
}

// The output needs room for 256 bytes: a length byte and up to 255 characters in Mac Roman.
void ToPString(const std::vector<uint16_t>& units, unsigned char* out)
{
    VStr<255> text;
    text.FromUniChars(reinterpret_cast<const UniChar*>(units.data()), 0, int32_t(units.size()));
    text.ToPString(out, 255, kCharSetMacRoman);
}

std::string MacText(const std::vector<uint16_t>& units)
{
    unsigned char p[256];
    ToPString(units, p);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::string ListItem(int16_t list, int16_t item)
{
    unsigned char p[256];
    GetListString(p, list, item);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Text put between the parts of a module summary; a single space when the delegate supplies none.
std::string Separator()
{
    unsigned char p[256] = {};
    if (!CurrentCodeDescDelegate().SeparatorString(p))
        return " ";
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

bool ResourceExists(uint32_t type, int16_t id)
{
    // Only the lookup's error tells whether the resource is there.
    (void)PseudoGetResourceSize(type, id);
    // The error is shared by the resource calls, so it has to be read before another of them runs.
    return PseudoResError == 0;
}

// Copies the bytes into a new handle that the caller must dispose of. Null means that memory ran
// out; an empty vector gives an empty handle, and the copy is skipped because its data pointer may
// be null.
Handle HandleOf(const std::vector<uint8_t>& bytes)
{
    Handle h = NewHandleQuiet(int32_t(bytes.size()));
    if (h != nullptr && !bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Replaces the resource of the current pseudo file with the block and
// writes the file.
int16_t ReplaceResource(uint32_t type, int16_t id, OwnedHandle block)
{
    // The old resource goes first so that type and id are not present twice. The outcome of the
    // removal is not examined, so a first save, with nothing to remove, takes the same path.
    PseudoRemoveResourceID(type, id, true);
    PseudoAddResource(std::move(block), type, id);
    // Kept in a local because updating the file below may set the shared error anew. If adding
    // failed, the file is not updated.
    const int16_t err = PseudoResError;
    if (err != 0)
        return err;
    PseudoUpdateResFile(PseudoCurResFile());
    return PseudoResError;
}

} // namespace

// Gives the index into fLists for a type, or -1 for a type that no list holds. "Stlx" shares list
// 9 with "Styl", so entries of these two types cannot be told apart once they are stored.
int32_t ModuleObjectListOf(uint32_t type)
{
    if (type == FourCC("Stlx"))
        return 9;
    for (int32_t i = 0; i < kModuleObjectListCount; ++i) {
        if (kListTypes[i] == type)
            return i;
    }
    return -1;
}

// --- Module ---

Module::Module(Handle moduleBlock, Handle mapBlock)
{
    if (moduleBlock != nullptr && *moduleBlock != nullptr)
        fBuilt = ReadModule(moduleBlock);
    // The map is optional: without one the module counts as built, but a map that is present and
    // cannot be read makes the whole module unbuilt.
    if (fBuilt && mapBlock != nullptr && *mapBlock != nullptr)
        fBuilt = ReadMap(mapBlock);
}

Module::~Module() = default;

// The result depends on the texts as they stand in fTexts at the time of the call. Reading must
// therefore have both texts before it unscrambles, and a change to either one alters the whole
// scrambled section at the next write.
uint32_t Module::ScrambleSeed() const
{
    // FNV-1a over the name's and the third text's units.
    uint32_t hash = 2166136261u;
    for (int which : {kTextName, kTextThird}) {
        for (uint16_t unit : fTexts[which]) {
            // Each unit goes in low byte first by shifting, so the hash does not depend on the
            // host's byte order.
            hash = (hash ^ (unit & 0xFF)) * 16777619u;
            hash = (hash ^ (unit >> 8)) * 16777619u;
        }
        // Marks the end of a text, so that "AB" with "C" and "A" with "BC" do not feed the same
        // bytes to the hash.
        hash = (hash ^ 0xFF) * 16777619u;
    }
    return hash;
}

// Reads the fields in exactly the order in which WriteToHandle puts them. After the first failure
// ok stops further reads, while the close and the disposal of the copy still run. Fields read
// before the failure keep their values, so callers must check IsBuilt.
bool Module::ReadModule(Handle block)
{
    // The section is unscrambled in a copy: the resource's own data stay
    // as stored.
    Handle copy = nullptr;
    CloneHandleQuiet(block, &copy);
    if (copy == nullptr)
        return false;
    VHandleStream stream(&copy);
    bool ok = stream.OpenReading() == 0 && ReadOrderByte(stream);
    int16_t version = 0;
    ok = ok && stream.GetWord(&version) == 0;
    if (ok)
        fVersion = version;
    for (int which : {kTextName, kTextSecond, kTextThird, kTextFourth}) {
        ok = ok && ReadText(stream, &fTexts[which], kModuleTextCapacity);
    }
    ok = ok && stream.GetLong(&fNumber) == 0;
    ok = ok && ReadText(stream, &fTexts[kTextComment], kModuleCommentCapacity);
    ok = ok && ReadText(stream, &fTexts[kTextFifth], kModuleTextCapacity);
    if (ok && fVersion >= kModuleVersionScrambled) {
        // Steps over the reserved words; the scrambled section starts right behind them and runs
        // to the end of the block.
        ok = stream.SetPosByOffset(kReservedWords * 4) == 0;
        if (ok) {
            int32_t start = stream.GetPos();
            int32_t size = TbGetHandleSize(copy);
            // The stream reads from this same copy, so the lists must be unscrambled before the
            // first count is read. The seed is ready because the name and the third text were read
            // above.
            Scramble(reinterpret_cast<uint8_t*>(*copy) + start, size - start, ScrambleSeed());
        }
    }
    for (int32_t list = 0; ok && list < kModuleObjectListCount; ++list) {
        int32_t count = 0;
        // The count is checked against the bytes left before any entry is read. The product is
        // taken in 64 bits: a count of 0x40000000 times 8 would wrap to 0 in 32 bits and pass the
        // test.
        ok = stream.GetLong(&count) == 0 && count >= 0 && int64_t(count) * kEntryBytes <= Remaining(stream);
        for (int32_t i = 0; ok && i < count; ++i) {
            ObjetKQ entry = {};
            ok = stream.GetWord(&entry.id) == 0 && stream.GetWord(&entry.state) == 0
                && stream.GetLong(&entry.key) == 0;
            // A keyless entry gets key 0 whatever was stored, matching what AddObject and
            // WriteToHandle do.
            if (entry.state == kObjectStateKeyless)
                entry.key = 0;
            if (ok)
                fLists[list].push_back(entry);
        }
    }
    (void)stream.CloseReading();   // what was read has been checked above
    TbDisposeHandle(copy);
    return ok;
}

// Reads straight from the given block, without a copy, because the map is not scrambled. The
// version is read to move past it and has no effect on the rest.
bool Module::ReadMap(Handle block)
{
    Handle data = block;
    VHandleStream stream(&data);
    bool ok = stream.OpenReading() == 0 && ReadOrderByte(stream);
    int16_t version = 0;
    int32_t count = 0;
    ok = ok && stream.GetWord(&version) == 0 && stream.GetLong(&count) == 0 && count >= 0
        && int64_t(count) * kMapEntryBytes <= Remaining(stream);
    for (int32_t i = 0; ok && i < count; ++i) {
        ResIDMap entry = {};
        uint32_t got = 4;
        // The type is fetched as four bytes and a shorter read counts as a failure; the two ids
        // are read as words in the stream's order.
        ok = stream.GetData(&entry.type, &got) == 0 && got == 4 && stream.GetWord(&entry.moduleId) == 0
            && stream.GetWord(&entry.structureId) == 0;
        if (ok)
            fMap.push_back(entry);
    }
    (void)stream.CloseReading();   // what was read has been checked above
    fHasMap = ok;
    return ok;
}

void Module::GetName(VString& out) const
{
    GetText(kTextName, out);
}

// An index outside 0 to 5 gives an empty text, so out is set in either case.
void Module::GetText(int32_t which, VString& out) const
{
    if (which < 0 || which > kTextComment) {
        out.FromUniChars(nullptr, 0, 0);
        return;
    }
    const std::vector<uint16_t>& units = fTexts[which];
    out.FromUniChars(reinterpret_cast<const UniChar*>(units.data()), 0, int32_t(units.size()));
}

// Cuts a text that exceeds its capacity, where ReadText would leave it empty. An index out of
// range changes nothing.
void Module::SetText(int32_t which, const VString& text)
{
    if (which < 0 || which > kTextComment)
        return;
    int32_t capacity = which == kTextComment ? kModuleCommentCapacity : kModuleTextCapacity;
    std::vector<uint16_t>& units = fTexts[which];
    units.clear();
    for (int32_t i = 1; i <= text.GetLength() && i <= capacity; ++i)
        units.push_back(text.GetUniChar(i));
}

// Creates the handle when *h is null; it then belongs to the caller, also when an error is
// returned. Once writing starts, err keeps the first error and the later steps are skipped.
int16_t Module::WriteToHandle(Handle* h, int32_t) const
{
    if (h == nullptr)
        return kTbNilHandleErr;
    if (*h == nullptr && (*h = NewHandleQuiet(0)) == nullptr)
        return kTbMemFullErr;
    Handle block = *h;
    // Drops the old contents, so that a shorter module does not keep the tail of a longer one.
    TbSetHandleSize(block, 0);
    Handle data = block;
    VHandleStream stream(&data);
    int16_t err = stream.OpenWriting();
    if (err == 0)
        err = stream.PutByte(kModuleStreamOrder);
    if (err == 0)
        err = stream.PutWord(fVersion);
    for (int which : {kTextName, kTextSecond, kTextThird, kTextFourth}) {
        if (err == 0)
            err = WriteText(stream, fTexts[which]);
    }
    if (err == 0)
        err = stream.PutLong(fNumber);
    if (err == 0)
        err = WriteText(stream, fTexts[kTextComment]);
    if (err == 0)
        err = WriteText(stream, fTexts[kTextFifth]);
    int32_t sectionStart = 0;
    if (err == 0 && fVersion >= kModuleVersionScrambled) {
        // Fills the 40 reserved bytes that ReadModule skips. The section start is noted after
        // them, so they stay zero in the block.
        for (int32_t i = 0; i < kReservedWords && err == 0; ++i)
            err = stream.PutLong(0);
        sectionStart = stream.GetPos();
    }
    for (int32_t list = 0; err == 0 && list < kModuleObjectListCount; ++list) {
        err = stream.PutLong(int32_t(fLists[list].size()));
        for (const ObjetKQ& entry : fLists[list]) {
            if (err == 0)
                err = stream.PutWord(entry.id);
            if (err == 0)
                err = stream.PutWord(entry.state);
            if (err == 0)
                err = stream.PutLong(entry.state == kObjectStateKeyless ? 0 : entry.key);
        }
    }
    // The stream is closed even after an error, and a close error is reported only if nothing
    // failed earlier.
    int16_t closeErr = stream.CloseWriting(true);
    if (err == 0)
        err = closeErr;
    if (err == 0 && fVersion >= kModuleVersionScrambled) {
        // Scrambling waits until the stream is closed and the handle has its final size. It covers
        // the bytes from the first list's count to the end, the same range that ReadModule
        // unscrambles.
        int32_t size = TbGetHandleSize(block);
        Scramble(reinterpret_cast<uint8_t*>(*block) + sectionStart, size - sectionStart, ScrambleSeed());
    }
    return err;
}

// Unlike WriteToHandle this needs an existing handle. The map carries the constant
// kModuleVersionNew, not the module's own version.
int16_t Module::WriteMapToHandle(Handle block) const
{
    if (block == nullptr)
        return kTbNilHandleErr;
    TbSetHandleSize(block, 0);
    Handle data = block;
    VHandleStream stream(&data);
    int16_t err = stream.OpenWriting();
    if (err == 0)
        err = stream.PutByte(kModuleStreamOrder);
    if (err == 0)
        err = stream.PutWord(kModuleVersionNew);
    if (err == 0)
        err = stream.PutLong(int32_t(fMap.size()));
    for (const ResIDMap& entry : fMap) {
        if (err == 0)
            err = stream.PutData(&entry.type, 4);
        if (err == 0)
            err = stream.PutWord(entry.moduleId);
        if (err == 0)
            err = stream.PutWord(entry.structureId);
    }
    int16_t closeErr = stream.CloseWriting(true);
    return err != 0 ? err : closeErr;
}

// Returns the first entry with the id. The entry pointer may be null when the caller only asks
// whether the object is there, and it is left untouched when nothing is found.
bool Module::FindObject(uint32_t type, int16_t id, ObjetKQ* entry) const
{
    int32_t list = ModuleObjectListOf(type);
    if (list < 0)
        return false;
    for (const ObjetKQ& e : fLists[list]) {
        if (e.id == id) {
            if (entry != nullptr)
                *entry = e;
            return true;
        }
    }
    return false;
}

// Does not look for an existing entry with the same id, so callers that need ids to be unique must
// ask FindObject first.
bool Module::AddObject(uint32_t type, int16_t id, int16_t state)
{
    int32_t list = ModuleObjectListOf(type);
    if (list < 0)
        return false;
    uint32_t key = 0;
    // If no random bytes can be had, the list stays unchanged. They are drawn for a keyless object
    // too, though its key is then stored as 0.
    if (!NativeRandomBytes(&key, sizeof key))
        return false;
    fLists[list].push_back({id, state, state == kObjectStateKeyless ? 0 : int32_t(key)});
    return true;
}

// Takes out the first entry with the id and keeps the order of the others. The stored resource
// itself is not touched.
bool Module::RemoveObject(uint32_t type, int16_t id)
{
    int32_t list = ModuleObjectListOf(type);
    if (list < 0)
        return false;
    std::vector<ObjetKQ>& entries = fLists[list];
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->id == id) {
            entries.erase(it);
            return true;
        }
    }
    return false;
}

void Module::AddMapEntry(const ResIDMap& entry)
{
    fMap.push_back(entry);
    fHasMap = true;
}

// An id without an entry maps to itself: with an entry from 5 to 20, 5 gives 20 and 6 gives 6. If
// several entries match, the first wins.
int16_t Module::MapResID(uint32_t type, int16_t id) const
{
    for (const ResIDMap& entry : fMap) {
        if (entry.type == type && entry.moduleId == id)
            return entry.structureId;
    }
    return id;
}

// Deletes the mapped resources of one type together with their map entries. An entry goes even
// when its resource no longer exists. Nothing here writes the resource file or the saved map; that
// is left to the caller.
void Module::RemoveMappedResources(uint32_t type)
{
    for (auto it = fMap.begin(); it != fMap.end();) {
        if (it->type != type) {
            ++it;
            continue;
        }
        if (ResourceExists(type, it->structureId))
            PseudoRemoveResourceID(type, it->structureId, true);
        // Erasing invalidates the iterator, so the loop goes on from the one returned and advances
        // by itself only for entries it keeps.
        it = fMap.erase(it);
    }
}

// Writes the module into a fresh handle before the stored resource is touched, so a failed write
// leaves the old resource in place.
int16_t Module::Save(int16_t resID) const
{
    Handle block = NewHandleQuiet(0);
    if (block == nullptr)
        return kTbMemFullErr;
    if (int16_t err = WriteToHandle(&block, 0); err != 0) {
        TbDisposeHandle(block);
        return err;
    }
    // From here the OwnedHandle owns the block, so there must be no disposal on this path.
    return ReplaceResource(kModuleType, resID, OwnedHandle(block));
}

// Works like Save, for the map. LoadModules looks for a map under the id of its module, so both
// have to be saved with the same id.
int16_t Module::SaveResIDMap(int16_t resID) const
{
    Handle block = NewHandleQuiet(0);
    if (block == nullptr)
        return kTbMemFullErr;
    if (int16_t err = WriteMapToHandle(block); err != 0) {
        TbDisposeHandle(block);
        return err;
    }
    return ReplaceResource(kModuleMapType, resID, OwnedHandle(block));
}

// --- ModuleMgr ---

namespace {

// The resource layer asks the manager for the key of a stored resource by
// id: method code first, then forms (the object lists whose resources are
// kept enciphered).
uint32_t ModuleKeyOf(void* provider, int16_t id)
{
    // The provider is the manager that LoadModules registered with the file.
    auto* manager = static_cast<ModuleMgr*>(provider);
    int32_t key = manager->GetKey(FourCC("CCKQ"), id);
    // A key of 0 stands for no key, so an id that has no key as method code is tried as a form.
    // Each question also replaces the manager's cached lookup.
    if (key == 0)
        key = manager->GetKey(FourCC("FOKQ"), id);
    return uint32_t(key);
}

} // namespace

ModuleMgr::ModuleMgr() = default;

// The file holds a plain pointer to this manager, which must be withdrawn before the manager is
// gone. The file is looked up again by its number because it may no longer be open.
ModuleMgr::~ModuleMgr()
{
    if (fKeyFile != 0) {
        if (CPseudoResFile* file = PseudoFindResFile(fKeyFile); file != nullptr)
            file->SetKeyProvider(nullptr, nullptr);
    }
}

// Indexes count from 1: with three modules, 0 and 4 give null. The manager keeps ownership of the
// module returned.
Module* ModuleMgr::ModuleAt(int32_t index) const
{
    return index >= 1 && index <= ModuleCount() ? fModules[size_t(index - 1)].get() : nullptr;
}

// Loads the modules in the order of the resource list and stops at the first one it cannot accept.
// Modules loaded before that stay in fModules, but the method list is not marked and no key
// provider is set.
int16_t ModuleMgr::LoadModules()
{
    if (ResourceExists(kModuleBlockerType, 1))
        return kModulesRefused;
    int16_t idCount = 0;
    OwnedHandle ids = PseudoGetResourceIDList(kModuleType, &idCount);
    std::vector<int16_t> moduleIds;
    if (ids.Get() != nullptr && *ids.Get() != nullptr) {
        // Ids take two bytes each, and the smaller of the reported count and the handle's size
        // limits the loop: a count of 5 with a 6-byte handle gives 3 ids.
        int32_t slots = TbGetHandleSize(ids.Get()) / 2;
        for (int32_t i = 0; i < idCount && i < slots; ++i) {
            int16_t id;
            std::memcpy(&id, *ids.Get() + 2 * i, 2);
            moduleIds.push_back(id);
        }
    }
    for (int16_t id : moduleIds) {
        Handle moduleBlock = PseudoGetResource(kModuleType, id, false);
        Handle mapBlock = PseudoGetResource(kModuleMapType, id, false);
        auto module = std::make_unique<Module>(moduleBlock, mapBlock);
        // The module has taken what it needs in its constructor, so both blocks are detached from
        // the resource file and freed, also when the module turns out not to be built.
        for (Handle block : {moduleBlock, mapBlock}) {
            if (block != nullptr) {
                PseudoDetachResource(block);
                TbDisposeHandle(block);
            }
        }
        if (moduleBlock == nullptr || !module->IsBuilt())
            return kModulesRefused;
        module->SetResID(id);
        int16_t version = module->Version();
        // The module joins the list before its version is judged. After a too-old or too-new
        // result it is the last module, and its name can still be asked for. The version was read
        // beforehand because the move empties the local pointer.
        fModules.push_back(std::move(module));
        if (version < kModuleVersionLowest)
            return kModulesTooOld;
        if (version > kModuleVersionHighest)
            return kModulesTooNew;
    }
    // Needs the complete module list, since it looks up the state of each method.
    BuildVisibleMethodList();
    fKeyFile = PseudoCurResFile();
    if (CPseudoResFile* file = PseudoFindResFile(fKeyFile); file != nullptr)
        file->SetKeyProvider(ModuleKeyOf, this);
    else
        fKeyFile = 0;
    return kModulesLoaded;
}

// Searches the modules in load order, the first match winning, and records the outcome in the
// fLast fields. A null fLastModule together with fHasLookup is a remembered miss, which spares
// repeated searches for objects that belong to no module.
bool ModuleMgr::FindObject(uint32_t type, int16_t id)
{
    fLastType = type;
    fLastModule = nullptr;
    fHasLookup = true;
    for (const auto& module : fModules) {
        ObjetKQ entry;
        if (module->FindObject(type, id, &entry)) {
            fLastEntry = entry;
            fLastModule = module.get();
            return true;
        }
    }
    // The entry keeps the id asked so that the next question about the same
    // object answers from it.
    fLastEntry = {id, 0, 0};
    return false;
}

// Searches again only if type or id differs from the last question. The entry is a cached copy,
// not a reference into the module.
void ModuleMgr::LookUp(uint32_t type, int16_t id)
{
    if (!fHasLookup || type != fLastType || id != fLastEntry.id)
        (void)FindObject(type, id);   // looks up and caches; the cache is read below
}

// An object that no module lists counts as open.
int16_t ModuleMgr::GetObjectState(uint32_t type, int16_t id)
{
    LookUp(type, id);
    return fLastModule != nullptr ? fLastEntry.state : kObjectStateOpen;
}

Module* ModuleMgr::GetObjectModule(uint32_t type, int16_t id)
{
    LookUp(type, id);
    return fLastModule;
}

bool ModuleMgr::IsObjectShown(uint32_t type, int16_t id)
{
    return fShowAll || GetObjectState(type, id) != kObjectStateHidden;
}

bool ModuleMgr::IsObjectEditable(uint32_t type, int16_t id)
{
    // Relies on the numeric order of the states: kObjectStateLocked and everything above it cannot
    // be edited.
    return GetObjectState(type, id) < kObjectStateLocked;
}

bool ModuleMgr::IsObjectEditableB(uint32_t type, int16_t id)
{
    return IsObjectEditable(type, id);
}

bool ModuleMgr::IsObjectStateZero(uint32_t type, int16_t id)
{
    return GetObjectState(type, id) == kObjectStateOpen;
}

// Gives 0 when no module lists the object or when its module's version is below kModuleVersionNew,
// even if an entry carries a key.
int32_t ModuleMgr::GetKey(uint32_t type, int16_t id)
{
    if (!fHasLookup || type != fLastType || id != fLastEntry.id) {
        if (type == kTableDefinitionType) {
            // A field record's resource id names a table: ask for its number.
            Handle directory = PseudoGetResource(kStructureDirectoryType, 0, false);
            if (directory != nullptr && *directory != nullptr) {
                int32_t size = TbGetHandleSize(directory);
                int16_t count = 0;
                // With fewer than two bytes the count stays 0 and the id is used as it came.
                if (size >= 2)
                    std::memcpy(&count, *directory, 2);
                for (int32_t t = 1; t <= count; ++t) {
                    // Entries are numbered from 1. The check below ends the search as soon as an
                    // id would lie beyond the directory's end, whatever the count says.
                    int32_t at = kDirectoryEntryBase + kDirectoryEntrySize * t + kDirectoryEntryDefId;
                    if (at + 2 > size)
                        break;
                    int16_t defId;
                    std::memcpy(&defId, *directory + at, 2);
                    if (defId == id) {
                        id = int16_t(t);
                        break;
                    }
                }
            }
        }
        (void)FindObject(type, id);   // looks up and caches; the cache is read below
    }
    if (fLastModule == nullptr || fLastModule->Version() < kModuleVersionNew)
        return 0;
    return fLastEntry.key;
}

// Marks hidden methods directly in the delegate's table. Marks are only set here, not cleared, and
// with fShowAll on the table is left alone.
void ModuleMgr::BuildVisibleMethodList()
{
    if (fShowAll)
        return;
    int32_t count = 0;
    uint8_t* table = CurrentCodeDescDelegate().ProjectMethodTable(&count);
    if (table == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i) {
        // Entry 2 starts at byte 88, so its resource id is at byte 120 and its flags at byte 122.
        uint8_t* entry = table + int64_t(i) * kMethodEntrySize;
        int16_t resID;
        std::memcpy(&resID, entry + kMethodEntryResID, 2);
        if (GetObjectState(kMethodCodeType, resID) == kObjectStateHidden)
            entry[kMethodEntryFlags] |= 0x01;
    }
}

// Expects the name in UTF-8 and returns the first module whose name compares equal. The pointer is
// borrowed and is valid until that module is removed.
Module* ModuleMgr::FindModuleByName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    VStr<255> wanted;
    wanted.FromChars(name, 0, int32_t(std::strlen(name)), kCharSetUTF8);
    for (const auto& module : fModules) {
        VStr<255> own;
        module->GetName(own);
        if (own.CompareTextPlain(wanted, 0) == 0)
            return module.get();
    }
    return nullptr;
}

// With an unknown module name the id comes back unchanged, just as for an id that the module does
// not map.
int16_t ModuleMgr::MapResID(const char* moduleName, uint32_t type, int16_t id)
{
    Module* module = FindModuleByName(moduleName);
    return module != nullptr ? module->MapResID(type, id) : id;
}

int16_t ModuleMgr::GetModuleResID(int32_t index) const
{
    Module* module = ModuleAt(index);
    return module != nullptr ? module->ResID() : -1;
}

void ModuleMgr::GetModuleName(int32_t index, VString& out) const
{
    if (Module* module = ModuleAt(index); module != nullptr)
        module->GetName(out);
    else
        out.FromUniChars(nullptr, 0, 0);
}

// Draws a picture of the module's texts in a new handle that the caller owns. Only the size of the
// rectangle matters, as the picture starts at 0, 0. A null module gives null, so the three callers
// can pass on a failed lookup directly.
Handle ModuleMgr::DrawCard(const Module* module, const Rect& rect) const
{
    if (module == nullptr)
        return nullptr;
    PictWriter picture(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    // The icon, when the program's resources have it as a one-bit icon.
    if (Handle icon = GetResourceKeepErr(FourCC("ICN#"), kModuleCardIcon); icon != nullptr && *icon != nullptr) {
        // A 32 by 32 one-bit image has 4 bytes per row, 128 in all. An "ICN#" resource holds the
        // icon first and its mask after it, so the first 128 bytes are the icon.
        if (TbGetHandleSize(icon) >= 128)
            // A picture that cannot take an item shows the card without it.
            (void)picture.BitMap(reinterpret_cast<const uint8_t*>(*icon), 4, 32, 32, 10, 10, 0);
    }
    std::vector<uint16_t> texts[6];
    for (int32_t i = 0; i < 6; ++i) {
        VStr<255> t;
        module->GetText(i, t);
        for (int32_t c = 1; c <= t.GetLength(); ++c)
            texts[i].push_back(t.GetUniChar(c));
    }
    std::string fourth = MacText(texts[kTextFourth]);
    // The values in the order of label items 1 to 4; item 5 is the word before the number. With
    // fourth text "A", item 5 "No" and number 7 the second line reads "A No 7", and without the
    // fourth text "No 7".
    std::string lines[4] = {
        MacText(texts[kTextName]),
        fourth + (fourth.empty() ? "" : " ") + ListItem(kModuleCardLabels, 5) + " " + std::to_string(module->Number()),
        MacText(texts[kTextThird]),
        MacText(texts[kTextComment]),
    };
    (void)picture.TextSize(12);   // see BitMap above
    constexpr int32_t kLabelX = 50;
    constexpr int32_t kValueX = 155;
    constexpr int32_t kValueRight = 400;
    constexpr int32_t kBottom = 200;
    constexpr int32_t kLineHeight = 16;
    constexpr int32_t kCharWidth = 7;
    int32_t y = 20;
    for (int32_t i = 0; i < 4; ++i) {
        (void)picture.Text(kLabelX, y, ListItem(kModuleCardLabels, int16_t(i + 1)).c_str());   // see BitMap above
        if (i < 3) {
            (void)picture.Text(kValueX, y, lines[i].c_str());   // see BitMap above
            y += kLineHeight;
            continue;
        }
        // The comment wraps at words within the card.
        const size_t perLine = size_t((kValueRight - kValueX) / kCharWidth);
        std::string rest = lines[3];
        // The three rows above leave y at 68, so the comment has room for nine lines, at 68 to
        // 196. What is left after that is not drawn.
        while (!rest.empty() && y <= kBottom) {
            // A line holds (400 - 155) / 7 = 35 characters. The search starts at position 35, just
            // past a full line, so 35 characters followed by a space still fit without moving the
            // last word down.
            size_t cut = rest.size() <= perLine ? rest.size() : rest.rfind(' ', perLine);
            // With no space to break at, the word is cut at 35 characters. A cut of 0 would remove
            // nothing, and the loop would not move forward through the text.
            if (cut == std::string::npos || cut == 0)
                cut = std::min(perLine, rest.size());
            (void)picture.Text(kValueX, y, rest.substr(0, cut).c_str());   // see BitMap above
            rest.erase(0, cut);
            while (!rest.empty() && rest[0] == ' ')
                rest.erase(0, 1);
            y += kLineHeight;
        }
    }
    // If the picture recorded an error, the caller gets null instead of a card.
    if (picture.FirstError() != 0)
        return nullptr;
    return HandleOf(picture.Finish());
}

Handle ModuleMgr::DrawModuleCardByName(const char* name, const Rect& rect)
{
    return DrawCard(FindModuleByName(name), rect);
}

Handle ModuleMgr::DrawModuleCardAt(int32_t index, const Rect& rect)
{
    return DrawCard(ModuleAt(index), rect);
}

Handle ModuleMgr::DrawObjectModuleCard(uint32_t type, int16_t id, const Rect& rect)
{
    return DrawCard(GetObjectModule(type, id), rect);
}

// Builds name, second text, fourth text and number, joined by the separator. Without a module out
// is emptied and the result is false. Empty texts keep their separators, so the number of parts
// does not vary.
bool ModuleMgr::GetObjectModuleSummary(uint32_t type, int16_t id, VString& out)
{
    Module* module = GetObjectModule(type, id);
    if (module == nullptr) {
        out.FromUniChars(nullptr, 0, 0);
        return false;
    }
    std::vector<uint16_t> units;
    auto append = [&units](const VString& text) {
        for (int32_t i = 1; i <= text.GetLength(); ++i)
            units.push_back(text.GetUniChar(i));
    };
    VStr<255> separator;
    std::string sep = Separator();
    separator.FromChars(sep.data(), 0, int32_t(sep.size()), kCharSetMacRoman);
    VStr<255> part;
    module->GetText(kTextName, part);
    append(part);
    append(separator);
    module->GetText(kTextSecond, part);
    append(part);
    append(separator);
    module->GetText(kTextFourth, part);
    append(part);
    append(separator);
    std::string number = std::to_string(module->Number());
    // The number has only digits and perhaps a minus sign, so each character is its own Unicode
    // value.
    for (char c : number)
        units.push_back(uint16_t(c));
    out.FromUniChars(reinterpret_cast<const UniChar*>(units.data()), 0, int32_t(units.size()));
    return true;
}

// Takes ownership: the module must have been made with new and must not be deleted by the caller.
void ModuleMgr::AddModule(Module* module)
{
    if (module != nullptr)
        fModules.emplace_back(module);
}

void ModuleMgr::RemoveModule(Module* module)
{
    for (auto it = fModules.begin(); it != fModules.end(); ++it) {
        if (it->get() == module) {
            // The cached lookup points to the module that is about to be destroyed, so it is
            // dropped first and the next question searches again.
            if (fLastModule == module) {
                fLastModule = nullptr;
                fHasLookup = false;
            }
            // Destroys the module, so the caller's pointer is no longer valid. A module that is
            // not in the list is ignored.
            fModules.erase(it);
            return;
        }
    }
}

// Removes the stored module and map resources from the pseudo file. The Module objects in fModules
// stay, and the file is not written here.
void ModuleMgr::RemoveAllModules()
{
    for (uint32_t type : {kModuleType, kModuleMapType}) {
        int16_t count = 0;
        OwnedHandle ids = PseudoGetResourceIDList(type, &count);
        if (ids.Get() == nullptr || *ids.Get() == nullptr)
            continue;
        int32_t slots = TbGetHandleSize(ids.Get()) / 2;
        for (int32_t i = 0; i < count && i < slots; ++i) {
            int16_t id;
            std::memcpy(&id, *ids.Get() + 2 * i, 2);
            PseudoRemoveResourceID(type, id, true);
        }
    }
}

// --- ResIDMapMgr ---

void ResIDMapMgr::Add(uint32_t type, int16_t moduleId, int16_t newId)
{
    // An id that stays the same needs no entry. A negative new id is stored as its positive value
    // even if that equals the old id: 5 with -5 stores 5 to 5, so Lookup finds it, while 5 with 5
    // adds nothing.
    if (newId == moduleId && newId >= 0)
        return;
    fEntries.push_back({type, moduleId, int16_t(newId < 0 ? -newId : newId)});
}

// Returns -1 when there is no entry, unlike Module::MapResID, which returns the id itself.
int16_t ResIDMapMgr::Lookup(uint32_t type, int16_t id) const
{
    for (const ResIDMap& entry : fEntries) {
        if (entry.type == type && entry.moduleId == id)
            return entry.structureId;
    }
    return -1;
}

// --- iterators ---

ModuleIterator::ModuleIterator(const Module& module)
    : ModuleIterator(module, false)
{
}

ModuleIterator::ModuleIterator(const Module& module, bool cryptOnly)
    : fModule(module)
    , fCryptOnly(cryptOnly)
{
}

// Moves through the lists in order for both iterators, with fList and fIndex holding the position.
// The entry points into the module's own list, so the module must outlive the iterator and its
// lists must not change during the walk.
bool ModuleIterator::Step(uint32_t* type, const ObjetKQ** entry)
{
    // Lists 0 and 1, "CCKQ" and "FOKQ", are the ones whose keys ModuleKeyOf asks for.
    const int32_t lastList = fCryptOnly ? 1 : kModuleObjectListCount - 1;
    while (fList <= lastList) {
        // Skips the "#GMO" list and leaves a list that is empty or used up; index 0 is set for the
        // next one.
        if (fList == kGmoList || fIndex >= fModule.Objects(fList).size()) {
            ++fList;
            fIndex = 0;
            continue;
        }
        *type = kListTypes[fList];
        *entry = &fModule.Objects(fList)[fIndex++];
        return true;
    }
    return false;
}

// The type reported is the list's first type, so an entry added as "Stlx" comes back as "Styl". At
// the end the result is false and the outputs are left as they were.
bool ModuleIterator::Next(uint32_t* type, int16_t* id, int16_t* state)
{
    const ObjetKQ* entry = nullptr;
    if (!Step(type, &entry))
        return false;
    *id = entry->id;
    *state = entry->state;
    return true;
}

ModuleCryptIterator::ModuleCryptIterator(const Module& module)
    : ModuleIterator(module, true)
{
}

// Steps like the base iterator but limited to the first two lists, and also hands out the key,
// which is 0 for a keyless object.
bool ModuleCryptIterator::Next(uint32_t* type, int16_t* id, int16_t* state, int32_t* key)
{
    const ObjetKQ* entry = nullptr;
    if (!Step(type, &entry))
        return false;
    *id = entry->id;
    *state = entry->state;
    *key = entry->key;
    return true;
}
