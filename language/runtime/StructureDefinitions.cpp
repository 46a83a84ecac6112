// A handle per table definition of the open structure, and the structure
// routines that read through them.
#include "language/runtime/StructureDefinitions.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/Tokenizer.h"

#include "structure/FormLoader.h"
#include "structure/MethodCode.h"
#include "structure/OpenStructure.h"

#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/NumberFormats.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/ServerResourceCache.h"

#include "platform/toolbox/CodeLookupChanges.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <map>

namespace {

// The handles of the definitions of one structure; a handle's bytes are
// never read: the maps answer both ways.
struct DefinitionHandles {
    // The structure both maps were filled for, compared by address with the open one. Null when
    // nothing is held.
    const VStructure* structure = nullptr;
    // Owns the handles, one per definition; the map below holds the same handles unowned, for the
    // way back.
    std::map<const VTableDef*, OwnedHandle> handles;
    std::map<Handle, const VTableDef*> definitions;
};
DefinitionHandles sHandles;

// The handle of a definition of the open structure (null for none); the
// handles of a structure no longer open are given back first.
Handle HandleOf(const VTableDef* definition)
{
    // Done before the null check, so asking for no definition also gives back the handles of a
    // structure that is gone.
    if (sHandles.structure != OpenStructure())
        ReleaseStructureDefinitions();
    if (definition == nullptr)
        return nullptr;
    sHandles.structure = OpenStructure();
    auto found = sHandles.handles.find(definition);
    if (found != sHandles.handles.end())
        return found->second.Get();
    // One byte is enough: what counts is that each live handle has an address of its own, which
    // serves as the key.
    OwnedHandle made(TbNewHandleClear(1));
    if (made.Get() == nullptr)
        return nullptr;
    // Read before the move below, which leaves made empty.
    Handle handle = made.Get();
    sHandles.definitions[handle] = definition;
    sHandles.handles[definition] = std::move(made);
    return handle;
}

const VTableDef* DefinitionOf(Handle handle)
{
    // A handle made for an earlier structure answers null here even before its entries are
    // cleared, so no definition pointer of a closed structure gets out.
    if (handle == nullptr || sHandles.structure != OpenStructure())
        return nullptr;
    auto found = sHandles.definitions.find(handle);
    return found != sHandles.definitions.end() ? found->second : nullptr;
}

// A table's or a field's name of the structure: the structure holds one
// name for both the name and the display name.
bool TableNameOf(int16_t table, bool, unsigned char* name, void*)
{
    // The name buffer stays untouched when the table is not valid. An empty name, length byte 0,
    // also counts as no name, although the buffer is then written.
    const VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return false;
    structure->TableName(table, name);
    return name[0] != 0;
}

bool FieldNameOf(Handle definition, int16_t field, bool, unsigned char* name, void*)
{
    const VTableDef* found = DefinitionOf(definition);
    if (found == nullptr || !found->IsValidField(field))
        return false;
    found->FieldName(field, name);
    return name[0] != 0;
}

} // namespace

bool OpenStructureNames::TableName(int16_t table, bool display, unsigned char* name)
{
    return TableNameOf(table, display, name, nullptr);
}

bool OpenStructureNames::FieldName(Handle definition, int16_t field, bool display, unsigned char* name)
{
    return FieldNameOf(definition, field, display, name, nullptr);
}

int16_t OpenStructureNames::TableNumberOf(Handle definition)
{
    const VTableDef* found = DefinitionOf(definition);
    // 0 stands for a handle that is unknown or belongs to another structure.
    return found != nullptr ? found->TableNumber() : int16_t(0);
}

Handle StructureNumberFormats::NamedFormats()
{
    CPseudoResFile* file = PseudoStructureFile();
    return file != nullptr ? file->GetResource(FourCC("STKQ"), 0, false) : nullptr;
}

// The leading :: picks the global function; without it the method would call itself without end.
void StructureNumberFormats::ResolveStringRef(unsigned char* text)
{
    ::ResolveStringRef(text);
}

int16_t StructureNumberFormats::LanguageNamesListId()
{
    return LanguageNamesListID;
}

Handle OpenStructureDefinitions::TableDefinition(int16_t table)
{
    const VStructure* structure = OpenStructure();
    // The number is checked before TableDef is asked, and a null definition passes through
    // HandleOf as null.
    return structure != nullptr && structure->IsValidTable(table) ? HandleOf(structure->TableDef(table)) : nullptr;
}

int16_t OpenStructureDefinitions::FieldCount(Handle definition)
{
    const VTableDef* found = DefinitionOf(definition);
    return found != nullptr ? found->CountFields() : int16_t(0);
}

int16_t OpenStructureDefinitions::FieldType(Handle definition, int16_t field)
{
    const VTableDef* found = DefinitionOf(definition);
    // An unknown handle or a field out of range gives -1, while FieldCount answers 0 for an
    // unknown handle.
    return found != nullptr && found->IsValidField(field) ? int16_t(found->FieldType(field)) : int16_t(-1);
}

Handle OpenStructureDefinitions::SubtableDefinition(Handle definition, int16_t field)
{
    const VTableDef* found = DefinitionOf(definition);
    // The subtable's definition gets a handle from the same maps, so it works in the other
    // routines just as a table's handle does.
    return found != nullptr ? HandleOf(found->Subtable(field)) : nullptr;
}

Handle OpenStructureCode::LoadMethodCode(int16_t codeId, int16_t* lineCount)
{
    return HoldMethodCode(codeId, lineCount);
}

void OpenStructureCode::ReleaseMethodCode(int16_t codeId, Handle lines, int16_t lineCount)
{
    ReleaseHeldMethodCode(codeId, lines, lineCount);
}

uint64_t OpenStructureCode::MethodCodeChangeCount()
{
    return KeptMethodCodeChangeCount();
}

const uint64_t* OpenStructureCode::MethodCodeChangeGate()
{
    // Hands out the counter's address, so a caller can watch it for a change by a plain read.
    return &gCodeLookupChanges;
}

bool OpenStructureCode::MethodCodeChangesCounted()
{
    return ::MethodCodeChangesCounted();
}

void ReleaseStructureDefinitions()
{
    // The map with the unowned handles goes first, so that it never names a handle already freed.
    // Every handle given out before this call is dead afterwards.
    sHandles.definitions.clear();
    sHandles.handles.clear();
    sHandles.structure = nullptr;
}
