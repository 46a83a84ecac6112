/*
 * Gives the tokenizer tests a small invented structure by answering two sets of runtime hooks from
 * one fixed field table. Constructing the object makes the program's resource file current, drops
 * cached lookups and sets the delegates; destroying it undoes this, so it has to outlive the code
 * under test. Table definitions are passed around as handles that are really addresses of one-byte
 * tags, and both delegates read the tag to find the matching rows. Because the delegates and
 * caches are global, two such objects must not overlap.
 */
#include "language/runtime/tests/LanguageTestStructure.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/Tokenizer.h"

#include "framework/core/StringLists.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>

namespace {

// A definition is a pointer to its tag; the hooks tell them apart by it.
char sCustomers = 1, sInvoices = 2, sOrders = 3, sNotes = 4;

// There is no memory block behind this handle: only TagOf may read it, and a toolbox call that
// treats it as a block would misread the tag.
Handle AsHandle(char& tag)
{
    return reinterpret_cast<Handle>(&tag);
}

char TagOf(Handle definition)
{
    return *reinterpret_cast<char*>(definition);
}

struct FieldEntry {
    char owner;
    int16_t number;
    const char* name;
    int16_t type;
};

// Numbers run from 1 within each owner. Type 7 marks the two subtable fields, and
// SubtableDefinition names the same two by hand, so a new subtable needs a change in both places.
const FieldEntry kFields[] = {
    {1, 1, "Name", 0}, {1, 2, "Age", 9}, {1, 3, "Orders", 7},
    {2, 1, "Total", 1}, {2, 2, "Issued", 4},
    {3, 1, "Item", 0}, {3, 2, "Qty", 9}, {3, 3, "Notes", 7},
    {4, 1, "Line", 2},
};

const FieldEntry* FindField(Handle definition, int16_t field)
{
    if (definition == nullptr)
        return nullptr;
    for (const FieldEntry& f : kFields)
        if (f.owner == TagOf(definition) && f.number == field)
            return &f;
    return nullptr;
}

void SetName(unsigned char* out, const char* name)
{
    out[0] = static_cast<unsigned char>(std::strlen(name));
    std::memcpy(out + 1, name, out[0]);
}

bool SameText(const unsigned char* pascal, const char* name)
{
    // Comparing the lengths first keeps memcmp within name; the match is exact, case included.
    return pascal[0] == std::strlen(name) && std::memcmp(pascal + 1, name, pascal[0]) == 0;
}

// The names of the test structure, its method and two plug-in commands;
// table 2 is the default.
class TestNames final : public NullTokenizerDelegate {
public:
    bool TableName(int16_t table, bool display, unsigned char* name) override
    {
        if (table == 1)
            SetName(name, display ? "All customers" : "Customers");
        else if (table == 2)
            SetName(name, "Invoices");
        else
            return false;
        return true;
    }
    bool FieldName(Handle definition, int16_t field, bool, unsigned char* name) override
    {
        const FieldEntry* f = FindField(definition, field);
        if (f == nullptr)
            return false;
        SetName(name, f->name);
        return true;
    }
    // Tags 1 and 2 double as table numbers; the subtables' tags 3 and 4 give 0.
    int16_t TableNumberOf(Handle definition) override
    {
        const char tag = TagOf(definition);
        return tag <= 2 ? tag : 0;
    }
    // Accepts two spellings and hands back the stored one, so compute total comes out as Compute
    // total.
    bool FindMethod(const unsigned char* name, unsigned char* stored) override
    {
        if (!SameText(name, "Compute total") && !SameText(name, "compute total"))
            return false;
        SetName(stored, "Compute total");
        return true;
    }
    // The index returned here is what PluginCommandAt takes: Draw chart gives 1, which leads to
    // plug-in 12000, command 3. 0 means not found.
    int16_t FindPluginCommand(const unsigned char* name) override
    {
        if (SameText(name, "Draw chart"))
            return 1;
        if (SameText(name, "Plain tool"))
            return 2;
        return 0;
    }
    bool PluginCommandAt(int16_t index, unsigned char* name, int16_t* plugin, int16_t* command) override
    {
        if (index == 1) {
            SetName(name, "Draw chart");
            *plugin = 12000;
            *command = 3;
        } else if (index == 2) {
            SetName(name, "Plain tool");
            *plugin = 5;
            *command = 1;
        } else {
            return false;
        }
        return true;
    }
    int16_t DefaultTable() override { return 2; }
};

} // namespace

std::string PascalText(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

Handle LanguageTestStructure::Customers() { return AsHandle(sCustomers); }
Handle LanguageTestStructure::Invoices() { return AsHandle(sInvoices); }
Handle LanguageTestStructure::Orders() { return AsHandle(sOrders); }
Handle LanguageTestStructure::Notes() { return AsHandle(sNotes); }

LanguageTestStructure::LanguageTestStructure()
{
    fSavedCurrent = TbCurResFile();
    fResourceFile = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ForgetStringListCache();
    ForgetLanguageGlobals();
    ForgetCommandNameIndex();

    struct TestStructure final : NullCodeStructureDelegate {
        int16_t CommandCount() override { return 971; }
        int16_t TableCount() override { return 2; }
        Handle TableDefinition(int16_t table) override { return table == 1 ? Customers() : Invoices(); }
        int16_t FieldCount(Handle definition) override
        {
            int16_t count = 0;
            for (const FieldEntry& f : kFields)
                if (f.owner == TagOf(definition))
                    ++count;
            return count;
        }
        int16_t FieldType(Handle definition, int16_t field) override
        {
            const FieldEntry* f = FindField(definition, field);
            return f != nullptr ? f->type : -1;
        }
        Handle SubtableDefinition(Handle definition, int16_t field) override
        {
            if (TagOf(definition) == 1 && field == 3)
                return Orders();
            if (TagOf(definition) == 3 && field == 3)
                return Notes();
            return nullptr;
        }
    };
    // Static, as the delegates stay registered after the constructor returns.
    static TestStructure structure;
    SetCodeStructureDelegate(structure);

    static TestNames names;
    SetTokenizerDelegate(names);
}

LanguageTestStructure::~LanguageTestStructure()
{
    ResetTokenizerDelegate();
    ResetCodeStructureDelegate();
    // The earlier file is made current only after this one is closed; -1 means there is none to
    // close or restore.
    if (fResourceFile != -1)
        TbCloseResFile(fResourceFile);
    if (fSavedCurrent != -1)
        TbUseResFile(fSavedCurrent);
    // Dropped again, since the caches may hold entries read from the closed file.
    ForgetStringListCache();
    ForgetLanguageGlobals();
    ForgetCommandNameIndex();
}
