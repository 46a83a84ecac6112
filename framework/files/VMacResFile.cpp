// Resource files of the toolbox layer. The toolbox keeps one current
// resource file for the whole program; every operation here selects this
// file through a scope that restores the previous one, and refuses to work
// when this file can no longer be selected (closed behind the object's back),
// so that no call ever reaches whichever other file happens to be current.
#include "framework/files/VMacResFile.h"

#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VArrayWord.h"
#include "framework/core/VStr.h"
#include "framework/core/VText.h"
#include "framework/files/ByteOrderConversion.h"
#include "framework/files/PathText.h"
#include "framework/files/VPath.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>

namespace {

// Makes a file current for the scope; the previous current file returns at
// the end. A file that is not open is never selected.
class CurrentResFileScope {
public:
    // The current file is noted before anything is selected, as it is what the destructor puts
    // back. A file that is not open gives -1, and then nothing is switched.
    explicit CurrentResFileScope(const VMacResFile& file)
        : fSaved(TbCurResFile())
    {
        int16_t refNum = file.IsOpen() ? file.RefNum() : -1;
        if (refNum != -1)
            TbUseResFile(refNum);
        // The result is read back from the toolbox rather than assumed, since selecting a number
        // whose file has gone does not make it current. Callers must test Selected before any
        // toolbox call.
        fSelected = refNum != -1 && TbCurResFile() == refNum;
    }
    ~CurrentResFileScope()
    {
        // Nothing is put back when no file was current before (-1) or when the right one is
        // current already.
        if (fSaved != -1 && fSaved != TbCurResFile())
            TbUseResFile(fSaved);
    }
    // A copy would restore the previous file a second time, perhaps after someone else has
    // selected another.
    CurrentResFileScope(const CurrentResFileScope&) = delete;
    CurrentResFileScope& operator=(const CurrentResFileScope&) = delete;

    bool Selected() const { return fSelected; }

private:
    int16_t fSaved;
    bool fSelected = false;
};

// Lookups in the scope hand out empty handles instead of loading data.
class QuietLoadScope {
public:
    // The destructor turns loading on whatever the state was before, so these scopes must not be
    // nested: the end of an inner one would make the rest of the outer one load data again.
    QuietLoadScope() { TbSetResLoad(false); }
    ~QuietLoadScope() { TbSetResLoad(true); }
    QuietLoadScope(const QuietLoadScope&) = delete;
    QuietLoadScope& operator=(const QuietLoadScope&) = delete;
};

// The toolbox's converter signature over the framework's per-type converter.
bool ConvertFrameworkResource(int32_t direction, uint32_t type, uint32_t size, void* data)
{
    // The per-type converter takes a signed size, so a larger one would arrive negative.
    if (size > uint32_t(INT32_MAX))
        return false;
    // Any direction other than 0 becomes 1 before the narrowing; a plain cast would turn 0x10000
    // into 0, the opposite direction.
    return SwapFrameworkResource(int16_t(direction != 0 ? 1 : 0), type, int32_t(size), data);
}

// Answers -1 for a null handle and for a handle the toolbox does not know as a resource. Callers
// need this file selected, and can pass a lookup's result straight in without a null test.
int16_t IdOf(Handle resource)
{
    if (resource == nullptr)
        return -1;
    int16_t id = -1;
    TbGetResInfo(resource, &id, nullptr, nullptr);
    // The error is read directly after the call it belongs to, as the next toolbox call may
    // replace it.
    return TbResError() == kTbNoErr ? id : -1;
}

} // namespace

// The longest name that still gets the four characters of ".RSR".
constexpr size_t kMaxNameBeforeExtension = 251;

// "/a/Prefs.txt" has 12 characters; the scan covers the last four, finds the '.' at position 8,
// cuts to "/a/Prefs" and gives "/a/Prefs.RSR". In "Prefs.html" the '.' lies five from the end,
// outside the scan, so the result is "Prefs.html.RSR".
void ResourceFilePathOf(const VString& name, VString& out)
{
    std::u16string units = PathUnitsOf(name);
    size_t length = units.size();
    // Names shorter than four characters are scanned whole; the test keeps the unsigned
    // subtraction from wrapping.
    size_t stop = length >= 4 ? length - 4 : 0;
    for (size_t i = length; i > stop; --i) {
        char16_t c = units[i - 1];
        // A '.' before the slash belongs to a folder: "/x.b/a" must become "/x.b/a.RSR", not lose
        // part of its folder name.
        if (c == u'/')
            break;
        if (c == u'.') {
            // The '.' goes too, because the text appended below brings its own.
            units.resize(i - 1);
            break;
        }
    }
    // The extension is added only while the whole name stays within the
    // 255 characters of a Pascal string.
    if (units.size() <= kMaxNameBeforeExtension)
        units += u".RSR";
    AssignPathUnits(out, units);
}

// --- construction ---

VMacResFile::VMacResFile(int16_t refNum)
    : fRefNum(refNum)
{
}

// A null path or a failed open is not reported; the object is just left not open, so callers test
// IsOpen after construction.
VMacResFile::VMacResFile(const VPath* path, bool create)
{
    if (path == nullptr)
        return;
    VText text;
    path->GetFullPath(text);
    // Both opening constructors meet here, so the extension rule holds for a path as well as for a
    // name.
    OpenByName(text, create);
}

VMacResFile::VMacResFile(const VString* name, bool create)
{
    if (name != nullptr)
        OpenByName(*name, create);
}

VMacResFile::~VMacResFile()
{
    // A wrapped file is updated here as well; only the closing depends on ownership.
    if (!IsOpen())
        return;
    // Closing: a failed update has no one left to tell.
    (void)Update();
    if (fOwned)
        TbCloseResFile(fRefNum);
}

// Sets fRefNum and fOwned only once an open has succeeded, so each failure leaves the object in
// its initial, not open state.
void VMacResFile::OpenByName(const VString& name, bool create)
{
    VText path;
    ResourceFilePathOf(name, path);
    char native[kNativePathSize];
    if (!NativePathOfUnits(PathUnitsOf(path), native, sizeof native))
        return;
    // Opening a resource file makes it the current one. The caller's current file is saved here
    // and selected again at the end, whether or not the open worked.
    int16_t saved = TbCurResFile();
    int16_t refNum = TbOpenResFile(native);
    // Creation is tried only after a failed open, so a file that opens is never created anew. The
    // result of the creation is not looked at: the second open tells whether it worked.
    if (refNum == -1 && create) {
        TbCreateResFile(native);
        refNum = TbOpenResFile(native);
    }
    if (refNum != -1) {
        fRefNum = refNum;
        fOwned = 1;
        // The toolbox converts the framework's own resource types between
        // the stored big-endian layout and the host's as they pass.
        TbSetResFileCallback(refNum, ConvertFrameworkResource);
    }
    if (saved != -1)
        TbUseResFile(saved);
}

void VMacResFile::AttachRefNum(int16_t refNum)
{
    // Attaching the number already held must not go on: it would close an owned file and then keep
    // its dead number.
    if (refNum == fRefNum)
        return;
    // Forgotten before the close below, which ends the life of the old file's resource handles.
    ForgetCachedList();
    if (IsOpen()) {
        // Closing: a failed update has no one left to tell.
        (void)Update();
        if (fOwned)
            TbCloseResFile(fRefNum);
    }
    // Passing -1 is allowed and leaves the object not open. Ownership is cleared in either case,
    // so the destructor will not close a file attached this way.
    fRefNum = refNum;
    fOwned = 0;
}

// --- lookups with the current file set ---

Handle VMacResFile::Lookup(uint32_t type, int16_t id)
{
    // Both calls start from the toolbox's current file, so the caller must hold a selected
    // CurrentResFileScope.
    return fWholeChain ? TbGetResource(type, id) : TbGet1Resource(type, id);
}

Handle VMacResFile::LookupIndexed(uint32_t type, int16_t index)
{
    return fWholeChain ? TbGetIndexedResource(type, index) : TbGet1IndexedResource(type, index);
}

// The handle returned may have no data behind it (its master pointer is null). It serves for
// deleting, releasing, or asking name, id and size on disk, but must not be read through. Loading
// is on again when this returns.
Handle VMacResFile::LookupQuietly(uint32_t type, int16_t id)
{
    QuietLoadScope quiet;
    return Lookup(type, id);
}

int16_t VMacResFile::CountOfType(uint32_t type)
{
    return fWholeChain ? TbCountResources(type) : TbCount1Resources(type);
}

// --- adding and removing ---

int16_t VMacResFile::AddResource(uint32_t type, int16_t id, const VString* name, const void* data,
    uint32_t size)
{
    // Handle sizes are signed 32-bit numbers, so larger requests are refused before anything is
    // changed.
    if (size > uint32_t(INT32_MAX))
        return -1;
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return -1;
    // An id of -1 asks for a free one. With the whole-chain flag set the id is free in the other
    // files of the chain too, so the new resource does not hide one of theirs.
    if (id == -1) {
        id = fWholeChain ? TbUniqueID(type) : TbUnique1ID(type);
        if (id == -1)
            return -1;
    } else {
        // A given id replaces the resource that has it. The old one is removed first, and if that
        // fails nothing is added, so the file does not end up with two resources of one type and
        // id.
        Handle existing = LookupQuietly(type, id);
        if (existing != nullptr) {
            ForgetCachedListIf(existing);
            TbDeleteResource(existing);
            if (TbResError() != kTbNoErr)
                return -1;
        }
    }
    Handle h = TbNewHandle(int32_t(size));
    if (h == nullptr)
        return -1;
    if (data != nullptr && size > 0)
        std::memcpy(*h, data, size);
    unsigned char pascalName[256];
    ResourceNameToPString(name, pascalName);
    TbAddResource(h, type, id, pascalName);
    // A successful add hands the handle over to the resource file. Until then it belongs to this
    // method, so only the failing path disposes of it.
    if (TbResError() != kTbNoErr) {
        TbDisposeHandle(h);
        return -1;
    }
    return id;
}

bool VMacResFile::RemoveResourceHandle(Handle resource)
{
    if (resource == nullptr)
        return false;
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return false;
    // The cached list is dropped while the handle is still valid; after the deletion it would
    // refer to a resource that is gone.
    ForgetCachedListIf(resource);
    TbDeleteResource(resource);
    return TbResError() == kTbNoErr;
}

bool VMacResFile::RemoveResource(uint32_t type, int16_t id)
{
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return false;
    // The data is not needed for a removal, so it is not read from disk.
    Handle h = LookupQuietly(type, id);
    if (h == nullptr)
        return false;
    ForgetCachedListIf(h);
    TbDeleteResource(h);
    return TbResError() == kTbNoErr;
}

// --- lookups ---

Handle VMacResFile::GetResource(uint32_t type, int16_t id, bool* wasLoaded)
{
    if (wasLoaded != nullptr)
        *wasLoaded = false;
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return nullptr;
    // Pictures are plain resources until the picture layer exists.
    return Lookup(type, id);
}

int16_t VMacResFile::GetResourceID(Handle resource)
{
    CurrentResFileScope scope(*this);
    return scope.Selected() ? IdOf(resource) : -1;
}

int16_t VMacResFile::GetIndResourceID(uint32_t type, int16_t index)
{
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return -1;
    // Only the id is wanted, so the resource is found without reading its data. Indexes start at
    // 1.
    QuietLoadScope quiet;
    return IdOf(LookupIndexed(type, index));
}

int16_t VMacResFile::GetIDByPName(uint32_t type, const unsigned char* name)
{
    if (name == nullptr)
        return -1;
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return -1;
    QuietLoadScope quiet;
    Handle h = fWholeChain ? TbGetNamedResource(type, name) : TbGet1NamedResource(type, name);
    return IdOf(h);
}

// Null means the file could not be selected; a file without resources gives an empty array. The
// array is newly made and passes to the caller.
VArrayLong* VMacResFile::GetTypes()
{
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return nullptr;
    int16_t count = fWholeChain ? TbCountTypes() : TbCount1Types();
    auto* types = new VArrayLong(count);
    // The counter is wider than the count: a 16-bit one could not step past 32767 to end the loop.
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t type = fWholeChain ? TbGetIndexedType(i) : TbGet1IndexedType(i);
        // Type codes are unsigned but stored as signed longs, so a code with its top bit set
        // appears negative and must be cast back.
        types->SetLong(int32_t(type), i);
    }
    return types;
}

int16_t VMacResFile::UniqueID(uint32_t type)
{
    CurrentResFileScope scope(*this);
    return scope.Selected() ? TbUniqueID(type) : -1;
}

// Entries follow the index order used by GetResourceIDs, so equal positions describe the same
// resource. An unnamed resource, or one whose lookup fails, still gets an empty text to keep the
// positions in step.
VArrayString* VMacResFile::GetResourceNames(uint32_t type)
{
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return nullptr;
    QuietLoadScope quiet;
    int16_t count = CountOfType(type);
    auto* names = new VArrayString();
    for (int32_t i = 1; i <= count; ++i) {
        unsigned char name[256] = {0};
        Handle h = LookupIndexed(type, i);
        if (h != nullptr)
            TbGetResInfo(h, nullptr, nullptr, name);
        auto* text = new VStr<255>();
        text->FromMacPString(name);
        names->AppendStringElement(text, /*synchronized=*/false);
    }
    return names;
}

VArrayWord* VMacResFile::GetResourceIDs(uint32_t type)
{
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return nullptr;
    QuietLoadScope quiet;
    int16_t count = CountOfType(type);
    auto* ids = new VArrayWord();
    for (int32_t i = 1; i <= count; ++i)
        ids->AppendWord(IdOf(LookupIndexed(type, i)), /*synchronized=*/false);
    return ids;
}

// --- resource handles ---

void VMacResFile::ReleaseResourceByID(uint32_t type, int16_t id)
{
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return;
    // Looking up quietly avoids reading data from disk just to release it.
    Handle h = LookupQuietly(type, id);
    if (h != nullptr) {
        ForgetCachedListIf(h);
        TbReleaseResource(h);
    }
}

void VMacResFile::ReleaseResource(Handle resource)
{
    if (resource == nullptr)
        return;
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return;
    // A changed resource keeps its data until it is written.
    if (TbGetResAttrs(resource) & kTbResChanged)
        return;
    ForgetCachedListIf(resource);
    TbReleaseResource(resource);
}

int16_t VMacResFile::Update()
{
    if (!IsOpen())
        return kResFileErrNotOpen;
    // The file is named by its number here, so it need not be the current one and no scope is
    // used.
    TbUpdateResFile(fRefNum);
    return TbResError();
}

Handle VMacResFile::GetIndResource(uint32_t type, int16_t index, bool* wasLoaded)
{
    if (wasLoaded != nullptr)
        *wasLoaded = false;
    CurrentResFileScope scope(*this);
    return scope.Selected() ? LookupIndexed(type, index) : nullptr;
}

void VMacResFile::GetResourceNameByID(VString* out, uint32_t type, int16_t id)
{
    if (out == nullptr)
        return;
    // Cleared before any test, so that every failure leaves an empty text and not the caller's old
    // one.
    out->Clear();
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return;
    Handle h = LookupQuietly(type, id);
    if (h == nullptr)
        return;
    // Room for the length byte and the 255 characters a Pascal string can have.
    unsigned char name[256] = {0};
    TbGetResInfo(h, nullptr, nullptr, name);
    out->FromMacPString(name);
}

void VMacResFile::GetResourceNameOfHandle(VString* out, Handle resource)
{
    if (out == nullptr)
        return;
    out->Clear();
    if (resource == nullptr)
        return;
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return;
    unsigned char name[256] = {0};
    TbGetResInfo(resource, nullptr, nullptr, name);
    // This handle comes from the caller and may not be a resource at all, so the error is tested
    // before the name is used.
    if (TbResError() == kTbNoErr)
        out->FromMacPString(name);
}

bool VMacResFile::IsOpen() const
{
    return fRefNum != -1;
}

int16_t VMacResFile::CountResources(uint32_t type)
{
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return 0;
    return CountOfType(type);
}

void* VMacResFile::LockResource(Handle resource)
{
    if (resource == nullptr)
        return nullptr;
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return nullptr;
    // A handle from a quiet lookup, or one whose data was purged, has a null master pointer. The
    // data is loaded first, since locking fixes the block in place and there must be a block to
    // fix.
    if (*resource == nullptr)
        TbLoadResource(resource);
    if (*resource == nullptr)
        return nullptr;
    // The pointer returned is good while the lock holds; callers pair this with UnlockResource.
    TbLockHandle(resource);
    return *resource;
}

void VMacResFile::UnlockResource(Handle resource)
{
    if (IsOpen() && resource != nullptr)
        TbUnlockHandle(resource);
}

uint32_t VMacResFile::GetResourceSize(Handle resource)
{
    // This is the size of the handle in memory; GetResourceSizeByID gives the size stored in the
    // file.
    if (!IsOpen() || resource == nullptr)
        return 0;
    int32_t size = TbGetHandleSize(resource);
    return size > 0 ? uint32_t(size) : 0;
}

bool VMacResFile::SetResourceSize(Handle resource, uint32_t size)
{
    if (resource == nullptr || size > uint32_t(INT32_MAX))
        return false;
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return false;
    TbSetHandleSize(resource, int32_t(size));
    // The changed mark makes the next update write the new size and makes ReleaseResource leave
    // the data alone.
    TbChangedResource(resource);
    // Success is judged by the size reached: if growing from 100 to 200 bytes fails, the handle
    // still has 100 and the answer is false.
    return TbGetHandleSize(resource) >= int32_t(size);
}

Handle VMacResFile::DetachResource(Handle resource)
{
    if (resource == nullptr)
        return nullptr;
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return nullptr;
    ForgetCachedListIf(resource);
    // The resource stays in the file; only the handle changes hands.
    TbDetachResource(resource);
    // On success the caller owns the handle and must dispose of it; null means that it did not
    // change hands.
    return TbResError() == kTbNoErr ? resource : nullptr;
}

void VMacResFile::WriteResource(Handle resource)
{
    if (resource == nullptr)
        return;
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return;
    // The toolbox writes only resources marked as changed, so the mark has to come before the
    // write.
    TbChangedResource(resource);
    if (TbResError() == kTbNoErr)
        TbWriteResource(resource);
}

uint32_t VMacResFile::GetResourceSizeByID(uint32_t type, int16_t id)
{
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return 0;
    // Finding the resource without its data is enough, as the size is taken from the file.
    Handle h = LookupQuietly(type, id);
    if (h == nullptr)
        return 0;
    int32_t size = TbGetResourceSizeOnDisk(h);
    return size > 0 ? uint32_t(size) : 0;
}

bool VMacResFile::RemoveAllOfType(uint32_t type)
{
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return false;
    QuietLoadScope quiet;
    // One more round than there are resources: each round removes one or
    // stops, so the loop ends even if a removal did not take.
    int32_t rounds = int32_t(CountOfType(type)) + 1;
    // With three resources there are four rounds: three remove one each and the fourth finds
    // nothing and answers true. Index 1 is asked for each time because a removal moves the rest
    // down.
    for (int32_t round = 0; round < rounds; ++round) {
        Handle h = LookupIndexed(type, 1);
        if (h == nullptr)
            return TbResError() == kTbResNotFound || TbResError() == kTbNoErr;
        ForgetCachedListIf(h);
        TbDeleteResource(h);
        if (TbResError() != kTbNoErr)
            return false;
    }
    return false;
}

void VMacResFile::SetResourceName(uint32_t type, int16_t id, const VString* name)
{
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return;
    Handle h;
    {
        // The inner block ends the quiet scope right after the lookup, so loading is on again for
        // the calls that follow.
        QuietLoadScope quiet;
        h = TbGetResource(type, id);
    }
    if (h == nullptr)
        return;
    unsigned char pascalName[256];
    ResourceNameToPString(name, pascalName);
    // The call sets id and name together, so the unchanged id is passed again.
    TbSetResInfo(h, id, pascalName);
}

bool VMacResFile::ResourceExists(uint32_t type, int16_t id)
{
    CurrentResFileScope scope(*this);
    if (!scope.Selected())
        return false;
    return LookupQuietly(type, id) != nullptr;
}

void VMacResFile::BeginUse()
{
    // Pushed even when not open, so that every EndUse finds its entry.
    fUseStack.Push(TbCurResFile());
    // Unlike the scoped methods, this leaves the file selected after returning. Pairs may nest:
    // with 5 current and this file 7, two calls push 5 and then 7, and two EndUse calls select 7
    // and then 5.
    if (IsOpen())
        TbUseResFile(fRefNum);
}

void VMacResFile::EndUse()
{
    // An EndUse without its BeginUse does nothing.
    if (fUseStack.IsEmpty())
        return;
    int16_t refNum = fUseStack.Pop();
    if (refNum != -1)
        TbUseResFile(refNum);
}

int16_t VMacResFile::GetCharSet() const
{
    return kCharSetMacRoman;
}
