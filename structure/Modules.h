// Modules: named packages of design objects installed into the structure as
// a whole. Each object of a module has a state (shown? editable?) and, for
// modules of version 769 and above, a 32-bit key with which the resource
// layer deciphers its stored resources; a module may carry a map from the
// ids its resources had inside the module to their ids in the structure.
// The module manager reads every module ('MODK' with its 'MAPK') when the
// database opens and answers the other layers' questions about objects.
// Module data come from the structure file: every count and text is checked
// against the bytes present.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/VObject.h"
#include "platform/toolbox/TbTypes.h"

class VString;
struct Rect;

constexpr uint32_t kModuleType = FourCC("MODK");
constexpr uint32_t kModuleMapType = FourCC("MAPK");
// A structure holding this resource (id 1) opens no modules.
constexpr uint32_t kModuleBlockerType = FourCC("xmd@");
constexpr int16_t kModuleVersionNew = 769;
constexpr int16_t kModuleVersionScrambled = 768;
constexpr int16_t kModuleVersionLowest = 512;
constexpr int16_t kModuleVersionHighest = 1023;
constexpr int32_t kModuleObjectListCount = 10;
// Capacities of the module's texts.
constexpr int32_t kModuleTextCapacity = 31;
constexpr int32_t kModuleCommentCapacity = 255;
// The byte-order byte of 'MODK' and 'MAPK'.
constexpr uint8_t kModuleStreamOrder = 2;
constexpr uint8_t kModuleOtherOrder = 1;

// Results of ModuleMgr::LoadModules.
constexpr int16_t kModulesLoaded = 0;
constexpr int16_t kModulesTooOld = 1;
constexpr int16_t kModulesTooNew = 2;
constexpr int16_t kModulesRefused = 3;

// Strings of the module layer: list 444 (load failures, items 3 to 5) and
// list 445 (the card's labels); the card's icon.
constexpr int16_t kModuleAlertList = 444;
constexpr int16_t kModuleCardLabels = 445;
constexpr int16_t kModuleCardIcon = 606;

// Object states.
constexpr int16_t kObjectStateOpen = 0;
constexpr int16_t kObjectStateKeyless = 1;   // editable, stored without a key
constexpr int16_t kObjectStateLocked = 2;    // shown, not editable
constexpr int16_t kObjectStateHidden = 3;

struct ObjetKQ {
    int16_t id;
    int16_t state;
    int32_t key;
};

struct ResIDMap {
    uint32_t type;
    int16_t moduleId;
    int16_t structureId;
};

// The list index (0..9) of an object type, -1 for a type no module holds.
int32_t ModuleObjectListOf(uint32_t type);

// What the module layer needs of the layers above (the project method
// table, the shell's separator string) comes through the code descriptors'
// delegate (CodeDescDelegate in structure/CodeDescriptors.h).

class Module : public VObject {
public:
    // Reads the 'MODK' and 'MAPK' blocks (either may be null: a new module
    // of version 769, a module without map). IsBuilt tells whether the
    // blocks were readable.
    Module(Handle moduleBlock, Handle mapBlock);
    ~Module() override;

    bool IsBuilt() const { return fBuilt; }
    int16_t Version() const { return fVersion; }
    void SetVersion(int16_t version) { fVersion = version; }
    int16_t ResID() const { return fResID; }
    void SetResID(int16_t id) { fResID = id; }
    void GetName(VString& out) const;
    // The texts: name 0, second to fifth 1..4, comment 5.
    void GetText(int32_t which, VString& out) const;
    void SetText(int32_t which, const VString& text);
    int32_t Number() const { return fNumber; }
    void SetNumber(int32_t number) { fNumber = number; }

    // Writes the 'MODK' form with the current version into the block (a
    // new one when *h is null).
    [[nodiscard]] int16_t WriteToHandle(Handle* h, int32_t tag) const override;
    [[nodiscard]] int16_t WriteMapToHandle(Handle block) const;

    bool FindObject(uint32_t type, int16_t id, ObjetKQ* entry) const;
    // Appends an entry with a new key from the system's random source.
    bool AddObject(uint32_t type, int16_t id, int16_t state);
    bool RemoveObject(uint32_t type, int16_t id);
    const std::vector<ObjetKQ>& Objects(int32_t list) const { return fLists[list]; }

    bool HasMap() const { return fHasMap; }
    const std::vector<ResIDMap>& Map() const { return fMap; }
    void AddMapEntry(const ResIDMap& entry);
    int16_t MapResID(uint32_t type, int16_t id) const;
    // Deletes from the current pseudo file every resource the map gives
    // for the type, and the map's entries of the type.
    void RemoveMappedResources(uint32_t type);

    // Replace the 'MODK' or 'MAPK' resource of the id in the current pseudo
    // file with the written form and write the file.
    [[nodiscard]] int16_t Save(int16_t resID) const;
    [[nodiscard]] int16_t SaveResIDMap(int16_t resID) const;

private:
    bool ReadModule(Handle block);
    bool ReadMap(Handle block);
    uint32_t ScrambleSeed() const;

    int16_t fVersion = kModuleVersionNew;
    int16_t fResID = 0;
    // name, second, third, fourth, fifth text, comment (UTF-16 units)
    std::vector<uint16_t> fTexts[6];
    int32_t fNumber = 0;
    std::vector<ObjetKQ> fLists[kModuleObjectListCount];
    bool fHasMap = false;
    std::vector<ResIDMap> fMap;
    bool fBuilt = true;
};

class ModuleMgr : public VObject {
public:
    ModuleMgr();
    ~ModuleMgr() override;

    [[nodiscard]] int16_t LoadModules();
    bool FindObject(uint32_t type, int16_t id);
    int16_t GetObjectState(uint32_t type, int16_t id);
    Module* GetObjectModule(uint32_t type, int16_t id);
    bool IsObjectShown(uint32_t type, int16_t id);
    bool IsObjectEditable(uint32_t type, int16_t id);
    bool IsObjectEditableB(uint32_t type, int16_t id);
    bool IsObjectStateZero(uint32_t type, int16_t id);
    int32_t GetKey(uint32_t type, int16_t id);
    void BuildVisibleMethodList();
    Module* FindModuleByName(const char* name);
    int16_t MapResID(const char* moduleName, uint32_t type, int16_t id);
    int16_t GetModuleResID(int32_t index) const;
    void GetModuleName(int32_t index, VString& out) const;
    // The module's information card as a picture of the rectangle's size;
    // null when there is no such module.
    Handle DrawModuleCardByName(const char* name, const Rect& rect);
    Handle DrawModuleCardAt(int32_t index, const Rect& rect);
    Handle DrawObjectModuleCard(uint32_t type, int16_t id, const Rect& rect);
    bool GetObjectModuleSummary(uint32_t type, int16_t id, VString& out);
    void AddModule(Module* module);
    void RemoveModule(Module* module);
    // Deletes every 'MODK' and 'MAPK' resource of the current pseudo file.
    void RemoveAllModules();

    void SetShowAll(bool showAll) { fShowAll = showAll; }
    bool ShowAll() const { return fShowAll; }
    int32_t ModuleCount() const { return int32_t(fModules.size()); }
    Module* ModuleAt(int32_t index) const;

private:
    void LookUp(uint32_t type, int16_t id);
    Handle DrawCard(const Module* module, const Rect& rect) const;

    bool fShowAll = false;
    std::vector<std::unique_ptr<Module>> fModules;
    uint32_t fLastType = FourCC("    ");
    ObjetKQ fLastEntry = {0, 0, 0};
    Module* fLastModule = nullptr;
    bool fHasLookup = false;
    int16_t fKeyFile = 0;
};

// The resource-id map being built while a module is installed.
class ResIDMapMgr {
public:
    void Add(uint32_t type, int16_t moduleId, int16_t newId);
    int16_t Lookup(uint32_t type, int16_t id) const;
    const std::vector<ResIDMap>& Entries() const { return fEntries; }

private:
    std::vector<ResIDMap> fEntries;
};

// Steps through a module's objects list by list in the table order, without
// the '#GMO' list; the crypt iterator only through 'CCKQ' and 'FOKQ', with
// each key.
class ModuleIterator {
public:
    explicit ModuleIterator(const Module& module);
    bool Next(uint32_t* type, int16_t* id, int16_t* state);

protected:
    ModuleIterator(const Module& module, bool cryptOnly);
    bool Step(uint32_t* type, const ObjetKQ** entry);

private:
    const Module& fModule;
    bool fCryptOnly;
    int32_t fList = 0;
    size_t fIndex = 0;
};

class ModuleCryptIterator : public ModuleIterator {
public:
    explicit ModuleCryptIterator(const Module& module);
    bool Next(uint32_t* type, int16_t* id, int16_t* state, int32_t* key);
};
