// Forward declarations of the structure library's types, for headers that
// only pass them along.
#pragma once

class AFieldDescArray;
class AFieldGroup;
class AFieldNumberArray;
class AFileNumberArray;
class AHandleRegistrator;
class VFormList;
class VPseudoStructureSource;
class VStructure;
class VStructureSource;
class VTableDef;
struct FieldDescription;
struct StructureDescription;
struct StructureResource;
struct TableDescription;
struct TableDirectoryEntry;
