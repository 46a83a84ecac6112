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
class VSecurityManager;
class VSecurityProvider;
class VSecurityToken;
class VStructure;
class VStructureSource;
class VTableDef;
struct FieldDescription;
struct GroupDefinition;
struct GroupInfo;
struct PassMainBlock;
struct PasswordDialogState;
struct StructureDescription;
struct StructureResource;
struct TableDescription;
struct TableDirectoryEntry;
struct UserRecord;
struct UserTablesData;
