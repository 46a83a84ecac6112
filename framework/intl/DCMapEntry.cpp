/*
 * Keeps one dialect's conversion tables between Unicode and the Mac and Windows codes, in a file
 * form and a resource form of four handles each. Building or loading frees the old tables, stores
 * the new ones and parses them into analysers. Look-ups read the file form directly, while edits
 * go to the to-Unicode analysers and only mark their side as changed. RebuildChanged then writes
 * the edited map back into the side's resource tables and its file-form to-Unicode table. The text
 * of set-aside pairs is carried from one set of analysers to the next.
 */
#include "framework/intl/DCMapEntry.h"

#include "framework/core/IntlTables.h"
#include "framework/core/UcvtFormat.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/intl/TableBuilder.h"
#include "framework/intl/UX.h"
#include "framework/intl/UnicodeProject.h"
#include "framework/intl/XU.h"
#include "platform/toolbox/HandleLockGuard.h"

#include <cstring>
#include <memory>

namespace {

// The pointer leads into the locked block, so the guard must live for as long as the bytes are
// read.
const uint8_t* Bytes(const HandleLockGuard& lock)
{
    return reinterpret_cast<const uint8_t*>(lock.Data());
}

// A null handle counts as size 0, so the callers' size checks also catch an absent table.
int32_t SizeOf(Handle h)
{
    return h != nullptr ? static_cast<int32_t>(gMemoryMgr->GetHandleSize(h)) : 0;
}

// Clears the caller's variable too, so disposing of the same slot twice does nothing.
void Dispose(Handle& h)
{
    if (h != nullptr)
        gMemoryMgr->DisposeHandle(h);
    h = nullptr;
}

// The characters of a side's analyser, for the resource-form tables: every
// code of every value, or each value's first code only.
std::vector<ResourceTableChar> CharsOf(const XU& analyser, bool firstCodeOnly)
{
    std::vector<ResourceTableChar> chars;
    for (const auto& [unicode, codes] : analyser.Map()) {
        for (uint16_t code : codes) {
            ResourceTableChar c = {unicode, {}, 1};
            // Two-byte codes are stored lead byte first: 0x8140 gives 0x81, 0x40 with length 2,
            // while 0x41 stays a single byte.
            if (code > 0xFF) {
                c.bytes[0] = static_cast<uint8_t>(code >> 8);
                c.bytes[1] = static_cast<uint8_t>(code);
                c.length = 2;
            } else {
                c.bytes[0] = static_cast<uint8_t>(code);
            }
            chars.push_back(c);
            // Leaves only the inner loop, so the next value still gets its own first code.
            if (firstCodeOnly)
                break;
        }
    }
    return chars;
}

// Writes the entries of a file-form to-Unicode table again from the
// analyser's map: each code of a value decodes to it, every other code to 0.
// The header, the lead and trail flags and the table's size stay.
void RewriteFileToUnicode(Handle table, const XU& analyser)
{
    HandleLockGuard lock(table);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(lock.Data());
    const int32_t size = SizeOf(table);
    // The header has to be complete before the kind can be read from it.
    if (bytes == nullptr || size < kUcvtTableHeaderSize)
        return;
    const int16_t kind = static_cast<int16_t>(UcvtRead16(bytes + kUcvtTableKindOffset));
    // A table of unknown kind, or too short for its kind, is left as it is. The size check also
    // covers the clearing and all writes below.
    if ((kind != kUcvtKindSingleByte && kind != kUcvtKindDoubleByte) || size < UcvtToUnicodeSize(kind))
        return;
    const int32_t codes = kind == kUcvtKindSingleByte ? 256 : 65536;
    uint8_t* entries = bytes + (kind == kUcvtKindSingleByte ? kUcvtEntriesOffset : kUcvtDoubleByteUnitsOffset);
    // Clears 512 or 131072 bytes. Zero is what UnicodeOf takes as "no value", so codes missing
    // from the map stop decoding.
    std::memset(entries, 0, size_t(codes) * 2);
    uint32_t count = 0;
    for (const auto& [unicode, list] : analyser.Map()) {
        for (uint16_t code : list) {
            // In a single-byte table a code above 255 would land past the 256 entries, so it is
            // skipped.
            if (code < codes) {
                UcvtWrite16(entries + 2 * code, unicode);
                ++count;
            }
        }
    }
    // The field has 16 bits, so the number is capped: 65536 would otherwise be stored as 0.
    UcvtWrite16(bytes + kUcvtTableCountOffset, static_cast<uint16_t>(count > 0xFFFF ? 0xFFFF : count));
}

} // namespace

DCMapEntry::DCMapEntry(int32_t dialect, const VString& dialectName)
    : fDialectCode(dialect)
    , fDialectName(dialectName)
{
    uint8_t euroFlag = 1;
    unsigned char name[256];
    // A dialect that is not found gets code pages of 0, no reversibility check and the euro patch
    // switched on.
    if (GetScriptInfo(dialect, &fMacCodePage, &fWinCodePage, name, &euroFlag)) {
        fPatchEuro = euroFlag;
        fScriptIndex = ScriptIndexOfLanguage(dialect);
        fScriptName.FromAnsiPString(name);
    } else {
        fMacCodePage = 0;
        fWinCodePage = 0;
        fCheckReversible = 0;
        fPatchEuro = 1;
    }
}

DCMapEntry::~DCMapEntry()
{
    // The tables are plain handles that no member destructor would release.
    FreeTables();
}

// --- building and loading ---

void DCMapEntry::Build(int32_t macCodePage, int32_t windowsCodePage, VString* diagnostics)
{
    // Has to come first: it releases the old handles before their slots are refilled, and saves
    // the set-aside text that BuildAnalysers passes to the new analysers.
    FreeTables();
    const bool check = fCheckReversible != 0;
    const bool euro = fPatchEuro != 0;
    // The flag after the code pages picks the side: false fills the Windows pair of tables, true
    // the Mac pair. The resource tables below follow the same pattern.
    BuildFileTables(fDialectCode, &fFileTables[int32_t(DCTable::WinFromUnicode)],
        &fFileTables[int32_t(DCTable::WinToUnicode)], macCodePage, windowsCodePage, false, check, euro, diagnostics);
    BuildFileTables(fDialectCode, &fFileTables[int32_t(DCTable::MacFromUnicode)],
        &fFileTables[int32_t(DCTable::MacToUnicode)], macCodePage, windowsCodePage, true, check, euro, diagnostics);
    BuildResourceTables(fDialectCode, &fResourceTables[int32_t(DCTable::WinFromUnicode)],
        &fResourceTables[int32_t(DCTable::WinToUnicode)], macCodePage, windowsCodePage, false, check, diagnostics);
    BuildResourceTables(fDialectCode, &fResourceTables[int32_t(DCTable::MacFromUnicode)],
        &fResourceTables[int32_t(DCTable::MacToUnicode)], macCodePage, windowsCodePage, true, check, diagnostics);

    // The kind follows the Mac to-Unicode table alone and stays 0 if that table is absent or
    // shorter than a header.
    fKind = 0;
    if (Handle macToUnicode = FileTable(DCTable::MacToUnicode); SizeOf(macToUnicode) >= kUcvtTableHeaderSize) {
        HandleLockGuard lock(macToUnicode);
        fKind = static_cast<int16_t>(UcvtRead16(Bytes(lock) + kUcvtTableKindOffset));
    }
    // Must come before the rewriting below, which takes both the set-aside pairs and the remaining
    // map from the analysers.
    BuildAnalysers(/*fileForm=*/true);
    // Pairs the project sets aside stay out of the written tables too.
    if (fMacAnalyser != nullptr && !fMacAnalyser->SetAsidePairs().empty())
        RewriteFileToUnicode(FileTable(DCTable::MacToUnicode), *fMacAnalyser);
    if (fWinAnalyser != nullptr && !fWinAnalyser->SetAsidePairs().empty())
        RewriteFileToUnicode(FileTable(DCTable::WinToUnicode), *fWinAnalyser);
    fMacChanged = 0;
    fWinChanged = 0;
    fMacCodePage = macCodePage;
    fWinCodePage = windowsCodePage;
}

// Takes over the four handles, any of which may be null: FreeTables disposes of them later, so the
// caller must not. They must not be handles this entry already holds, since those are released
// before the new ones are stored.
void DCMapEntry::LoadFileTables(Handle macToUnicode, Handle unicodeToMac, Handle winToUnicode, Handle unicodeToWin)
{
    FreeTables();
    fFileTables[int32_t(DCTable::MacToUnicode)] = macToUnicode;
    fFileTables[int32_t(DCTable::MacFromUnicode)] = unicodeToMac;
    fFileTables[int32_t(DCTable::WinToUnicode)] = winToUnicode;
    fFileTables[int32_t(DCTable::WinFromUnicode)] = unicodeToWin;
    fKind = 0;
    if (SizeOf(macToUnicode) >= kUcvtTableHeaderSize) {
        HandleLockGuard lock(macToUnicode);
        fKind = static_cast<int16_t>(UcvtRead16(Bytes(lock) + kUcvtTableKindOffset));
    }
    BuildAnalysers(/*fileForm=*/true);
    fMacChanged = 0;
    fWinChanged = 0;
}

// Takes over the handles as LoadFileTables does. The file-form slots are left empty, so
// HasFileTables answers false and the look-ups find nothing.
void DCMapEntry::LoadResourceTables(Handle macToUnicode, Handle unicodeToMac, Handle winToUnicode,
    Handle unicodeToWin)
{
    FreeTables();
    fResourceTables[int32_t(DCTable::MacToUnicode)] = macToUnicode;
    fResourceTables[int32_t(DCTable::MacFromUnicode)] = unicodeToMac;
    fResourceTables[int32_t(DCTable::WinToUnicode)] = winToUnicode;
    fResourceTables[int32_t(DCTable::WinFromUnicode)] = unicodeToWin;
    fKind = 0;
    // The resource form begins with its kind as a 16-bit number in the machine's own byte order,
    // so two bytes are enough here and no header offset is used.
    if (SizeOf(macToUnicode) >= 2) {
        HandleLockGuard lock(macToUnicode);
        uint16_t n;
        std::memcpy(&n, lock.Data(), 2);
        fKind = static_cast<int16_t>(n);
    }
    BuildAnalysers(/*fileForm=*/false);
    fMacChanged = 0;
    fWinChanged = 0;
}

// Pending edits to the maps are dropped with the analysers; only the set-aside text survives,
// which is why it is fetched before the resets. The changed marks and fKind are not touched here,
// so the callers set those they need.
void DCMapEntry::FreeTables()
{
    // Edits of the set-aside pairs outlive the analysers.
    if (fMacAnalyser != nullptr)
        fMacAnalyser->GetSetAsideText(fMacSetAside);
    if (fWinAnalyser != nullptr)
        fWinAnalyser->GetSetAsideText(fWinSetAside);
    for (Handle& table : fResourceTables)
        Dispose(table);
    for (Handle& table : fFileTables)
        Dispose(table);
    fMacAnalyser.reset();
    fWinAnalyser.reset();
    fMacFromAnalyser.reset();
    fWinFromAnalyser.reset();
}

void DCMapEntry::FromProject(const UnicodeProject& project)
{
    // Must run before the set-aside texts are assigned, because it would overwrite them with those
    // of the old analysers. The entry has no tables afterwards until Build or one of the loaders
    // is called.
    FreeTables();
    fDialectCode = project.DialectCode();
    fMacCodePage = project.MacCodePage();
    fWinCodePage = project.WinCodePage();
    fMacSetAside = project.MacTrash();
    fWinSetAside = project.WinTrash();
    // Any value other than 0 counts as on and is stored as 1.
    fCheckReversible = project.AutoCheck() != 0 ? 1 : 0;
    fPatchEuro = project.PatchEuro() != 0 ? 1 : 0;
    fMacChanged = 0;
    fWinChanged = 0;
    FindScript();
}

// A side without an analyser is passed over, since RebuildSide uses it unchecked. A side that
// could not be rebuilt keeps its mark and is tried again on the next call.
void DCMapEntry::RebuildChanged()
{
    if (fMacChanged != 0 && fMacAnalyser != nullptr)
        RebuildSide(/*mac=*/true);
    if (fWinChanged != 0 && fWinAnalyser != nullptr)
        RebuildSide(/*mac=*/false);
}

// True only if all four tables are there; one missing slot is enough for false.
bool DCMapEntry::HasFileTables() const
{
    for (Handle table : fFileTables) {
        if (table == nullptr)
            return false;
    }
    return true;
}

// --- look-ups ---

bool DCMapEntry::MacCodeOf(uint16_t unicode, uint8_t code[3]) const
{
    return CodeOf(DCTable::MacFromUnicode, unicode, code);
}

bool DCMapEntry::WinCodeOf(uint16_t unicode, uint8_t code[3]) const
{
    return CodeOf(DCTable::WinFromUnicode, unicode, code);
}

bool DCMapEntry::UnicodeOfMac(const uint8_t* code, int32_t length, uint16_t* unicode) const
{
    return UnicodeOf(DCTable::MacToUnicode, code, length, unicode);
}

bool DCMapEntry::UnicodeOfWin(const uint8_t* code, int32_t length, uint16_t* unicode) const
{
    return UnicodeOf(DCTable::WinToUnicode, code, length, unicode);
}

// --- edits ---

bool DCMapEntry::MoveAside(bool mac, uint16_t unicode, uint16_t code)
{
    XU* analyser = AnalyserOf(mac);
    // The side is marked only if the analyser took the edit. The tables themselves keep their old
    // content until RebuildChanged.
    if (analyser == nullptr || !analyser->MoveAside(unicode, code))
        return false;
    (mac ? fMacChanged : fWinChanged) = 1;
    return true;
}

bool DCMapEntry::Restore(bool mac, uint16_t unicode, uint16_t code)
{
    XU* analyser = AnalyserOf(mac);
    if (analyser == nullptr || !analyser->Restore(unicode, code))
        return false;
    (mac ? fMacChanged : fWinChanged) = 1;
    return true;
}

bool DCMapEntry::ReplaceCodes(bool mac, uint16_t unicode, const std::vector<uint16_t>& codes)
{
    XU* analyser = AnalyserOf(mac);
    if (analyser == nullptr || !analyser->ReplaceCodes(unicode, codes))
        return false;
    (mac ? fMacChanged : fWinChanged) = 1;
    return true;
}

// --- private ---

void DCMapEntry::FindScript()
{
    // Looks up only the script's index and name. The null arguments leave out the code pages and
    // the euro flag, so the values just taken from the project stay.
    fScriptIndex = ScriptIndexOfLanguage(fDialectCode);
    unsigned char name[256] = {0};
    if (GetScriptInfo(fDialectCode, nullptr, nullptr, name, nullptr))
        fScriptName.FromAnsiPString(name);
    else
        fScriptName.FromAnsiCString("");
}

void DCMapEntry::BuildAnalysers(bool fileForm)
{
    Handle* tables = fileForm ? fFileTables : fResourceTables;
    // Points at the members of one side, so that a single loop serves both the Mac and the Windows
    // tables.
    struct Side {
        std::unique_ptr<XU>* to;
        std::unique_ptr<UX>* from;
        const VText* setAside;
        DCTable toTable;
        DCTable fromTable;
    };
    const Side sides[2] = {
        {&fMacAnalyser, &fMacFromAnalyser, &fMacSetAside, DCTable::MacToUnicode, DCTable::MacFromUnicode},
        {&fWinAnalyser, &fWinFromAnalyser, &fWinSetAside, DCTable::WinToUnicode, DCTable::WinFromUnicode},
    };
    for (const Side& side : sides) {
        // Both are dropped first, so a side whose table is absent ends up with a null analyser,
        // which the edits and RebuildChanged test for.
        side.to->reset();
        side.from->reset();
        if (Handle table = tables[int32_t(side.toTable)]) {
            // Holds the block in place while the analyser reads it through a raw pointer, and is
            // released at the end of this block.
            HandleLockGuard lock(table);
            *side.to = std::make_unique<XU>(*side.setAside);
            if (fileForm)
                (*side.to)->LoadFileTable(Bytes(lock), SizeOf(table));
            else
                (*side.to)->LoadResourceTable(Bytes(lock), SizeOf(table));
        }
        if (Handle table = tables[int32_t(side.fromTable)]) {
            HandleLockGuard lock(table);
            *side.from = std::make_unique<UX>();
            if (fileForm)
                (*side.from)->LoadFileTable(Bytes(lock), SizeOf(table));
            else
                (*side.from)->LoadResourceTable(Bytes(lock), SizeOf(table));
        }
    }
}

// Writes one side's edited map back into its tables. The side's to-Unicode analyser must exist.
void DCMapEntry::RebuildSide(bool mac)
{
    const XU& analyser = *AnalyserOf(mac);
    // Two bytes if either this side or the entry is double-byte. The entry's kind comes from the
    // Mac table, so a single-byte Windows side is also laid out with two when the Mac side is
    // double-byte.
    const int32_t bytesPerChar = analyser.Kind() == kUcvtKindDoubleByte || fKind == kUcvtKindDoubleByte ? 2 : 1;
    const DCTable toTable = mac ? DCTable::MacToUnicode : DCTable::WinToUnicode;
    const DCTable fromTable = mac ? DCTable::MacFromUnicode : DCTable::WinFromUnicode;

    // The resource form is laid out as the converters read it (entries
    // sorted by bytes, lead byte first), not code before value.
    const std::vector<ResourceTableChar> all = CharsOf(analyser, /*firstCodeOnly=*/false);
    // Several codes may decode to one value, but a value can be encoded as only one code. If a
    // value lists 0x41 and then 0x61, both go into the to-Unicode table and only 0x41 into the
    // other.
    const std::vector<ResourceTableChar> first = CharsOf(analyser, /*firstCodeOnly=*/true);
    Handle to = NewResourceToUnicodeTable(bytesPerChar, all.data(), int32_t(all.size()));
    Handle from = NewResourceFromUnicodeTable(bytesPerChar, first.data(), int32_t(first.size()));
    // Both tables are made before the old pair is touched, so a failure leaves the side as it was.
    // Dispose accepts whichever of the two is null.
    if (to == nullptr || from == nullptr) {
        Dispose(to);
        Dispose(from);
        return;   // out of memory: the side stays marked changed
    }
    Dispose(fResourceTables[int32_t(toTable)]);
    Dispose(fResourceTables[int32_t(fromTable)]);
    fResourceTables[int32_t(toTable)] = to;
    fResourceTables[int32_t(fromTable)] = from;
    // The file form is optional, as an entry loaded from resources has none.
    if (Handle file = fFileTables[int32_t(toTable)])
        RewriteFileToUnicode(file, analyser);
    (mac ? fMacChanged : fWinChanged) = 0;

    // Only this analyser is loaded again, from the new table. The to-Unicode one already holds the
    // edits, being their source.
    std::unique_ptr<UX>& fromAnalyser = mac ? fMacFromAnalyser : fWinFromAnalyser;
    fromAnalyser = std::make_unique<UX>();
    HandleLockGuard lock(from);
    fromAnalyser->LoadResourceTable(Bytes(lock), SizeOf(from));
}

// Reads the file-form table. The result is one or two bytes with the rest of code set to 0, and
// code is left untouched when the answer is false.
bool DCMapEntry::CodeOf(DCTable table, uint16_t unicode, uint8_t code[3]) const
{
    Handle h = FileTable(table);
    const int32_t size = SizeOf(h);
    if (size < kUcvtTableHeaderSize)
        return false;
    HandleLockGuard lock(h);
    const uint8_t* bytes = Bytes(lock);
    const int16_t kind = static_cast<int16_t>(UcvtRead16(bytes + kUcvtTableKindOffset));
    // After this check any 16-bit value can be used as an index without reading past the table.
    if ((kind != kUcvtKindSingleByte && kind != kUcvtKindDoubleByte) || size < UcvtFromUnicodeSize(kind))
        return false;
    // The single-byte form has one byte for each Unicode value, the double-byte form two, so
    // 0x0041 is at entry offset 0x41 or 0x82.
    const uint16_t value = kind == kUcvtKindSingleByte ? bytes[kUcvtEntriesOffset + unicode]
                                                       : UcvtRead16(bytes + kUcvtEntriesOffset + 2 * unicode);
    // Zero stands for "no code", except for U+0000, whose code really is 0.
    if (value == 0 && unicode != 0)
        return false;
    // 0x8140 is returned as 0x81, 0x40, 0 and 0x41 as 0x41, 0, 0.
    if (value > 0xFF) {
        code[0] = static_cast<uint8_t>(value >> 8);
        code[1] = static_cast<uint8_t>(value);
        code[2] = 0;
    } else {
        code[0] = static_cast<uint8_t>(value);
        code[1] = 0;
        code[2] = 0;
    }
    return true;
}

bool DCMapEntry::UnicodeOf(DCTable table, const uint8_t* code, int32_t length, uint16_t* unicode) const
{
    Handle h = FileTable(table);
    const int32_t size = SizeOf(h);
    // An absent table has size 0 and is refused here together with an empty code.
    if (code == nullptr || length < 1 || size < kUcvtTableHeaderSize)
        return false;
    HandleLockGuard lock(h);
    const uint8_t* bytes = Bytes(lock);
    const int16_t kind = static_cast<int16_t>(UcvtRead16(bytes + kUcvtTableKindOffset));
    if ((kind != kUcvtKindSingleByte && kind != kUcvtKindDoubleByte) || size < UcvtToUnicodeSize(kind))
        return false;
    uint16_t value;
    if (kind == kUcvtKindSingleByte) {
        // Only the first byte counts in this form; further bytes are ignored.
        value = UcvtRead16(bytes + kUcvtEntriesOffset + 2 * code[0]);
    } else {
        // A lead byte with a second byte after it forms the index, 0x81 and 0x40 giving 0x8140. A
        // byte not flagged as lead, or one standing alone, is looked up by itself, so 0x41 is
        // entry 0x41.
        uint32_t index = code[0];
        if (length >= 2 && bytes[kUcvtLeadFlagsOffset + code[0]] == 1)
            index = (uint32_t(code[0]) << 8) | code[1];
        value = UcvtRead16(bytes + kUcvtDoubleByteUnitsOffset + 2 * index);
    }
    // Zero marks a code without a value, so a code that maps to U+0000 also answers false, and
    // unicode keeps what it held.
    if (value == 0)
        return false;
    *unicode = value;
    return true;
}
