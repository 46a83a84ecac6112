/*
 * Tokenizes a description's methods and stores them in a structure file with their table,
 * comments, web settings and the tables' access groups; a separate function writes the small image
 * file that carries the database's name. WriteStructureMethods first checks the names its
 * statements refer to, then tokenizes every method, and only then opens the store to remove the
 * former methods and put the new ones. The tokenizer asks for names and definitions through
 * delegates that read the shared pointer sTool, so it must be set for as long as they are
 * installed. The structure directory must already be in the file, since it is read back and
 * changed.
 */
#include "tools/kqstructure/program/StructureMethodCode.h"

#include "server/ServedUsers.h"
#include "server/ServerResourceStore.h"
#include "tools/kqstructure/StructureTextMethods.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/Tokenizer.h"

#include "structure/MethodCode.h"
#include "structure/StructureWriter.h"

#include "protocol/StructureFormat.h"

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

// A method's design comment: resource 'CCHE' with the method's id, in the
// styled form the comment editor writes ('HECO', 128, the style scrap of no
// runs, the text, then the selection's four longs), in this machine's order.
constexpr uint32_t kMethodCommentType = kMethodCodeCompanionType;

// Lays the parts out one after another without padding. The text "Hi" gives 36 bytes: 12 for the
// three leading longs, 2 for the empty style scrap, 4 for the text's length, 2 for the text and 16
// for the selection.
std::vector<uint8_t> StyledCommentBytes(const std::string& text)
{
    std::vector<uint8_t> out;
    // Appends by growing the vector and copying, which needs no alignment: after the two scrap
    // bytes the next long starts at offset 14.
    const auto put32 = [&out](uint32_t value) {
        const size_t at = out.size();
        out.resize(at + 4);
        std::memcpy(out.data() + at, &value, 4);
    };
    put32(FourCC("HECO"));
    put32(128);
    put32(2);             // the style scrap: a count of 0 runs
    out.push_back(0);
    out.push_back(0);
    put32(uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    for (int i = 0; i < 4; ++i)
        put32(0);
    return out;
}

constexpr uint32_t kMethodTableType = FourCC("TPKQ");
constexpr uint32_t kMenuBarListType = FourCC("LIBA");
// An entry holds the name as a Pascal string from byte 0, the method's id as a word at 32, its
// flags byte at 34 and a group word at 40. Bytes that are not set stay zero.
constexpr int32_t kMethodEntrySize = 44;
constexpr int32_t kMethodEntryIdOffset = 32;
constexpr int32_t kMethodEntryGroupOffset = 40;
constexpr int32_t kMethodEntryFlagsOffset = 34;
constexpr int32_t kFormatByte = 4;
constexpr uint8_t kCurrentFormat = 15;

// The description's structure as the tokenizer sees it: the definitions'
// bytes in blocks by resource id, the tables by number, the methods by name.
struct ToolStructure {
    // Owns the blocks; tableOf and tables only borrow their handles, so this map must live as long
    // as they are used. It holds every table definition resource by id, which is how
    // SubtableDefinition finds those that belong to no table.
    std::map<int16_t, OwnedHandle> definitions;
    std::map<Handle, int16_t> tableOf;
    std::vector<Handle> tables;
    std::vector<std::string> tableNames;
    // Borrowed from the caller of WriteStructureMethods. ToolNames reads it without a null check,
    // so it is set before the hooks are installed.
    const StructureMethodsDescription* methods = nullptr;
};
// Points to a local of WriteStructureMethods and is null except while that function tokenizes. The
// delegates use it unchecked.
ToolStructure* sTool = nullptr;

// Copies the bytes because a word inside a definition need not be aligned. It reads this machine's
// byte order, so the blocks it is used on must be built in that order.
int16_t Word(const uint8_t* at)
{
    int16_t value;
    std::memcpy(&value, at, 2);
    return value;
}

// Finds a field's entry by its number, counted from 1: field 3 starts two entries after the
// header. Both the definition's own field count and the block's real size are checked, so a count
// larger than the block gives nullptr and not a read past the end. The result points into the
// block and is good only while the definition lives.
const uint8_t* FieldEntry(Handle definition, int16_t field)
{
    if (definition == nullptr || *definition == nullptr || field < 1)
        return nullptr;
    const int32_t size = TbGetHandleSize(definition);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*definition);
    if (size < kTableDefHeaderSize || field > Word(bytes + kTableDefFieldCount))
        return nullptr;
    const int32_t at = kTableDefHeaderSize + (field - 1) * kFieldEntrySize;
    return at + kFieldEntrySize <= size ? bytes + at : nullptr;
}

// Cuts the text at 255 characters, the most a length byte can tell. The caller's buffer must hold
// the length byte and the characters; "Name" takes 5 bytes.
void SetPascal(unsigned char* out, const std::string& text)
{
    out[0] = uint8_t(text.size() > 255 ? 255 : text.size());
    std::memcpy(out + 1, text.data(), out[0]);
}

// Only the letters a to z are folded, by subtracting 32 ('a', 97, becomes 'A', 65); other bytes
// must be equal. A name b longer than 255 never matches, since a's length is one byte.
bool SameNameIgnoringCase(const unsigned char* a, const std::string& b)
{
    if (a[0] != b.size())
        return false;
    for (size_t i = 0; i < b.size(); ++i) {
        unsigned char x = a[i + 1], y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// The names of the tables, fields, methods and plug-in commands the
// description gives.
class ToolNames final : public NullTokenizerDelegate {
public:
    bool TableName(int16_t table, bool, unsigned char* name) override
    {
        if (table < 1 || size_t(table) > sTool->tableNames.size())
            return false;
        SetPascal(name, sTool->tableNames[size_t(table - 1)]);
        return true;
    }
    // Copies the whole fixed-size name out of the entry and then limits its length byte, so a
    // damaged length cannot point beyond the copied bytes. The caller's buffer must hold
    // kFieldNameSize bytes.
    bool FieldName(Handle definition, int16_t field, bool, unsigned char* name) override
    {
        const uint8_t* entry = FieldEntry(definition, field);
        if (entry == nullptr)
            return false;
        std::memcpy(name, entry + kFieldName, size_t(kFieldNameSize));
        if (name[0] > kFieldNameSize - 1)
            name[0] = kFieldNameSize - 1;
        return true;
    }
    // Goes by the handle itself, not by the definition's contents. A subtable's definition has no
    // entry in tableOf and gives 0, which is no table's number.
    int16_t TableNumberOf(Handle definition) override
    {
        auto found = sTool->tableOf.find(definition);
        return found != sTool->tableOf.end() ? found->second : int16_t(0);
    }
    // The commands of the plug-ins the description names, numbered from 1
    // in the order given.
    int16_t FindPluginCommand(const unsigned char* name) override
    {
        // The count runs on across the plug-ins: with 2 commands in the first and 3 in the second,
        // the second one's first command is 3. PluginCommandAt must walk in the same order, or a
        // number would come back as another command.
        int16_t index = 0;
        for (const PluginCommandsDescription& plugin : sTool->methods->plugins)
            for (const std::string& command : plugin.commands) {
                ++index;
                if (SameNameIgnoringCase(name, command))
                    return index;
            }
        return 0;
    }
    // The reverse of FindPluginCommand. With plug-ins of 2 and 3 commands, index 4 gives the
    // second plug-in's id and command 2, because the command is numbered within its plug-in. An
    // index out of range gives false and leaves the outputs alone.
    bool PluginCommandAt(int16_t index, unsigned char* name, int16_t* pluginId, int16_t* command) override
    {
        int16_t at = 0;
        for (const PluginCommandsDescription& plugin : sTool->methods->plugins)
            for (size_t i = 0; i < plugin.commands.size(); ++i)
                if (++at == index) {
                    SetPascal(name, plugin.commands[i]);
                    *pluginId = plugin.id;
                    *command = int16_t(i + 1);
                    return true;
                }
        return false;
    }
    // Case is ignored in the search, but the name handed back is spelled as in the description,
    // whatever the calling line wrote. The first match wins.
    bool FindMethod(const unsigned char* name, unsigned char* storedName) override
    {
        for (const MethodDescription& method : sTool->methods->methods)
            if (SameNameIgnoringCase(name, method.name)) {
                SetPascal(storedName, method.name);
                return true;
            }
        return false;
    }
};

// The two delegates are static because they are handed over by reference and used after this
// function returns. They keep no data of their own; each call reads whatever sTool points to at
// that time.
void InstallToolHooks()
{
    // Inside this function the name hides the namespace's ToolStructure; sTool still points to
    // that outer type.
    struct ToolStructure final : NullCodeStructureDelegate {
        // The number of commands is the count word at the start of the 'STR#' list, so the
        // program's resource file has to be open while methods are tokenized. A missing list or a
        // negative count gives 0.
        int16_t CommandCount() override
        {
            Handle list = TbGetResource(FourCC("STR#"), LanguageNamesListID);
            if (list == nullptr || *list == nullptr || TbGetHandleSize(list) < 2)
                return 0;
            const int16_t count = Word(reinterpret_cast<const uint8_t*>(*list));
            return count > 0 ? count : int16_t(0);
        }
        int16_t TableCount() override { return int16_t(sTool->tables.size()); }
        Handle TableDefinition(int16_t table) override
        {
            return table >= 1 && size_t(table) <= sTool->tables.size() ? sTool->tables[size_t(table - 1)] : nullptr;
        }
        int16_t FieldCount(Handle definition) override
        {
            if (definition == nullptr || *definition == nullptr || TbGetHandleSize(definition) < 2)
                return 0;
            return Word(reinterpret_cast<const uint8_t*>(*definition));
        }
        // -1 stands for a field that does not exist, because 0 to 255 can all come from the
        // entry's type byte.
        int16_t FieldType(Handle definition, int16_t field) override
        {
            const uint8_t* entry = FieldEntry(definition, field);
            return entry != nullptr ? int16_t(entry[kFieldType]) : int16_t(-1);
        }
        // Follows the definition id in a subtable field's entry. The lookup uses find, since the
        // map's [] would add an empty block for an unknown id.
        Handle SubtableDefinition(Handle definition, int16_t field) override
        {
            const uint8_t* entry = FieldEntry(definition, field);
            if (entry == nullptr || entry[kFieldType] != kSubtableFieldType)
                return nullptr;
            auto found = sTool->definitions.find(Word(entry + kFieldSubtableDefId));
            return found != sTool->definitions.end() ? found->second.Get() : nullptr;
        }
    };
    static ToolStructure structure;
    SetCodeStructureDelegate(structure);

    static ToolNames names;
    SetTokenizerDelegate(names);
}

// Has to run before the ToolStructure goes out of scope, or the next tokenizer call would reach a
// dead object through sTool.
void RemoveHooks()
{
    ResetCodeStructureDelegate();
    ResetTokenizerDelegate();
}

// The group number of a group's name: k for the k-th group of the first
// table, -k of the second; 0 when there is none.
int16_t GroupNumber(const ServedUserTables& users, const std::string& name)
{
    // The match is exact, case included. The first table is searched first, so a name in both
    // gives the positive number; the third group of the second table gives -3. Numbers start at 1,
    // which leaves 0 free to mean not found.
    for (int32_t t = 0; t < 2; ++t)
        for (size_t g = 0; g < users.groups[t].size(); ++g) {
            const unsigned char* own = users.groups[t][g].name;
            if (own[0] == name.size() && std::memcmp(own + 1, name.data(), name.size()) == 0)
                return int16_t(t == 0 ? int32_t(g + 1) : -int32_t(g + 1));
        }
    return 0;
}

// Swaps the two bytes for the other order: 3 (0x0003) is stored as 0x0300, and -2 (0xFFFE) as
// 0xFEFF. The caller makes sure that two bytes exist at the offset.
void PutWordOrdered(std::vector<uint8_t>& bytes, size_t at, int16_t value, bool otherOrder)
{
    uint16_t v = uint16_t(value);
    if (otherOrder)
        v = uint16_t((v >> 8) | (v << 8));
    std::memcpy(bytes.data() + at, &v, 2);
}

// The method's code resource: each line tokenized into its block.
int16_t EncodeMethod(const MethodDescription& method, std::vector<uint8_t>* out, std::string* error)
{
    // Owns the lines' code blocks, while chunks holds only their bare handles. It must therefore
    // live until EncodeMethodChunks has read them.
    std::vector<OwnedHandle> lines;
    // Room for one handle is kept even for a method without lines, so the table never has size 0.
    OwnedHandle chunks(TbNewHandleClear(int32_t(std::max<size_t>(method.lines.size(), 1) * sizeof(Handle))));
    if (!chunks)
        return -108;
    for (size_t i = 0; i < method.lines.size(); ++i) {
        const std::string& text = method.lines[i];
        const int32_t at = method.line + int32_t(i) + 1;
        for (char c : text)
            if (static_cast<unsigned char>(c) >= 0x80) {
                *error = "line " + std::to_string(at) + ": method text is written in ASCII characters";
                return -1;
            }
        OwnedHandle source(TbNewHandle(int32_t(text.size())));
        OwnedHandle code(NewCodeBlock());
        if (!source || !code)
            return -108;
        if (!text.empty())
            std::memcpy(*source.Get(), text.data(), text.size());
        // CheckTokenizedText sets the offset counted from 0; the message adds 1 so that the first
        // character is character 1.
        int16_t offset = 0;
        const int16_t err = CheckTokenizedText(nullptr, code.Get(), source.Get(), int16_t(text.size()), 0, &offset);
        if (err != 0) {
            *error = "line " + std::to_string(at) + ": the line does not fit a code block (at character "
                + std::to_string(offset + 1) + ")";
            return err;
        }
        // The handle is taken before code is moved into lines, because the moved-from object no
        // longer owns it.
        Handle line = code.Get();
        std::memcpy(*chunks.Get() + i * sizeof(Handle), &line, sizeof line);
        lines.push_back(std::move(code));
    }
    OwnedHandle resource(TbNewHandle(0));
    Rect header{};
    // The count is passed negative: a method of 3 lines gives -3, and an empty one 0.
    const int16_t count = int16_t(-int32_t(method.lines.size()));
    const int16_t err = EncodeMethodChunks(header, count, chunks.Get(), resource.Get());
    if (err != 0) {
        *error = "line " + std::to_string(method.line) + ": the method's code does not fit its resource";
        return err;
    }
    // Copied out because resource frees its block on return.
    const auto* bytes = reinterpret_cast<const uint8_t*>(*resource.Get());
    out->assign(bytes, bytes + TbGetHandleSize(resource.Get()));
    return 0;
}

} // namespace

int16_t WriteStructureMethods(const char* path, const char* resourceFile, const StructureDescription& description,
    const StructureMethodsDescription& methods, const ServedUserTables& users, bool otherOrder, std::string* error)
{
    // The access statements name tables and groups that exist.
    std::vector<int16_t> loadGroups(description.tables.size(), 0);
    // Turns each access statement into a group number at its table's index. Tables without a
    // statement keep 0, and a later statement for the same table replaces an earlier one. Names
    // are compared exactly.
    for (const TableAccessDescription& access : methods.access) {
        size_t table = 0;
        while (table < description.tables.size() && description.tables[table].name != access.table)
            ++table;
        if (table == description.tables.size()) {
            *error = "line " + std::to_string(access.line) + ": no table \"" + access.table + "\"";
            return -1;
        }
        const int16_t group = GroupNumber(users, access.group);
        if (group == 0) {
            *error = "line " + std::to_string(access.line) + ": no group \"" + access.group + "\"";
            return -1;
        }
        loadGroups[table] = group;
    }
    // Checked here because the writing loop below only looks for comments that match a method; one
    // with a misspelled name would be dropped there without a word.
    for (const MethodCommentDescription& comment : methods.comments) {
        bool known = false;
        for (const MethodDescription& method : methods.methods)
            known = known || method.name == comment.method;
        if (!known) {
            *error = "line " + std::to_string(comment.line) + ": no method \"" + comment.method + "\"";
            return -1;
        }
    }
    // Checked ahead for the same reason as the comments: the flag loop below passes over a service
    // that matches no method.
    for (const WebServiceDescription& service : methods.webServices) {
        bool known = false;
        for (const MethodDescription& method : methods.methods)
            known = known || method.name == service.method;
        if (!known) {
            *error = "line " + std::to_string(service.line) + ": no method \"" + service.method + "\"";
            return -1;
        }
    }
    // The database-method table: the start-up by its name, the others as
    // declared; -1 where the database has none.
    std::vector<int16_t> databaseMethods(10, -1);
    // A method's id is its place in the description counted from 1, here and in everything written
    // below, so the first method is 1.
    for (size_t i = 0; i < methods.methods.size(); ++i)
        if (methods.methods[i].name == "On Startup")
            databaseMethods[0] = int16_t(i + 1);
    for (const DatabaseMethodDescription& declared : methods.databaseMethods) {
        size_t i = 0;
        while (i < methods.methods.size() && methods.methods[i].name != declared.method)
            ++i;
        if (i == methods.methods.size()) {
            *error = "line " + std::to_string(declared.line) + ": no method \"" + declared.method + "\"";
            return -1;
        }
        // Kinds count from 1 and must not exceed the vector's 10 places. A declaration of kind 1
        // replaces the method found by the name "On Startup".
        databaseMethods[size_t(declared.kind - 1)] = int16_t(i + 1);
    }
    if (!methods.methods.empty() && otherOrder) {
        *error = "methods are written in this machine's byte order only (leave out --other-order)";
        return -1;
    }

    // The code of each method, tokenized against the description.
    std::vector<std::vector<uint8_t>> codes;
    // A description without methods skips this whole block, so it can be built without the
    // program's resource file.
    if (!methods.methods.empty()) {
        std::vector<StructureResource> resources;
        // Built a second time only for the tokenizer and always in this machine's order (false),
        // because Word and the delegates read it that way.
        int16_t err = BuildStructureResources(description, false, &resources, error);
        if (err != 0)
            return err;
        const int16_t file = TbOpenResFile(resourceFile);
        if (file == -1) {
            *error = std::string("cannot open the program's resource file ") + resourceFile
                + " (the language's vocabulary)";
            return -1;
        }
        ToolStructure tool;
        tool.methods = &methods;
        for (StructureResource& r : resources) {
            if (r.type != kTableDefinitionType)
                continue;
            OwnedHandle block(TbNewHandle(int32_t(r.data.size())));
            if (!block)
                return -108;
            std::memcpy(*block.Get(), r.data.data(), r.data.size());
            tool.definitions[r.id] = std::move(block);
        }
        for (size_t t = 0; t < description.tables.size(); ++t) {
            // Relies on table number t + 1 having its definition under that same resource id. The
            // remaining definitions stay reachable by id only.
            Handle definition = tool.definitions[int16_t(t + 1)].Get();
            tool.tables.push_back(definition);
            tool.tableOf[definition] = int16_t(t + 1);
            tool.tableNames.push_back(description.tables[t].name);
        }
        // Set before the hooks go in, since the delegates use sTool without a check.
        sTool = &tool;
        InstallToolHooks();
        for (const MethodDescription& method : methods.methods) {
            codes.emplace_back();
            err = EncodeMethod(method, &codes.back(), error);
            // Leaves the loop and does not return, so that the hooks are removed, sTool cleared
            // and the resource file closed after a failure too.
            if (err != 0)
                break;
        }
        RemoveHooks();
        sTool = nullptr;
        TbCloseResFile(file);
        if (err != 0)
            return err;
    }

    ServerResourceStore store;
    int32_t ref = 0;
    int16_t err = store.AddFile(path, FourCC("BAS5"), &ref);
    store.DeferWrites();   // one write of the whole file at Flush
    if (err != 0) {
        *error = "cannot open the structure file";
        return err;
    }
    constexpr uint32_t kStamp = 1;
    // The former methods go.
    std::vector<ServerTypeMap> map;
    // Ids are given anew from 1, so without this a structure that shrinks from 7 methods to 5
    // would keep the code of 6 and 7. The ids come from a copy of the map, which the removals do
    // not disturb.
    err = store.Map(ref, &map);
    for (const ServerTypeMap& type : map)
        if (type.type == kMethodCodeType || type.type == kMethodTableType || type.type == kMethodCommentType)
            for (int16_t id : type.ids)
                if (err == 0)
                    err = store.Remove(ref, type.type, id, kStamp);
    // One zeroed entry per method in the order of their ids: 3 methods make 132 bytes.
    std::vector<uint8_t> table(methods.methods.size() * kMethodEntrySize, 0);
    for (size_t i = 0; i < methods.methods.size() && err == 0; ++i) {
        const int16_t id = int16_t(i + 1);
        uint8_t* entry = table.data() + i * kMethodEntrySize;
        SetPascal(entry, methods.methods[i].name);
        std::memcpy(entry + kMethodEntryIdOffset, &id, 2);
        const int16_t group = 0;
        std::memcpy(entry + kMethodEntryGroupOffset, &group, 2);
        entry[kMethodEntryFlagsOffset] = methods.methods[i].flags;
        // The web service flags: offered (0x02), listed in the WSDL (0x04).
        for (const WebServiceDescription& service : methods.webServices)
            if (service.method == methods.methods[i].name)
                entry[kMethodEntryIdOffset + 2] |= uint8_t(0x02 | (service.inWsdl ? 0x04 : 0));
        // codes runs parallel to methods.methods, one element per method, so the same index serves
        // both.
        err = store.Put(ref, kMethodCodeType, id, codes[i].data(), int32_t(codes[i].size()), kStamp);
        for (const MethodCommentDescription& comment : methods.comments)
            if (comment.method == methods.methods[i].name && err == 0) {
                const std::vector<uint8_t> bytes = StyledCommentBytes(comment.text);
                err = store.Put(ref, kMethodCommentType, id, bytes.data(), int32_t(bytes.size()), kStamp);
            }
    }
    if (err == 0)
        err = store.Put(ref, kMethodTableType, 0, table.data(), int32_t(table.size()), kStamp);
    // Ten words in this machine's order. That also holds for --other-order, where no methods are
    // allowed: all words are then -1, and 0xFFFF reads the same either way.
    if (err == 0)
        err = store.Put(ref, FourCC("DBPR"), 0, reinterpret_cast<const uint8_t*>(databaseMethods.data()),
            int32_t(databaseMethods.size() * 2), kStamp);
    for (const WebSettingDescription& setting : methods.webSettings) {
        // Packs the characters with the first in the highest byte: "ABCD" gives 0x41424344.
        uint32_t type = 0;
        for (char c : setting.type)
            type = (type << 8) | uint8_t(c);
        if (err == 0)
            err = store.Put(ref, type, -101, reinterpret_cast<const uint8_t*>(&setting.value), 4, kStamp);
    }
    // The directory: its format and the tables' access groups.
    std::vector<uint8_t> directory;
    uint32_t stamp = 0;
    if (err == 0)
        err = store.Get(ref, kStructureDirectoryType, 0, &directory, &stamp);
    // The tables' entries start at index 1, so 2 tables need room for 3 entries. The check must
    // come before the writes below, which go into the vector by offset.
    if (err == 0 && directory.size() < size_t(kDirectoryEntryBase + kDirectoryEntrySize * (loadGroups.size() + 1)))
        err = kErrStructureDamaged;
    if (err == 0) {
        directory[kFormatByte] = kCurrentFormat;
        for (size_t t = 0; t < loadGroups.size(); ++t)
            PutWordOrdered(directory, size_t(kDirectoryEntryBase + kDirectoryEntrySize * int32_t(t + 1)
                + kDirectoryEntryLoadGroup), loadGroups[t], otherOrder);
        err = store.Put(ref, kStructureDirectoryType, 0, directory.data(), int32_t(directory.size()), kStamp);
    }
    // A list that WriteFormResources has already stored is kept. Two zero bytes are a count of 0
    // in either byte order.
    if (err == 0 && !store.Exists(ref, kMenuBarListType, 0)) {
        const uint8_t none[2] = {0, 0};
        err = store.Put(ref, kMenuBarListType, 0, none, 2, kStamp);
    }
    // Reached with err 0 only if every put and removal before it succeeded.
    if (err == 0)
        err = store.Flush();
    // A more exact reason set earlier is kept; this one only fills an empty message.
    if (err != 0 && error->empty())
        *error = "cannot write the methods into the structure file";
    return err;
}

int16_t WriteStructureImage(const std::string& folder, const std::string& databaseName, std::string* error)
{
    // 255 is the longest name a Pascal string can hold, so SetPascal below cuts nothing off.
    if (databaseName.empty() || databaseName.size() > 255) {
        *error = "the database's name has 1 to 255 characters";
        return -1;
    }
    // A slash is added only where one is needed: "img" gives "img/structure.res", and an empty
    // folder gives a plain "structure.res" in the current one.
    const std::string path = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + "structure.res";
    // An older structure is replaced; when there is none there is nothing to remove.
    (void)std::remove(path.c_str());
    TbCreateResFile(path.c_str());
    const int16_t file = TbOpenResFile(path.c_str());
    if (file == -1) {
        *error = "cannot write the structure's image " + path;
        return TbResError() != 0 ? TbResError() : int16_t(-1);
    }
    const int16_t saved = TbCurResFile();
    TbUseResFile(file);
    // One byte more than the name, for its length byte.
    Handle name = TbNewHandle(int32_t(databaseName.size() + 1));
    int16_t err = name != nullptr ? int16_t(0) : int16_t(-108);
    if (name != nullptr) {
        SetPascal(reinterpret_cast<unsigned char*>(*name), databaseName);
        // The escape \x04 ends before the N, which is no hexadecimal digit, so the literal is the
        // length 4 followed by "Name".
        TbAddResource(name, FourCC("STR "), 128, reinterpret_cast<const unsigned char*>("\x04Name"));
        // Read right after the add, because later resource calls set the error anew.
        err = TbResError();
    }
    TbCloseResFile(file);
    TbUseResFile(saved);
    if (err != 0)
        *error = "cannot write the structure's image " + path;
    return err;
}
