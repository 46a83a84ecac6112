/*
 * Keeps a registry of the project methods offered as web services, with the arguments each one
 * publishes. The method list, re-read from the method table or its resource, decides by its flags
 * which methods get a cell; a cell's arguments come from its stored resource or from a token scan
 * of the method's code, and a scan can write them back to that resource. Cells hang in hash chains
 * that own them, so a cell pointer lasts only until that method is removed or replaced. The SOAP
 * and WSDL walks share one entry list, so a First call must precede its Next calls, and a First
 * call of either walk re-reads the list for both.
 */
#include "web/PublishedMethods.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/MethodNameTables.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ResourceHelpers.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

ProcInfoManager* PublishedMethodRegistry = nullptr;

namespace {

// Doubles as the free-slot mark in the registry's type set and as "no declaration command in
// effect" in the scan.
constexpr uint8_t kTypeUndefined = 5;
constexpr size_t kMaxPublishedName = 31;
constexpr size_t kMaxStoredText = 254;

// The lengths are compared first, so the loop can index both strings. The casts keep bytes above
// 127 from reaching tolower as negative values, for which its result is undefined.
bool SameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The id is widened before abs, because -32768 has no positive 16-bit counterpart: it gives 32768
// % 43 = 2. Ids 5 and -5 share a chain, so a search must still compare the full id.
int32_t Bucket(int16_t id)
{
    return std::abs(int32_t(id)) % kPublishedBuckets;
}

// The decimal value of the digits at the start of text (as a Pascal-string
// reader would take them).
long LeadingNumber(const std::string& text)
{
    long value = 0;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // The bound stops the loop after at most nine significant digits, so the result stays below
    // 1000000000 and fits a 32-bit long. "12abc" gives 12, and text with no leading digits gives
    // 0.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 100000000; ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

} // namespace

bool IsPublishedArrayType(uint8_t type)
{
    return (type >= 14 && type <= 18) || type == 21 || type == 22;
}

bool IsValidPublishedName(const std::string& name)
{
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    return name.find(' ') == std::string::npos;
}

std::vector<PublishedMethodEntry> ReadPublishedMethodEntries()
{
    std::vector<PublishedMethodEntry> entries;
    Handle table = MethodTable;
    int32_t count = MethodTableCount;
    // The table in memory is preferred; without one the list is read from its resource, and the
    // entry count then follows from the handle's size.
    if (table == nullptr || *table == nullptr) {
        table = PseudoGetResource(kNamedMethodResourceType, 0, false);
        count = table != nullptr && *table != nullptr ? TbGetHandleSize(table) / kMethodEntrySize : 0;
    }
    if (table == nullptr || *table == nullptr)
        return entries;
    // The count kept beside the table may exceed what the block holds. Clipping it to whole
    // entries keeps the loop inside the block.
    count = std::min<int32_t>(count, TbGetHandleSize(table) / kMethodEntrySize);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = reinterpret_cast<const uint8_t*>(*table) + i * kMethodEntrySize;
        PublishedMethodEntry e;
        // The name is a Pascal string: the length byte comes first and is held to 31, so a bad
        // length cannot run into the fields behind it.
        e.name.assign(reinterpret_cast<const char*>(entry + 1), std::min<size_t>(entry[0], kMaxPublishedName));
        // Copied bytewise, as the id need not lie at an aligned address.
        std::memcpy(&e.id, entry + kMethodEntryIdOffset, 2);
        e.flags = entry[kMethodEntryFlagsOffset];
        entries.push_back(std::move(e));
    }
    return entries;
}

// --- arguments ---

const std::string& ProcInfoArgument::GetName()
{
    // A generated name is stored as if it had been set: index 2 gives "Vexo_arg2", and HasName
    // answers true from then on. A later SetIndex does not change it.
    if (!fHasName && fIndex >= 0)
        SetName("Vexo_arg" + std::to_string(fIndex));
    return fName;
}

const std::string& ProcInfoArgument::GetVariableText()
{
    if (!fHasVariable && fIndex >= 0) {
        fVariable = "$" + std::to_string(fIndex);
        fHasVariable = true;
    }
    return fVariable;
}

void ProcInfoArgument::SetVariableText(const std::string& text)
{
    fVariable = text;
    fHasVariable = true;
    // "$3" sets index 3, while a plain variable name leaves the index as it was. The digit test
    // keeps text such as "$name" from being taken for parameter 0.
    if (text.size() > 1 && text[0] == '$' && std::isdigit(static_cast<unsigned char>(text[1])))
        fIndex = int16_t(LeadingNumber(text.substr(1)));
}

// --- cells ---

void ProcInfoCell::ClearArguments()
{
    // Destroys the arguments, so pointers from NewArgument or the Find methods end here. The
    // documentation goes too, and the next GetDocumentation reads the design comment again.
    fArguments.clear();
    fDocumentation.clear();
    fHasDocumentation = false;
}

ProcInfoArgument* ProcInfoCell::NewArgument()
{
    // The cell owns the argument. Each one is allocated separately, so the pointer returned stays
    // good when the vector grows.
    fArguments.push_back(std::make_unique<ProcInfoArgument>());
    return fArguments.back().get();
}

int16_t ProcInfoCell::MaxInputIndex()
{
    // A result of 0 can mean no input argument or only one of index 0; callers cannot tell these
    // apart.
    int16_t highest = 0;
    for (auto& argument : fArguments)
        if (argument->IsInputParameter() && argument->Index() > highest)
            highest = argument->Index();
    return highest;
}

ProcInfoArgument* ProcInfoCell::FindArgumentByIndex(int16_t index)
{
    for (auto& argument : fArguments)
        if (argument->Index() == index)
            return argument.get();
    return nullptr;
}

ProcInfoArgument* ProcInfoCell::FindInputArgument(const std::string& name)
{
    // GetName gives an unnamed numbered parameter its generated name here, so a message can
    // address it as "Vexo_arg1" and the name then stays with the argument.
    for (auto& argument : fArguments)
        if (argument->Direction() == 0 && SameNoCase(argument->GetName(), name))
            return argument.get();
    return nullptr;
}

ProcInfoArgument* ProcInfoCell::FindOrAddArgument(const std::string& name)
{
    // HasName is tested before GetName so that the search does not generate names as a side
    // effect. The new argument returned on a miss is still unnamed; the caller has to set the
    // name.
    for (auto& argument : fArguments)
        if (argument->HasName() && SameNoCase(argument->GetName(), name))
            return argument.get();
    return NewArgument();
}

// An input $1 named "City" of type 2 becomes "IN", "City", "$1" and "2", each ended by a zero, and
// one more zero closes the list. The reader takes an empty string for the end, so an argument
// needs a name and a variable text for the records after it to be read back.
std::string ProcInfoCell::DeclarationsBytes()
{
    std::string bytes;
    auto add = [&](const std::string& text) {
        bytes.append(text.substr(0, kMaxStoredText));
        bytes.push_back('\0');
    };
    for (auto& argument : fArguments) {
        add(argument->Direction() == 1 ? "OUT" : "IN");
        add(argument->GetName());
        add(argument->GetVariableText());
        add(std::to_string(long(argument->Type())));
    }
    bytes.push_back('\0');
    return bytes;
}

void ProcInfoCell::ParseDeclarations(const uint8_t* bytes, size_t length)
{
    size_t at = 0;
    // The next zero-ended string; false at the end of the bytes or at an
    // empty string.
    auto next = [&](std::string* out) {
        if (at >= length)
            return false;
        const void* end = std::memchr(bytes + at, 0, length - at);
        // A last string without its zero runs to the end of the bytes. Stepping to stop + 1 then
        // puts the position past the length, and the next call answers false.
        const size_t stop = end != nullptr ? size_t(static_cast<const uint8_t*>(end) - bytes) : length;
        out->assign(reinterpret_cast<const char*>(bytes + at), stop - at);
        at = stop + 1;
        return !out->empty();
    };
    std::string text;
    while (next(&text)) {
        int32_t direction;
        // A string that is neither "IN" nor "OUT" is skipped, so reading picks up again at the
        // next direction word.
        if (text == "IN")
            direction = 0;
        else if (text == "OUT")
            direction = 1;
        else
            continue;
        if (!next(&text))
            return;
        text = text.substr(0, 255);
        // A record whose name the cell already has overwrites that argument instead of adding a
        // second one. If the bytes end within a record, the argument keeps the values set so far.
        ProcInfoArgument* argument = FindOrAddArgument(text);
        argument->SetName(text);
        argument->SetDirection(direction);
        if (!next(&text))
            return;
        argument->SetVariableText(text);
        if (!next(&text))
            return;
        // The type is stored as decimal text and only its low byte is kept.
        argument->SetType(uint8_t(LeadingNumber(text) & 0xFF));
    }
}

bool ProcInfoCell::LoadDeclarations()
{
    Handle resource = PseudoGetResource(kPublishedArgumentsType, fMethodId, false);
    if (resource == nullptr || *resource == nullptr)
        return false;
    const int32_t size = TbGetHandleSize(resource);
    // Parsing works on a copy, so it does not depend on the resource's block staying where it is.
    const std::string copy(reinterpret_cast<const char*>(*resource), size_t(std::max(size, 0)));
    ParseDeclarations(reinterpret_cast<const uint8_t*>(copy.data()), copy.size());
    return true;
}

void ProcInfoCell::WriteDeclarations()
{
    const std::string bytes = DeclarationsBytes();
    Handle resource = PseudoGetResource(kPublishedArgumentsType, fMethodId, false);
    if (resource != nullptr && *resource != nullptr) {
        // An existing resource is resized in place. The size is read back because the resize can
        // fail, and copying into a block that stayed smaller would write past its end.
        TbSetHandleSize(resource, int32_t(bytes.size()));
        if (TbGetHandleSize(resource) != int32_t(bytes.size()))
            return;
        std::memcpy(*resource, bytes.data(), bytes.size());
        PseudoResWriteKeepErr(resource, true);
        return;
    }
    OwnedHandle block(TbNewHandle(int32_t(bytes.size())));
    if (!block)
        return;
    std::memcpy(*block.Get(), bytes.data(), bytes.size());
    // The block's ownership passes to the resource layer here, so the handle to write is fetched
    // again rather than taken from the emptied owner.
    PseudoAddResource(std::move(block), kPublishedArgumentsType, fMethodId);
    Handle added = PseudoGetResource(kPublishedArgumentsType, fMethodId, false);
    if (added != nullptr)
        PseudoResWriteKeepErr(added, true);
}

std::string DesignCommentText(const uint8_t* bytes, size_t size)
{
    const auto read32 = [bytes, size](size_t at, uint32_t* value) {
        if (at > size || size - at < 4)
            return false;
        std::memcpy(value, bytes + at, 4);
        return true;
    };
    if (size < 4)
        return std::string();
    uint16_t kind = 0;
    // In a styled stream these two bytes are half of the 'HECO' mark and so never zero; that is
    // what lets one word tell the three forms apart.
    std::memcpy(&kind, bytes + 2, 2);
    if (kind == 0)
        return std::string();
    uint32_t length = 0;
    if (kind == 1) {
        if (!read32(4, &length))
            return std::string();
        // The successful read at offset 4 proves that size is at least 8, so the subtraction
        // cannot wrap. A stated length of 50 in a block of 20 bytes gives the 12 characters
        // present.
        const size_t present = std::min<size_t>(length, size - 8);
        return std::string(reinterpret_cast<const char*>(bytes + 8), present);
    }
    constexpr uint32_t kStyledVersion = 128;
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t scrap = 0;
    // The tests run in order: reading the scrap length at offset 8 proves at least 12 bytes, which
    // makes size - 12 valid in the last one.
    if (!read32(0, &magic) || magic != FourCC("HECO") || !read32(4, &version) || version != kStyledVersion
        || !read32(8, &scrap) || scrap > size - 12)
        return std::string();
    // With a scrap of 22 bytes the text length lies at offset 34 and the text starts at 38. A
    // length past the end gives an empty result here, not a shortened text.
    const size_t textAt = 12 + size_t(scrap);
    if (!read32(textAt, &length) || length > size - textAt - 4)
        return std::string();
    return std::string(reinterpret_cast<const char*>(bytes + textAt + 4), length);
}

std::string LoadMethodComment(int16_t methodId)
{
    constexpr uint32_t kMethodCommentType = FourCC("CCHE");
    Handle resource = PseudoGetResource(kMethodCommentType, methodId, false);
    if (resource == nullptr || *resource == nullptr)
        return std::string();
    const int32_t size = TbGetHandleSize(resource);
    return DesignCommentText(reinterpret_cast<const uint8_t*>(*resource), size_t(std::max(size, 0)));
}

const std::string& ProcInfoCell::GetDocumentation()
{
    // Only a comment that is not empty is kept. A method without one has its resource looked up at
    // each call, so a comment added later is still found.
    if (!fHasDocumentation) {
        const std::string comment = LoadMethodComment(fMethodId);
        if (!comment.empty())
            SetDocumentation(comment);
    }
    return fDocumentation;
}

// --- the registry ---

ProcInfoManager::ProcInfoManager()
{
    // Fills the set with the free-slot mark; PrepareWsdl puts types in from the front, so the
    // first such mark ends the list.
    std::memset(fTypeSet, kTypeUndefined, sizeof fTypeSet);
}

ProcInfoManager::~ProcInfoManager()
{
    for (ProcInfoCell*& head : fBuckets) {
        while (head != nullptr) {
            // The link is saved before the delete, as it lives inside the cell being freed.
            ProcInfoCell* next = head->next;
            delete head;
            head = next;
        }
    }
}

// The cell before the match is null both for the head of a chain and when nothing is found, so
// callers must test the returned cell first.
ProcInfoCell* ProcInfoManager::FindCell(int16_t methodId, ProcInfoCell** previous)
{
    ProcInfoCell* before = nullptr;
    for (ProcInfoCell* cell = fBuckets[Bucket(methodId)]; cell != nullptr; cell = cell->next) {
        if (cell->MethodId() == methodId) {
            if (previous != nullptr)
                *previous = before;
            return cell;
        }
        before = cell;
    }
    if (previous != nullptr)
        *previous = nullptr;
    return nullptr;
}

void ProcInfoManager::InsertCell(ProcInfoCell* cell)
{
    // Removing first keeps one cell per id. The cell passed in must not already be in the
    // registry, since this call would delete it before it is linked.
    RemoveCell(cell->MethodId());
    ProcInfoCell*& head = fBuckets[Bucket(cell->MethodId())];
    cell->next = head;
    head = cell;
}

void ProcInfoManager::RemoveCell(int16_t methodId)
{
    ProcInfoCell* previous = nullptr;
    ProcInfoCell* cell = FindCell(methodId, &previous);
    if (cell == nullptr)
        return;
    // A null predecessor means that the cell heads its chain, so the bucket itself must move on to
    // the next cell.
    if (previous != nullptr)
        previous->next = cell->next;
    else
        fBuckets[Bucket(methodId)] = cell->next;
    delete cell;
}

int32_t ProcInfoManager::NextWithFlags(int32_t from, bool wsdl)
{
    // The SOAP walk needs only the web service flag. The WSDL walk needs both flags and a valid
    // name, and it logs a rejected name only while PrepareWsdl has collection switched on, so
    // other walks add no messages.
    for (int32_t i = from; i < int32_t(fEntries.size()); ++i) {
        const PublishedMethodEntry& e = fEntries[size_t(i)];
        if (!wsdl) {
            if ((e.flags & kMethodFlagWebService) != 0)
                return i;
            continue;
        }
        if ((e.flags & (kMethodFlagWebService | kMethodFlagInWsdl)) != (kMethodFlagWebService | kMethodFlagInWsdl))
            continue;
        if (IsValidPublishedName(e.name))
            return i;
        if (fCollectErrors == 1)
            fWsdlErrors += "\tThe method \"" + e.name
                + "\" could not be published because its name is not conform to the XML specs for tags.\n";
    }
    return -1;
}

int32_t ProcInfoManager::FirstSoapMethod()
{
    fEntries = ReadPublishedMethodEntries();
    fSoapCursor = NextWithFlags(0, false);
    return fSoapCursor;
}

int32_t ProcInfoManager::NextSoapMethod()
{
    // Once a walk has ended at -1 it stays there; without the test, -1 + 1 would start it again at
    // entry 0.
    fSoapCursor = fSoapCursor < 0 ? -1 : NextWithFlags(fSoapCursor + 1, false);
    return fSoapCursor;
}

int32_t ProcInfoManager::FirstWsdlMethod()
{
    fEntries = ReadPublishedMethodEntries();
    fWsdlCursor = NextWithFlags(0, true);
    return fWsdlCursor;
}

int32_t ProcInfoManager::NextWsdlMethod()
{
    fWsdlCursor = fWsdlCursor < 0 ? -1 : NextWithFlags(fWsdlCursor + 1, true);
    return fWsdlCursor;
}

ProcInfoCell* ProcInfoManager::FindCellByName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxPublishedName)
        return nullptr;
    // This uses the shared SOAP cursor and re-reads the entries, so it must not be called from
    // inside another SOAP walk. The first matching name decides, and the result is null if that
    // method has no cell.
    for (int32_t i = FirstSoapMethod(); i >= 0; i = NextSoapMethod())
        if (SameNoCase(fEntries[size_t(i)].name, name))
            return FindCell(fEntries[size_t(i)].id);
    return nullptr;
}

ProcInfoCell* ProcInfoManager::NewNamedCell(const PublishedMethodEntry& entry)
{
    auto* cell = new ProcInfoCell(entry.id);
    cell->SetName(entry.name);
    return cell;
}

void ProcInfoManager::FillFromResources()
{
    // Write is false in the scan, so filling the registry stores no resources.
    for (int32_t i = FirstSoapMethod(); i >= 0; i = NextSoapMethod()) {
        const PublishedMethodEntry entry = fEntries[size_t(i)];
        ProcInfoCell* cell = NewNamedCell(entry);
        // A structure built outside the design editors carries no stored
        // arguments: they are read from the method's code.
        if (!cell->LoadDeclarations())
            ScanDeclarations(cell, false);
        InsertCell(cell);
    }
}

bool ProcInfoManager::PrepareWsdl()
{
    fWsdlErrors.clear();
    // Set for the length of this walk only, so each badly named method is logged once per
    // preparation.
    fCollectErrors = 1;
    for (int32_t i = FirstWsdlMethod(); i >= 0; i = NextWsdlMethod()) {
        ProcInfoCell* cell = FindCell(fEntries[size_t(i)].id);
        if (cell == nullptr)
            continue;
        for (int32_t a = 0; a < cell->CountArguments(); ++a) {
            const uint8_t type = cell->ArgumentAt(a)->Type();
            // Keeps one slot per distinct type: arguments of types 9, 2 and 9 leave 9, 2 and then
            // free marks. An argument of type 5 equals the first free slot and adds nothing. When
            // all the slots are taken, a further type is dropped.
            for (uint8_t& slot : fTypeSet) {
                if (slot == type)
                    break;
                if (slot == kTypeUndefined) {
                    slot = type;
                    break;
                }
            }
        }
    }
    fCollectErrors = 0;
    return !fWsdlErrors.empty();
}

void ProcInfoManager::RefreshFromNotice(int16_t methodId)
{
    // The list goes into a local vector, so a notice does not disturb the entries of a walk in
    // progress.
    const std::vector<PublishedMethodEntry> entries = ReadPublishedMethodEntries();
    for (const PublishedMethodEntry& entry : entries) {
        if (entry.id != methodId)
            continue;
        const bool offered = (entry.flags & kMethodFlagWebService) != 0;
        ProcInfoCell* cell = FindCell(methodId);
        // A known cell is refilled in place, so pointers to the cell stay good but pointers to its
        // arguments do not. A method newly offered has its code scanned and the result stored.
        if (cell != nullptr) {
            if (!offered) {
                RemoveCell(methodId);
                return;
            }
            cell->ClearArguments();
            cell->SetName(entry.name);
            (void)cell->LoadDeclarations();   // without one the cell keeps no arguments
        } else if (offered) {
            cell = NewNamedCell(entry);
            ScanDeclarations(cell, true);
            InsertCell(cell);
        }
        return;
    }
}

void ProcInfoManager::Update(int32_t index, bool write)
{
    // The index refers to this fresh list, not to the entries of the last walk; one out of range
    // is ignored.
    const std::vector<PublishedMethodEntry> entries = ReadPublishedMethodEntries();
    if (index < 0 || index >= int32_t(entries.size()))
        return;
    const PublishedMethodEntry& entry = entries[size_t(index)];
    const bool offered = (entry.flags & kMethodFlagWebService) != 0;
    ProcInfoCell* cell = FindCell(entry.id);
    if (cell != nullptr && !offered) {
        RemoveCell(entry.id);
    } else if (cell != nullptr) {
        // The scan adds to whatever the cell holds, so the old arguments must go first or removed
        // declarations would remain.
        cell->ClearArguments();
        cell->SetName(entry.name);
        ScanDeclarations(cell, write);
    } else if (offered) {
        cell = NewNamedCell(entry);
        ScanDeclarations(cell, write);
        InsertCell(cell);
    }
}

void ProcInfoManager::UpdateMethodAt(int32_t index, bool write)
{
    Update(index, write);
}

void ProcInfoManager::UpdateMethod(int16_t methodId, bool write)
{
    const std::vector<PublishedMethodEntry> entries = ReadPublishedMethodEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id == methodId) {
            Update(int32_t(i), write);
            return;
        }
}

// Expects a cell without arguments. If the code cannot be loaded and write is set, the resource is
// stored with just its closing zero byte. The loader's signed count is handed back unchanged on
// release.
void ProcInfoManager::ScanDeclarations(ProcInfoCell* cell, bool write)
{
    int16_t count = 0;
    Handle lines = LoadMethodCode(cell->MethodId(), &count);
    if (lines != nullptr) {
        ScanDeclarationLines(lines, count, cell);
        ReleaseMethodCode(cell->MethodId(), lines, count);
    }
    if (write)
        cell->WriteDeclarations();
}

// --- the declarations scan ---

namespace {

// What the scan knows of one code line. The marks are the parameters $0 to $99 named by the
// current statement. The web service state goes 1 after the command, 2 after the parameter or
// variable, 3 after the type and 4 after the direction, when the next string is the published
// name.
struct ScanState {
    uint8_t declaredType = kTypeUndefined;
    bool marks[100] = {};
    int32_t soapState = 0;
    int32_t direction = 0;
    std::string publishedName;
    std::string variableName;
    int16_t opened = 0;
    int16_t closed = 0;

    // Leaves the two parenthesis counts alone: they run over the whole line and are compared with
    // each other at each closing one.
    void ClearStatement()
    {
        std::memset(marks, 0, sizeof marks);
        publishedName.clear();
        variableName.clear();
        direction = 0;
        soapState = 0;
        declaredType = kTypeUndefined;
    }
};

uint8_t DeclaredTypeOf(int16_t command)
{
    switch (command) {
    case 282:
    case 283: return 9;
    case 284:
    case 293: return 2;
    case 285: return 1;
    case 305: return 6;
    case 306: return 11;
    case 307: return 4;
    case 604: return 30;
    default: return kTypeUndefined;
    }
}

// The length byte is at offset 2 and the characters start at 3.
std::string TokenName(const uint8_t* token, size_t capacity)
{
    const size_t length = std::min<size_t>(token[2], capacity);
    return std::string(reinterpret_cast<const char*>(token + 3), length);
}

// The value a literal gives as a type or direction: its number, or the
// number its text holds; false for a literal that holds none.
bool LiteralValue(const TokenBuffer& token, long* value)
{
    const uint8_t subtype = token.bytes[2];
    if (subtype == kConstantLongint) {
        int32_t v = 0;
        std::memcpy(&v, token.bytes + 4, 4);
        *value = v;
        return true;
    }
    if (subtype == kConstantReal) {
        double v = 0;
        std::memcpy(&v, token.bytes + 4, sizeof v);
        *value = long(v);
        return true;
    }
    if (subtype == kConstantString) {
        const std::string text(reinterpret_cast<const char*>(token.bytes + 5), std::min<size_t>(token.bytes[4], 81));
        // The text must start with a digit: "2" gives 2, but "-1" and "out" give no value, though
        // the number reader itself would accept a sign.
        if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
            return false;
        *value = LeadingNumber(text);
        return true;
    }
    return false;
}

// Marked parameters come first and end the call; the variable branch is reached only with no mark
// set. For a parameter the direction follows from its number, $0 being the output, and the
// direction literal is not used.
void ApplyStatement(ScanState& s, ProcInfoCell* cell)
{
    bool anyMark = false;
    for (bool mark : s.marks)
        anyMark = anyMark || mark;
    if (anyMark) {
        for (int16_t n = 0; n < 100; ++n) {
            if (!s.marks[n])
                continue;
            // Declarations of the same parameter meet in one argument: a type command for $1 and a
            // later web service declaration of $1 fill the same entry, and the later type replaces
            // the earlier.
            ProcInfoArgument* argument = cell->FindArgumentByIndex(n);
            if (argument == nullptr)
                argument = cell->NewArgument();
            argument->SetIndex(n);
            argument->SetDirection(n == 0 ? 1 : 0);
            argument->SetType(s.declaredType);
            // A plain type declaration carries no name, so one set by an earlier statement is
            // kept.
            if (!s.publishedName.empty())
                argument->SetName(s.publishedName);
        }
        return;
    }
    if (s.variableName.empty())
        return;
    // With a published name, a repeated declaration updates the argument of that name. Without one
    // a new argument is added, named after the variable.
    ProcInfoArgument* argument = s.publishedName.empty() ? cell->NewArgument() : cell->FindOrAddArgument(s.publishedName);
    argument->SetDirection(s.direction);
    argument->SetType(s.declaredType);
    argument->SetName(s.publishedName.empty() ? s.variableName : s.publishedName);
    argument->SetVariableText(s.variableName);
}

} // namespace

void ScanDeclarationLines(Handle lines, int16_t count, ProcInfoCell* cell)
{
    if (lines == nullptr || *lines == nullptr)
        return;
    // The sign of the count does not matter here. The number is also held to the line handles the
    // block really has.
    const int32_t lineCount = std::min<int32_t>(std::abs(int32_t(count)),
        TbGetHandleSize(lines) / int32_t(sizeof(Handle)));
    for (int32_t l = 0; l < lineCount; ++l) {
        Handle line = nullptr;
        std::memcpy(&line, *lines + size_t(l) * sizeof(Handle), sizeof line);
        if (line == nullptr)
            return;
        // A new state for each line, so an unfinished statement does not carry over to the next.
        ScanState s;
        int16_t position = 0;
        // A bound on the tokens read from one line, so that the loop ends even if no end token
        // arrives.
        for (int32_t guard = 0; guard < 100000; ++guard) {
            TokenBuffer token;
            CopyNextToken(line, &token, &position);
            const uint8_t kind = token.bytes[0];
            if (kind == TokEnd)
                break;
            switch (kind) {
            case TokCommand: {
                int16_t command = 0;
                std::memcpy(&command, token.bytes + 2, 2);
                // For example, 782 ( $1 ; 8 ; 1 ; "City" ) marks $1, takes 8 as type 9, reads
                // direction 1 and name "City", and the closing parenthesis stores it as an input
                // argument.
                if (command == kCommandWebServiceDeclaration)
                    s.soapState = 1;
                else
                    s.declaredType = DeclaredTypeOf(command);
                break;
            }
            case TokOpenParen:
                ++s.opened;
                break;
            case TokCloseParen:
                ++s.closed;
                // Applied only when the parentheses balance and a declaration was seen. The web
                // service state counts by itself, so a declaration whose type is not a readable
                // literal is still stored, with the undefined type.
                if ((s.declaredType != kTypeUndefined || s.soapState > 0) && s.opened == s.closed)
                    ApplyStatement(s, cell);
                s.ClearStatement();
                break;
            case TokSemicolon:
                break;
            case TokParameter: {
                int16_t n = 0;
                std::memcpy(&n, token.bytes + 2, 2);
                // A type command may name several parameters, as in 283 ( $1 ; $2 ), and each is
                // marked. A web service declaration takes one as its first argument. The range
                // test protects the array of 100 marks.
                if ((s.declaredType == kTypeUndefined && s.soapState != 1) || n < 0 || n >= 100)
                    break;
                s.marks[n] = true;
                if (s.soapState == 1)
                    s.soapState = 2;
                break;
            }
            case TokProcessVar:
            case TokLocalVar:
            case TokInterprocessVar:
                if (s.soapState == 1) {
                    s.variableName = TokenName(token.bytes, 255);
                    s.soapState = 2;
                }
                break;
            case TokConstant:
            case TokConstantRef: {
                long value = 0;
                // A constant reference carries no value read here, yet it still moves the state
                // on, so the literals after it keep their places.
                const bool known = kind == TokConstant && LiteralValue(token, &value);
                if (s.soapState == 2) {
                    // A type value of 8 is stored as 9, the type that commands 282 and 283 give.
                    if (known)
                        s.declaredType = uint8_t(value == 8 ? 9 : value);
                    s.soapState = 3;
                } else if (s.soapState == 3) {
                    // Only a value of 2 means output; other values and unreadable ones count as
                    // input.
                    s.direction = known && value == 2 ? 1 : 0;
                    s.soapState = 4;
                } else if (s.soapState == 4 && kind == TokConstant && token.bytes[2] == kConstantString) {
                    s.publishedName.assign(reinterpret_cast<const char*>(token.bytes + 5),
                        std::min<size_t>(token.bytes[4], kMaxPublishedName));
                }
                break;
            }
            default:
                // A token of another kind cancels a pending type, so parameters after it are not
                // taken as declared by that command. The web service state is left as it is.
                s.declaredType = kTypeUndefined;
                break;
            }
        }
    }
}

// --- the registry's life ---

void CreatePublishedMethodRegistry()
{
    // Frees the registry of an earlier database first. The pointer is set before the filling, so
    // the registry can already be reached while its cells are added.
    DisposePublishedMethodRegistry();
    PublishedMethodRegistry = new ProcInfoManager();
    PublishedMethodRegistry->FillFromResources();
}

void DisposePublishedMethodRegistry()
{
    delete PublishedMethodRegistry;
    PublishedMethodRegistry = nullptr;
}

void OnPrToResourceChanged(uint32_t type, int16_t id, int16_t kind)
{
    if (PublishedMethodRegistry == nullptr || type != kPublishedArgumentsType)
        return;
    // Kind 3 drops the cell whatever the method's flags say; other kinds re-read the method, which
    // may add, refill or remove its cell.
    if (kind == 3)
        PublishedMethodRegistry->RemoveCell(id);
    else
        PublishedMethodRegistry->RefreshFromNotice(id);
}
