/*
 * Keeps help tips as resources in the structure's file and finds the help text to show for a tip,
 * a string-list item or a field. TipsManager works on an index of names and numbers in memory;
 * DesignTipsManager loads that index from one resource, rewrites it after a change and keeps tip
 * texts in resources numbered by tip. The index is filled between Open and Close, and SetTipText
 * also needs the tip to be held. GetHelpTipText chooses one source by its arguments, then expands
 * the references in the text it got.
 */
#include "language/runtime/HelpTips.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/core/StringLists.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "language/runtime/TextReferences.h"
#include "platform/toolbox/TbMemory.h"
#include "protocol/VStructure.h"
#include "structure/FormLoader.h"
#include "structure/OpenStructure.h"

namespace {

// Index numbers are stored high byte first whatever the machine: bytes 01 2C give 300, and FF FF
// give -1 through the signed cast.
int16_t TipWord(const uint8_t* at)
{
    return int16_t(uint16_t(at[0]) << 8 | uint16_t(at[1]));
}

// Keeps the current resource file and makes the structure's file current
// for the scope.
class TipsStructureFileUse {
public:
    TipsStructureFileUse() : fSaved(PseudoCurResFile())
    {
        // Without a structure file the current file simply stays as it was, so callers that write
        // need their own check or accept that.
        if (CPseudoResFile* file = PseudoStructureFile(); file != nullptr)
            PseudoUseResFile(file->RefNum());
    }
    ~TipsStructureFileUse() { PseudoUseResFile(fSaved); }
    TipsStructureFileUse(const TipsStructureFileUse&) = delete;
    TipsStructureFileUse& operator=(const TipsStructureFileUse&) = delete;

private:
    int16_t fSaved;
};

// Writes a length byte and at most maximum characters, so out needs maximum + 1 bytes. The clamp
// to 255 keeps the length in its byte, and a negative maximum gives an empty string.
void TipsToPascal(const std::string& text, unsigned char* out, int32_t maximum)
{
    const size_t length = std::min<size_t>(text.size(), size_t(std::clamp(maximum, 0, 255)));
    out[0] = uint8_t(length);
    if (length != 0)
        std::memcpy(out + 1, text.data(), length);
}

std::string TipsFromPascal(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// ":LIST,ITEM" replaced by its item of the structure's string lists.
std::string ResolvedListText(int16_t list, int16_t item)
{
    const std::string ref = ":" + std::to_string(list) + "," + std::to_string(item);
    unsigned char text[256];
    TipsToPascal(ref, text, 255);
    TipsStructureFileUse use;
    ResolveStringRef(text);
    const std::string resolved = TipsFromPascal(text);
    // A reference that comes back unchanged is taken as not found and answers empty, so the raw
    // ":5,2" is never shown as help.
    return resolved == ref ? std::string() : resolved;
}

} // namespace

// --- the index's bytes ---

std::vector<TipIndexEntry> ReadTipIndex(const uint8_t* bytes, int32_t size)
{
    std::vector<TipIndexEntry> entries;
    // The one-byte index that stands for "no entries" is shorter than an entry and ends here with
    // an empty list.
    if (bytes == nullptr || size < kTipIndexEntrySize)
        return entries;
    // Bytes after the last whole entry are ignored, and the cap keeps positions within the int16_t
    // index GetTipByIndex takes.
    const int32_t count = std::min<int32_t>(size / kTipIndexEntrySize, 32767);
    entries.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* at = bytes + i * kTipIndexEntrySize;
        TipIndexEntry entry;
        // A length byte larger than the name field is cut, so the name cannot run into the number
        // at byte 16.
        const int32_t length = std::min<int32_t>(at[0], kTipNameMax);
        entry.name.assign(reinterpret_cast<const char*>(at + 1), size_t(length));
        entry.number = TipWord(at + 16);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Inverse of ReadTipIndex. The limits are checked before anything is built, and out is replaced
// only on success, so a refused index leaves the caller's bytes alone.
int16_t WriteTipIndex(const std::vector<TipIndexEntry>& entries, std::vector<uint8_t>* out)
{
    if (entries.size() > 32767)
        return kErrTipIndexTooLarge;
    for (const TipIndexEntry& entry : entries)
        if (entry.name.size() > size_t(kTipNameMax))
            return kErrTipNameTooLong;
    // Zero filling leaves the unused tail of a short name as zeros instead of stray memory.
    std::vector<uint8_t> bytes(entries.size() * kTipIndexEntrySize, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* at = bytes.data() + i * kTipIndexEntrySize;
        at[0] = uint8_t(entries[i].name.size());
        if (!entries[i].name.empty())
            std::memcpy(at + 1, entries[i].name.data(), entries[i].name.size());
        at[16] = uint8_t(uint16_t(entries[i].number) >> 8);
        at[17] = uint8_t(entries[i].number);
    }
    *out = std::move(bytes);
    return 0;
}

// Accepts exactly ":list,item" in decimal, without signs or spaces. For ":12,3" the first number
// grows 1, 12, the comma switches to the second, which becomes 3. The shortest form, ":1,2", has
// four characters. list and item are written only on success.
bool ParseTipListRef(const unsigned char* text, int16_t* list, int16_t* item)
{
    const int32_t length = text[0];
    if (length < 4 || text[1] != ':')
        return false;
    int32_t numbers[2] = {0, 0};
    int32_t which = 0;
    int32_t digits = 0;
    for (int32_t i = 2; i <= length; ++i) {
        const unsigned char c = text[i];
        // Only the first comma, and only after a digit, separates the numbers; any other comma
        // falls through to the digit test and is refused.
        if (c == ',' && which == 0 && digits > 0) {
            which = 1;
            digits = 0;
            continue;
        }
        // Five digits at most keep the sum at 99999, well inside int32_t, so the 32767 limit can
        // be tested once at the end.
        if (c < '0' || c > '9' || digits >= 5)
            return false;
        numbers[which] = numbers[which] * 10 + (c - '0');
        ++digits;
    }
    if (which != 1 || digits == 0 || numbers[0] > 32767 || numbers[1] > 32767)
        return false;
    *list = int16_t(numbers[0]);
    *item = int16_t(numbers[1]);
    return true;
}

// --- the manager ---

bool TipsManager::Open()
{
    // True means that this call did the opening. Methods that open for themselves close again only
    // on true, so they never shut a manager their caller is still using.
    if (fOpen)
        return false;
    LoadIndex();
    fOpen = true;
    return true;
}

void TipsManager::Close()
{
    if (!fOpen)
        return;
    ReleaseIndex();
    fOpen = false;
}

bool TipsManager::Hold(int16_t tip)
{
    if (Find(tip) == nullptr)
        return false;
    // A tip is listed once however often it is held, so a single Release ends the hold.
    if (!IsHeld(tip))
        fHeld.push_back(tip);
    return true;
}

bool TipsManager::IsHeld(int16_t tip) const
{
    return std::find(fHeld.begin(), fHeld.end(), tip) != fHeld.end();
}

int32_t TipsManager::Release(int16_t tip)
{
    const auto at = std::find(fHeld.begin(), fHeld.end(), tip);
    if (at != fHeld.end())
        fHeld.erase(at);
    // Answers how many tips remain held, also when this one was not held.
    return int32_t(fHeld.size());
}

// The first entry with the number wins. The pointer goes into the index vector, so it must not be
// kept across an add, a delete or a reload.
const TipIndexEntry* TipsManager::Find(int16_t tip) const
{
    for (const TipIndexEntry& entry : fIndex)
        if (entry.number == tip)
            return &entry;
    return nullptr;
}

TipIndexEntry* TipsManager::Find(int16_t tip)
{
    // Shares the const search; casting const away is valid because this overload runs only on a
    // non-const manager.
    return const_cast<TipIndexEntry*>(static_cast<const TipsManager*>(this)->Find(tip));
}

bool TipsManager::GetTipName(int16_t tip, unsigned char* out, int16_t maximum) const
{
    std::string name;
    if (!GetTipName(tip, &name))
        return false;
    TipsToPascal(name, out, maximum);
    return true;
}

bool TipsManager::GetTipName(int16_t tip, std::string* out) const
{
    const TipIndexEntry* entry = Find(tip);
    if (entry == nullptr)
        return false;
    *out = entry->name;
    return true;
}

bool TipsManager::GetTipByIndex(int16_t index, int16_t* tip, std::string* name) const
{
    // Positions count from 1: index 1 reads element 0, and index Count() the last one.
    if (index < 1 || index > Count())
        return false;
    const TipIndexEntry& entry = fIndex[size_t(index - 1)];
    *tip = entry.number;
    *name = entry.name;
    return true;
}

// A tip may carry its list reference as its name, such as ":100,3"; false means the tip is unknown
// or has an ordinary name.
bool TipsManager::GetTipListRef(int16_t tip, int16_t* list, int16_t* item) const
{
    const TipIndexEntry* entry = Find(tip);
    if (entry == nullptr)
        return false;
    unsigned char name[256];
    TipsToPascal(entry->name, name, 255);
    return ParseTipListRef(name, list, item);
}

bool TipsManager::SetTipName(int16_t tip, const std::string& name)
{
    TipIndexEntry* entry = fOpen ? Find(tip) : nullptr;
    if (entry == nullptr)
        return false;
    if (name.size() > size_t(kTipNameMax)) {
        fError = kErrTipNameTooLong;
        return false;
    }
    entry->name = name;
    // The stamp moves before the write, so it advances even when the write then fails.
    ++fStamp;
    return WriteIndex();
}

bool TipsManager::SetTipText(int16_t tip, const std::string& text)
{
    // Holding is a precondition here, unlike for SetTipName; FindOrAddTip takes a hold for just
    // this call.
    if (!fOpen || !IsHeld(tip) || Find(tip) == nullptr)
        return false;
    ++fStamp;
    return WriteText(tip, text);
}

bool TipsManager::DeleteTip(int16_t tip)
{
    const TipIndexEntry* entry = fOpen ? Find(tip) : nullptr;
    if (entry == nullptr)
        return false;
    RemoveText(tip);
    // The pointer's distance from the start of the vector is the entry's position. After the erase
    // entry is no longer valid, so the remaining steps use only the number.
    fIndex.erase(fIndex.begin() + (entry - fIndex.data()));
    (void)Release(tip); // the count left is not needed
    ++fStamp;
    return WriteIndex();
}

bool TipsManager::AddTip(int16_t* tip, const std::string* name, const std::string* text)
{
    *tip = -1;
    if (!fOpen || fIndex.size() >= 32767)
        return false;
    std::string entryName;
    if (name != nullptr) {
        if (name->size() > size_t(kTipNameMax)) {
            fError = kErrTipNameTooLong;
            return false;
        }
        entryName = *name;
    } else {
        unsigned char base[256];
        GetListString(base, kTipDefaultNameList, kTipDefaultNameItem);
        // The default name is the base string and the new tip's position: with four tips present
        // it ends in " 5". It is cut to the name limit because WriteTipIndex would refuse a longer
        // one.
        entryName = TipsFromPascal(base) + " " + std::to_string(fIndex.size() + 1);
        if (entryName.size() > size_t(kTipNameMax))
            entryName.resize(size_t(kTipNameMax));
    }
    const int16_t number = FreshTipNumber();
    if (number <= 0)
        return false;
    // The text goes in before the index entry, so a failed text write leaves the index untouched.
    if (!WriteText(number, text != nullptr ? *text : std::string()))
        return false;
    fIndex.push_back({entryName, number});
    ++fStamp;
    // When the index cannot be written, both the entry in memory and the text just stored are
    // taken back, and tip stays at -1.
    if (!WriteIndex()) {
        fIndex.pop_back();
        RemoveText(number);
        return false;
    }
    *tip = number;
    return true;
}

int16_t TipsManager::FindOrAddTip(const std::string& name, const std::string& text, bool findFirst)
{
    const bool opened = Open();
    int16_t tip = -1;
    bool found = false;
    if (findFirst) {
        for (const TipIndexEntry& entry : fIndex) {
            if (entry.name != name)
                continue;
            tip = entry.number;
            found = true;
            // Remembers an earlier hold by the caller, so that only a hold taken here is released.
            const bool held = IsHeld(tip);
            (void)Hold(tip); // held already or not, the text is written next
            if (!SetTipText(tip, text))
                tip = -1;
            // Uses the entry's number, since tip may have become -1 after a failed write.
            if (!held)
                (void)Release(entry.number); // the count left is not needed
            break;
        }
    }
    // A tip that was found but could not be written is not added a second time; the answer is then
    // -1.
    if (!found)
        (void)AddTip(&tip, &name, &text); // a tip that cannot be added leaves tip at -1, which is answered
    if (opened)
        Close();
    return tip;
}

void TipsManager::ListTips(std::vector<std::string>* names, std::vector<int16_t>* numbers) const
{
    names->clear();
    numbers->clear();
    for (const TipIndexEntry& entry : fIndex) {
        names->push_back(entry.name);
        numbers->push_back(entry.number);
    }
}

// --- the structure's tips ---

DesignTipsManager::DesignTipsManager(bool readOnly) : fReadOnly(readOnly) {}

void DesignTipsManager::LoadIndex()
{
    // Open calls this before it sets fOpen, so opening rereads the index; on an open manager only
    // a stale index is read again.
    if (fOpen && !fStale)
        return;
    fIndex.clear();
    // A read-only manager touches no resource and ends with an empty index.
    if (!fReadOnly) {
        TipsStructureFileUse use;
        Handle data = PseudoGetResource(kTipIndexType, 0, false);
        if (data != nullptr)
            PseudoRefreshResource(data);
        if (data != nullptr && *data != nullptr) {
            // The lock keeps the block in place while its bytes are read through a plain pointer.
            PseudoLockResource(data);
            fIndex = ReadTipIndex(reinterpret_cast<const uint8_t*>(*data), TbGetHandleSize(data));
            PseudoUnlockResource(data);
        } else if (PseudoStructureFile() != nullptr && (data = TbNewHandle(1)) != nullptr) {
            // An index of no entry: one byte, as a new structure keeps it.
            **data = 0;
            PseudoAddResource(OwnedHandle(data), kTipIndexType, 0);   // the file's whatever the outcome
        }
    }
    fStale = false;
    ++fStamp;
}

void DesignTipsManager::ReleaseIndex()
{
    // Holds end with the index, so a tip held before Close must be held again after the next Open.
    fIndex.clear();
    fHeld.clear();
    fStale = true;
}

bool DesignTipsManager::ReadText(int16_t tip, std::string* text)
{
    if (fReadOnly)
        return false;
    TipsStructureFileUse use;
    Handle data = PseudoGetResource(kTipTextType, tip, false);
    if (data == nullptr || *data == nullptr)
        return false;
    PseudoLockResource(data);
    text->assign(*data, size_t(std::max<int32_t>(TbGetHandleSize(data), 0)));
    PseudoUnlockResource(data);
    return true;
}

namespace {

// Replaces a resource in the current resource file, so callers first make the structure's file
// current. The new block is allocated before the old resource is removed; running out of memory
// therefore leaves the old one in place.
bool ReplaceTipResource(uint32_t type, int16_t id, const void* bytes, size_t size, int16_t* error)
{
    OwnedHandle block(TbNewHandle(int32_t(size)));
    // A memory error of 0 is replaced by -108, so a failed allocation never reports success.
    if (!block) {
        *error = TbMemError() != 0 ? TbMemError() : int16_t(-108);
        return false;
    }
    if (size != 0)
        std::memcpy(*block.Get(), bytes, size);
    PseudoRemoveResourceID(type, id, true);
    PseudoAddResource(std::move(block), type, id);
    if (PseudoResError != 0) {
        *error = PseudoResError;
        return false;
    }
    PseudoUpdateResFile(PseudoCurResFile());
    *error = PseudoResError;
    return *error == 0;
}

} // namespace

bool DesignTipsManager::WriteText(int16_t tip, const std::string& text)
{
    if (fReadOnly)
        return false;
    if (text.size() > 32000) {
        fError = kErrTipIndexTooLarge;
        return false;
    }
    TipsStructureFileUse use;
    return ReplaceTipResource(kTipTextType, tip, text.data(), text.size(), &fError);
}

void DesignTipsManager::RemoveText(int16_t tip)
{
    if (fReadOnly)
        return;
    TipsStructureFileUse use;
    PseudoRemoveResourceID(kTipTextType, tip, true);
    PseudoUpdateResFile(PseudoCurResFile());
}

bool DesignTipsManager::WriteIndex()
{
    if (fReadOnly)
        return false;
    std::vector<uint8_t> bytes;
    if ((fError = WriteTipIndex(fIndex, &bytes)) != 0)
        return false;
    // An empty index keeps its one byte.
    if (bytes.empty())
        bytes.push_back(0);
    TipsStructureFileUse use;
    // The index is rewritten whole as resource 0, even when a single name changed.
    return ReplaceTipResource(kTipIndexType, 0, bytes.data(), bytes.size(), &fError);
}

int16_t DesignTipsManager::FreshTipNumber()
{
    if (fReadOnly)
        return -1;
    TipsStructureFileUse use;
    // The file answers -1 while it cannot tell; a few more asks, then none.
    for (int32_t tries = 0; tries < 8; ++tries) {
        const int16_t id = PseudoUniqueID(kTipTextType);
        if (id == -1)
            continue;
        // A number may be free among the text resources and still be used by an index entry, so
        // both are checked.
        if (id > 0 && Find(id) == nullptr)
            return id;
    }
    return -1;
}

// A name that is a list reference decides first: it fills list and item and gives the list's text
// whatever resolve says. Otherwise the stored text is read, and resolve lets a text that is itself
// a reference be replaced. In that second case list and item stay unchanged.
bool DesignTipsManager::GetTipTextValue(int16_t tip, int16_t* list, int16_t* item, std::string* out, bool resolve)
{
    out->clear();
    const bool opened = Open();
    bool found = false;
    int16_t l = 0, i = 0;
    if (GetTipListRef(tip, &l, &i)) {
        if (list != nullptr)
            *list = l;
        if (item != nullptr)
            *item = i;
        *out = ResolvedListText(l, i);
        found = true;
    } else if (Find(tip) != nullptr && ReadText(tip, out)) {
        found = true;
        unsigned char pascal[256];
        TipsToPascal(*out, pascal, 255);
        if (resolve && ParseTipListRef(pascal, &l, &i))
            *out = ResolvedListText(l, i);
    }
    if (opened)
        Close();
    return found;
}

bool DesignTipsManager::GetTipText(int16_t tip, int16_t* list, int16_t* item, unsigned char* out, int16_t maximum,
    bool resolve)
{
    std::string text;
    const bool found = GetTipTextValue(tip, list, item, &text, resolve);
    // Here maximum counts characters only, so out needs maximum + 1 bytes; a tip that is not found
    // gives an empty string.
    TipsToPascal(found ? text : std::string(), out, maximum);
    return found;
}

DesignTipsManager& StructureTipsManager()
{
    // One manager for the whole program, built at the first call, so its open state, index and
    // holds are shared by its users.
    static DesignTipsManager manager;
    return manager;
}

// The first non-zero source decides: a tip number that yields no text does not fall back to the
// list or the field. Here maximum includes the length byte, so 64 allows 63 characters. out is
// emptied first and so is valid on failure too.
bool GetHelpTipText(int16_t tip, int16_t list, int16_t item, int16_t table, int16_t field, unsigned char* out,
    int16_t maximum)
{
    out[0] = 0;
    std::string text;
    if (tip != 0) {
        DesignTipsManager& manager = StructureTipsManager();
        manager.MarkStale();
        (void)manager.GetTipTextValue(tip, nullptr, nullptr, &text, /*resolve=*/true);
    } else if (list != 0) {
        text = ResolvedListText(list, item);
    } else if (table > 0 && field > 0) {
        text = FieldHelpText(table, field);
    }
    if (text.empty() || maximum <= 1)
        return false;
    unsigned char pascal[256];
    // Expansion works in a full 255-character buffer, and the cut to the caller's size comes last,
    // so a reference is not chopped before it is expanded.
    TipsToPascal(text, pascal, 255);
    int16_t tableNumber = table;
    if (TextHasReference(pascal + 1, pascal[0]))
        ExpandPStringReferences(pascal, 255, &tableNumber, &tableNumber, /*resolveListReference=*/0);
    TipsToPascal(TipsFromPascal(pascal), out, maximum - 1);
    return out[0] != 0;
}

namespace {

constexpr uint32_t kStyledHelpMark = 0x4845434F;   // 'HECO'
constexpr uint32_t kStyledHelpVersion = 128;

// Reads fixed-size numbers in one byte order, never past the end.
class HelpBytes {
public:
    HelpBytes(const uint8_t* bytes, size_t size, bool bigEndian) : fBytes(bytes), fSize(size), fBig(bigEndian) {}
    bool Read32(size_t at, uint32_t* value) const
    {
        // Testing at first keeps the unsigned subtraction from wrapping round to a huge remainder.
        if (at > fSize || fSize - at < 4)
            return false;
        const uint8_t* p = fBytes + at;
        *value = fBig ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                      : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        return true;
    }
    // Up to length characters from at, as many as the bytes hold.
    std::string Text(size_t at, uint32_t length) const
    {
        if (at >= fSize)
            return std::string();
        return std::string(reinterpret_cast<const char*>(fBytes + at), std::min<size_t>(length, fSize - at));
    }

private:
    const uint8_t* fBytes;
    size_t fSize;
    bool fBig;
};

} // namespace

// Reads two layouts. In the plain one the second 16-bit word is 1, its byte order holds for the
// rest, the length is at 4 and the text at 8: 00 00 00 01, 00 00 00 05, "Hello" gives "Hello".
// Other data must start with the styled mark. Anything that does not fit gives an empty string.
std::string ReadHelpResourceText(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size < 4)
        return std::string();
    const uint8_t high = bytes[2];
    const uint8_t low = bytes[3];
    if (high == 0 && low == 0)
        return std::string();
    if ((high == 0 && low == 1) || (high == 1 && low == 0)) {
        const HelpBytes in(bytes, size, /*bigEndian=*/high == 0);
        uint32_t length = 0;
        if (!in.Read32(4, &length))
            return std::string();
        return in.Text(8, length);
    }
    // The styled stream: its mark tells its byte order.
    for (const bool big : {true, false}) {
        const HelpBytes in(bytes, size, big);
        uint32_t mark = 0;
        uint32_t version = 0;
        uint32_t scrap = 0;
        uint32_t length = 0;
        if (!in.Read32(0, &mark) || mark != kStyledHelpMark)
            continue;
        if (!in.Read32(4, &version) || version != kStyledHelpVersion || !in.Read32(8, &scrap))
            return std::string();
        // The read at 8 succeeded, so size is at least 12 and the subtraction cannot wrap. A scrap
        // of 20 puts the length at 32 and the text at 36.
        if (scrap > size - 12 || !in.Read32(12 + size_t(scrap), &length))
            return std::string();
        return in.Text(16 + size_t(scrap), length);
    }
    return std::string();
}

std::string FieldHelpText(int16_t table, int16_t field)
{
    const VStructure* structure = OpenStructure();
    const TableDirectoryEntry* entry = structure != nullptr ? structure->DirectoryEntry(table) : nullptr;
    if (entry == nullptr || field < 1 || PseudoStructureFile() == nullptr)
        return std::string();
    // The definition id fills the low 16 bits of the resource type and the field number is the
    // resource id; the cast keeps a negative id from spilling into the prefix.
    const uint32_t type = kFieldHelpTypePrefix | uint16_t(entry->definitionId);
    TipsStructureFileUse use;
    Handle data = PseudoGetResource(type, field, false);
    if (data == nullptr || *data == nullptr)
        return std::string();
    PseudoLockResource(data);
    std::string text = ReadHelpResourceText(reinterpret_cast<const uint8_t*>(*data),
        size_t(std::max<int32_t>(TbGetHandleSize(data), 0)));
    PseudoUnlockResource(data);
    return text;
}
