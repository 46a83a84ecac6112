/*
 * Loads the four conversion tables of a script from a mapped converter file or else from resource
 * copies, or borrows them from a host, and picks the coders that read them. The constructors
 * decide the source; after that fFromFile and fKind steer GetKind, Decoder, Encoder and
 * BuildUnits. The table pointers refer to fFile's mapping, to fCopies or to the host's memory, so
 * they must be cleared before that storage goes. MapConverterFile and LoadTablesFromResources both
 * begin with FreeCopies, which drops the earlier source.
 */
#include "framework/core/VIntlConverterData.h"

#include "framework/core/UcvtFormat.h"
#include "platform/native/NativeMappedFile.h"
#include "platform/native/NativeProcess.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

// A converter file is trusted only after these checks, made once when it is
// mapped, so that the coders can index its tables without further tests:
//   1. the file holds the 44-byte header and begins with "UCVT";
//   2. every table offset is non-negative and leaves room for a table header;
//   3. the kind read from the Unicode-to-Mac table (1, or anything else for
//      double-byte) fixes the size of all four tables, and each table lies
//      whole inside the file.
// A file that fails any check is refused and the resource tables are used.

namespace {

std::string gConverterFolder;   // empty: the folder beside the program

bool HasPreferredName(const std::string& path)
{
    // Just the last path component is compared, so a folder whose name has the prefix does not
    // count.
    const std::string name = std::filesystem::path(path).filename().string();
    // A bare "win_" has 4 characters and is refused; at least one more must follow.
    if (name.size() <= 4)
        return false;
    static constexpr char kPrefix[] = "win_";
    for (size_t i = 0; i < 4; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kPrefix[i])
            return false;
    }
    return true;
}

// True when the file starts with a converter header for converterId.
bool IsConverterFileFor(const std::filesystem::path& path, int32_t converterId)
{
    std::ifstream in(path, std::ios::binary);
    uint8_t header[kUcvtHeaderSize];
    // A file shorter than the header fails the read and is passed over, so the fields below are
    // never taken from unfilled bytes.
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    // The table extents are not looked at here, so a file accepted by this test can still be
    // refused by MapConverterFile.
    return UcvtRead32(header) == kUcvtMagic
        && static_cast<int32_t>(UcvtRead32(header + kUcvtConverterIdOffset)) == converterId;
}

// The table at the header field's offset when size bytes of it lie inside the file.
bool TableAt(const uint8_t* file, size_t fileSize, int32_t field, int32_t size, VIntlTable* table)
{
    // The offset is read as signed and widened to 64 bits: 0xFFFFFFFF becomes -1 and is refused,
    // and offset + size cannot overflow. In a file of 1,000 bytes a 100-byte table may start at
    // 900 but not at 901.
    const int64_t offset = static_cast<int32_t>(UcvtRead32(file + field));
    if (offset < 0 || offset + size > static_cast<int64_t>(fileSize))
        return false;
    table->data = file + offset;
    table->size = size;
    return true;
}

// A copy of a table resource into copy, and the table over it; a null table
// when the resource is absent or empty.
VIntlTable CopyResource(uint32_t type, int16_t id, std::vector<uint8_t>& copy)
{
    VIntlTable table;
    copy.clear();
    Handle h = TbGetResource(type, id);
    if (h == nullptr)
        return table;
    const int32_t size = TbGetHandleSize(h);
    if (size > 0 && *h != nullptr) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(*h);
        // The bytes are copied because the resource is released below. The table points into
        // copy's buffer, so copy must not be changed while the table is in use.
        copy.assign(bytes, bytes + size);
        table.data = copy.data();
        table.size = size;
    }
    TbReleaseResource(h);
    return table;
}

} // namespace

// --- finding converter files ---

void SetConverterFolder(const char* folder)
{
    // Null counts as empty. Any other folder gets a closing slash if it lacks one: "/a" becomes
    // "/a/".
    gConverterFolder = folder != nullptr ? folder : "";
    if (!gConverterFolder.empty() && gConverterFolder.back() != '/')
        gConverterFolder += '/';
}

std::string ConverterFolder()
{
    if (!gConverterFolder.empty())
        return gConverterFolder;
    // The two parts are joined as they stand; no slash is put between them.
    const std::string programFolder = NativeProgramFolder();
    return programFolder.empty() ? std::string() : programFolder + kConverterFolderName;
}

bool FindConverterFile(int32_t converterId, std::string& path)
{
    const std::string folder = ConverterFolder();
    if (folder.empty())
        return false;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return false;
    // All matches are gathered before one is chosen, since a preferred name may turn up late: the
    // standard leaves the order of a directory listing unspecified.
    std::vector<std::string> candidates;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        // Subfolders are skipped, not searched.
        if (it->is_directory(error))
            continue;
        if (IsConverterFileFor(it->path(), converterId))
            candidates.push_back(it->path().string());
    }
    if (candidates.empty())
        return false;
    // The caller's string is first written here, so it keeps its value whenever the answer is
    // false.
    path = candidates.front();
    for (const std::string& candidate : candidates) {
        if (HasPreferredName(candidate)) {
            path = candidate;
            break;
        }
    }
    return true;
}

// --- life ---

VIntlConverterData::VIntlConverterData(int32_t converterId)
    : fCreatedById(1)
    , fConverterId(converterId)
{
    // The result of the resource load is not kept, so a converter can exist with some or all of
    // its tables null.
    if (!LoadTablesFromFile())
        LoadTablesFromResources();
}

VIntlConverterData::VIntlConverterData(const VConverterHost& host,
    const VConverterDescriptor& descriptor)
    : fFromFile(descriptor.fromFile != 0 ? 1 : 0)
    , fConverterId(host.converterId)
    , fHost(host)
{
    // Borrowed tables come without sizes: the host vouches for them, and
    // file tables are given the size their layout implies.
    const auto borrow = [](const void* data) {
        VIntlTable table;
        table.data = static_cast<const uint8_t*>(data);
        // The largest size lets a borrowed table pass the size tests in GetKind, while a null
        // pointer gets size 0.
        table.size = data != nullptr ? INT32_MAX : 0;
        return table;
    };
    fMacToUnicode = borrow(descriptor.macToUnicode);
    fUnicodeToMac = borrow(descriptor.unicodeToMac);
    fUnicodeToWin = borrow(descriptor.unicodeToWindows);
    fWinToUnicode = borrow(descriptor.windowsToUnicode);
    // This must follow the assignment of fUnicodeToMac, which GetKind reads. fKind is still 0 at
    // this point, so the kind comes from the table and not from the stored value.
    fKind = GetKind();
    // The flags lie inside the two to-Unicode tables, so both must be present; otherwise the four
    // pointers stay null and IsLeadByte answers false.
    if (fFromFile != 0 && fKind != kUcvtKindSingleByte && fMacToUnicode.data != nullptr
        && fWinToUnicode.data != nullptr) {
        fMacLeadFlags = fMacToUnicode.data + kUcvtLeadFlagsOffset;
        fMacTrailFlags = fMacToUnicode.data + kUcvtTrailFlagsOffset;
        fWinLeadFlags = fWinToUnicode.data + kUcvtLeadFlagsOffset;
        fWinTrailFlags = fWinToUnicode.data + kUcvtTrailFlagsOffset;
    }
    BuildUnits();
}

VIntlConverterData::~VIntlConverterData()
{
    // fCreatedById is 0 for a converter over borrowed tables. Those belong to the host, so the
    // host is told and nothing is freed here.
    if (fCreatedById == 0) {
        if (fHost.release != nullptr)
            fHost.release(fConverterId, fHost.context);
        return;
    }
    FreeCopies();
}

void VIntlConverterData::ClearTables()
{
    fMacToUnicode = VIntlTable();
    fUnicodeToMac = VIntlTable();
    fUnicodeToWin = VIntlTable();
    fWinToUnicode = VIntlTable();
    fMacLeadFlags = fMacTrailFlags = fWinLeadFlags = fWinTrailFlags = nullptr;
    fFromFile = 0;
    // A kind left standing would be returned by GetKind for the next file tables.
    fKind = 0;
}

void VIntlConverterData::FreeCopies()
{
    if (fOwnsCopies != 0) {
        // Swapping with an empty vector gives the memory back, whereas clear() may keep the
        // capacity.
        for (std::vector<uint8_t>& copy : fCopies)
            std::vector<uint8_t>().swap(copy);
        fOwnsCopies = 0;
    }
    // The pointers are dropped before the file is unmapped, so none is left pointing into the
    // mapping.
    ClearTables();
    fFile.reset();
}

// --- loading ---

bool VIntlConverterData::LoadTablesFromFile()
{
    std::string path;
    if (!FindConverterFile(fConverterId, path)) {
        fFromFile = 0;
        return false;
    }
    // When the chosen file is refused no other candidate is tried; the constructor goes on to the
    // resources.
    return MapConverterFile(path.c_str()) == 0;
}

int16_t VIntlConverterData::MapConverterFile(const char* path)
{
    // The earlier tables go before the new file is opened, so a failure at any step below leaves
    // the converter with no tables, not with the old ones.
    FreeCopies();
    auto file = std::make_unique<NativeMappedFile>();
    if (!file->Open(path))
        return kConverterErrCannotOpen;
    const uint8_t* data = file->Data();
    const size_t size = file->Size();
    if (size < static_cast<size_t>(kUcvtHeaderSize) || UcvtRead32(data) != kUcvtMagic)
        return kConverterErrNotConverter;

    VIntlTable unicodeToMac;
    // The table sizes depend on the kind, and the kind is stored in this table's header. So the
    // header alone is checked first, and the same table is checked again below at its full size.
    if (!TableAt(data, size, kUcvtUnicodeToMacOffset, kUcvtTableHeaderSize, &unicodeToMac))
        return kConverterErrDamaged;
    const int16_t kind = static_cast<int16_t>(UcvtRead16(unicodeToMac.data + kUcvtTableKindOffset));
    const int32_t toSize = UcvtToUnicodeSize(kind);
    const int32_t fromSize = UcvtFromUnicodeSize(kind);
    VIntlTable macToUnicode, winToUnicode, unicodeToWin;
    if (!TableAt(data, size, kUcvtMacToUnicodeOffset, toSize, &macToUnicode)
        || !TableAt(data, size, kUcvtUnicodeToMacOffset, fromSize, &unicodeToMac)
        || !TableAt(data, size, kUcvtWinToUnicodeOffset, toSize, &winToUnicode)
        || !TableAt(data, size, kUcvtUnicodeToWinOffset, fromSize, &unicodeToWin))
        return kConverterErrDamaged;

    // The members are set after all four tables have passed, so a damaged file never leaves a
    // partial set.
    fMacToUnicode = macToUnicode;
    fUnicodeToMac = unicodeToMac;
    fWinToUnicode = winToUnicode;
    fUnicodeToWin = unicodeToWin;
    // Any kind but 1 is read with the double-byte layout checked above.
    fKind = kind == kUcvtKindSingleByte ? kUcvtKindSingleByte : kUcvtKindDoubleByte;
    fFromFile = 1;
    if (kind != kUcvtKindSingleByte) {
        fMacLeadFlags = fMacToUnicode.data + kUcvtLeadFlagsOffset;
        fMacTrailFlags = fMacToUnicode.data + kUcvtTrailFlagsOffset;
        fWinLeadFlags = fWinToUnicode.data + kUcvtLeadFlagsOffset;
        fWinTrailFlags = fWinToUnicode.data + kUcvtTrailFlagsOffset;
    }
    // Moving the unique_ptr hands over ownership without moving the mapped file object, so the
    // table and flag pointers taken above stay valid.
    fFile = std::move(file);
    BuildUnits();
    return 0;
}

void VIntlConverterData::BuildUnits()
{
    if (fFromFile == 0 || fKind != kUcvtKindSingleByte)
        return;
    // The entries hold references, so the units set in the loop reach the member tables. They
    // point to arrays inside this object and are valid only as long as it lives.
    const struct {
        VIntlTable& table;
        uint16_t* units;
    } tables[] = {{fMacToUnicode, fMacUnits}, {fWinToUnicode, fWinUnits}};
    for (const auto& entry : tables) {
        if (entry.table.data == nullptr)
            continue;
        BuildSingleByteUnits(entry.table, entry.units);
        entry.table.units = entry.units;
    }
}

bool VIntlConverterData::LoadTablesFromResources()
{
    FreeCopies();
    const int16_t id = static_cast<int16_t>(fConverterId);
    fMacToUnicode = CopyResource(kConverterResMacToUnicode, id, fCopies[0]);
    fUnicodeToMac = CopyResource(kConverterResUnicodeToMac, id, fCopies[1]);
    fWinToUnicode = CopyResource(kConverterResWinToUnicode, id, fCopies[2]);
    fUnicodeToWin = CopyResource(kConverterResUnicodeToWin, id, fCopies[3]);
    // Set even when some resources were absent, so that FreeCopies empties whatever was copied.
    fOwnsCopies = 1;
    fKind = GetKind();
    // A partial set is kept although the answer is false.
    return fMacToUnicode.data != nullptr && fUnicodeToMac.data != nullptr
        && fWinToUnicode.data != nullptr && fUnicodeToWin.data != nullptr;
}

// --- questions ---

int16_t VIntlConverterData::GetKind() const
{
    const VIntlTable& table = fUnicodeToMac;
    // After MapConverterFile this is the stored kind, where every number but 1 has become
    // kUcvtKindDoubleByte.
    if (fFromFile != 0 && fKind != 0)
        return fKind;
    if (fFromFile != 0) {
        if (table.data == nullptr || table.size < kUcvtTableHeaderSize)
            return 0;
        return static_cast<int16_t>(UcvtRead16(table.data + kUcvtTableKindOffset));
    }
    if (table.data == nullptr || table.size < 2)
        return 0;
    uint16_t n;
    // The kind of a resource table is its first two bytes in the machine's own order; memcpy reads
    // them without needing alignment.
    std::memcpy(&n, table.data, sizeof n);
    return static_cast<int16_t>(n);
}

VIntlDecoder VIntlConverterData::Decoder() const
{
    if (fFromFile == 0)
        return DecodeFromResource;
    // Every kind but single-byte gets the double-byte coder, matching the layout chosen when the
    // file was mapped.
    return fKind == kUcvtKindSingleByte ? DecodeSingleByte : DecodeDoubleByte;
}

VIntlEncoder VIntlConverterData::Encoder() const
{
    if (fFromFile == 0)
        return EncodeFromResource;
    return fKind == kUcvtKindSingleByte ? EncodeSingleByte : EncodeDoubleByte;
}

bool VIntlConverterData::IsLeadByte(const uint8_t* byte, bool windows) const
{
    const uint8_t* flags = windows ? fWinLeadFlags : fMacLeadFlags;
    if (byte == nullptr || flags == nullptr)
        return false;
    // Only the value 1 marks a lead byte; the flags are null for resource tables and single-byte
    // files, which therefore have none.
    return flags[*byte] == 1;
}

int16_t VIntlConverterData::ByteKindAt(const uint8_t* text, int32_t offset, bool windows) const
{
    const uint8_t* lead = windows ? fWinLeadFlags : fMacLeadFlags;
    const uint8_t* trail = windows ? fWinTrailFlags : fMacTrailFlags;
    if (text == nullptr || offset < 0 || lead == nullptr || trail == nullptr)
        return 0;
    int32_t i = 0;
    while (i < offset) {
        // The scan starts at the beginning because one byte value may be flagged both lead and
        // trail. With three such bytes, offset 1 answers 1 as the end of the first pair, while for
        // offset 2 the scan jumps from 0 to 2 and answers -1. The look at i + 1 never passes
        // offset, so text must be readable up to offset and no further.
        if (lead[text[i]] == 1 && trail[text[i + 1]] == 1) {
            if (i + 1 == offset)
                return 1;
            i += 2;
        } else {
            ++i;
        }
    }
    // A lead byte at offset is reported without checking that a trail byte follows it.
    return lead[text[offset]] == 1 ? -1 : 0;
}

void VIntlConverterData::GetDescriptor(VConverterDescriptor* out) const
{
    if (out == nullptr)
        return;
    // The pointers go out without sizes and without a reference, so the receiver must keep this
    // converter alive while using them.
    out->fromFile = fFromFile;
    out->macToUnicode = fMacToUnicode.data;
    out->unicodeToMac = fUnicodeToMac.data;
    out->unicodeToWindows = fUnicodeToWin.data;
    out->windowsToUnicode = fWinToUnicode.data;
}
