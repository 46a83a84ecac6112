// The open structure as the client holds it: the structure directory (one
// entry per table: its definition's id, access groups and flags), the
// table-name list and the definitions of every table with their subtables
// and form lists, loaded from the structure resources through a source. The
// structure owns its definitions; they live as long as it does.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CPseudoResFile;
class VTableDef;

// Where the structure's resources come from, in host order.
class VStructureSource {
public:
    virtual ~VStructureSource() = default;
    // The resource's bytes; kErrStructureMissing when there is none.
    [[nodiscard]] virtual int16_t GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) = 0;
};

// The resources of a pseudo resource file (the client's cache of the
// server's structure file, or the server's file itself).
class VPseudoStructureSource : public VStructureSource {
public:
    explicit VPseudoStructureSource(CPseudoResFile& file) : fFile(file) {}
    [[nodiscard]] int16_t GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override;

private:
    CPseudoResFile& fFile;
};

struct TableDirectoryEntry {
    int16_t definitionId = 0;
    int16_t loadGroup = 0;
    int16_t modifyGroup = 0;
    int16_t createGroup = 0;
    int16_t deleteGroup = 0;
    int16_t ownerGroup = 0;
    bool invisible = false;
    uint8_t secureDeleteByte = 0;
};

class VStructure {
public:
    ~VStructure();
    VStructure(const VStructure&) = delete;
    VStructure& operator=(const VStructure&) = delete;

    // Reads the directory, the names and every table's definition (its
    // number set to its position), subtable definitions (number 0) and form
    // list. A table's missing form list leaves it without one; any other
    // missing or damaged resource fails the load with its error.
    [[nodiscard]] static int16_t Load(VStructureSource& source, std::unique_ptr<VStructure>* out);

    int16_t CountTables() const { return int16_t(fTables.size()); }
    bool IsValidTable(int16_t table) const { return table >= 1 && table <= CountTables(); }
    // Tables are numbered from 1; null or empty outside.
    VTableDef* TableDef(int16_t table) const;
    const TableDirectoryEntry* DirectoryEntry(int16_t table) const;
    void TableName(int16_t table, unsigned char name[32]) const;

    // --- keeping up with the server ---
    // Reads the directory and the table names again: the entries and names
    // of the tables held are updated and the tables the directory gained
    // are loaded and appended (*added: how many). A failure leaves the
    // structure as it was.
    [[nodiscard]] int16_t AddNewTables(VStructureSource& source, int16_t* added);
    // Reads the table's definition (with its subtables and form list)
    // again; when it reads differently the table's definition takes the
    // new contents in place, so pointers to it stay valid, and the old
    // contents go to *retired (null when nothing changed), which the
    // caller keeps while anything may still point into its subtables.
    [[nodiscard]] int16_t ReloadTableDef(VStructureSource& source, int16_t table,
        std::unique_ptr<VTableDef>* retired);

private:
    struct Table {
        TableDirectoryEntry entry;
        unsigned char name[32];
        std::unique_ptr<VTableDef> definition;
    };
    VStructure();

    std::vector<Table> fTables;
};
