// Table contexts: small reference-counted cursors through which forms,
// plug-in areas and the web server walk the records of one table (its
// selection in the running process's TableState) or of one subtable (the
// subselection of the subtable field in the parent's current record)
// without knowing which: count, position, move, load, unload, delete, add,
// parent, previous and next. A context holds no lock and no copy: every
// operation reads the state at the time of the call. A table context keeps
// the TableState of the process that made it and serves that process only;
// a subtable context lives as long as its parent's field context block.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>

class VTableDef;
class VUserSet;
struct FieldContextBlock;
struct FieldContextEntry;
struct RecordBuffer;
struct TableState;

constexpr int16_t kReqDeleteInSelection = 40;   // req_deldanstabfic
constexpr int16_t kReqAddToSelection = 131;     // req_addtotabfic
// String lists of the alerts the contexts show, and their items.
constexpr int16_t kDeleteAlertList = 154;
constexpr int16_t kDeleteAlertSomeNotDeleted = 1;
constexpr int16_t kDeleteAlertRecordInUse = 2;
constexpr int16_t kCreateAlertList = 160;
constexpr int16_t kCreateAlertNotAllowed = 5;
// The deletion's answer when another link holds the record.
constexpr int16_t kErrRecordInUse = -9986;

class VDBTableContext : public VObject, public IRefCountable {
public:
    ~VDBTableContext() override;
    VDBTableContext(const VDBTableContext&) = delete;
    VDBTableContext& operator=(const VDBTableContext&) = delete;

    virtual int32_t GetRecordCount() const = 0;
    virtual int32_t GetSelectionStamp() const = 0;
    virtual RecordBuffer* GetCurrentRecord() const = 0;
    // -1 when no record of the selection is current.
    virtual int32_t GetCurrentPosition() const = 0;
    // Moves the position without loading anything.
    virtual void SetCurrentPosition(int32_t position) = 0;
    virtual bool LoadPosition(int32_t position, bool manyToOne, bool oneToMany) = 0;
    virtual bool UnloadCurrent(bool keepPosition) = 0;
    virtual bool DeleteAt(int32_t position, int16_t mode) = 0;
    virtual bool AddNewRecord() = 0;
    // The parent's field context block and subtable field; false (and
    // both cleared) for a table.
    virtual bool GetParent(FieldContextBlock** block, int16_t* parentField) const;
    virtual bool HasPrevious() const = 0;
    virtual bool HasNext() const = 0;

    const VTableDef* Definition() const { return definition; }
    int16_t OwnerTable() const { return ownerTable; }

protected:
    explicit VDBTableContext(const VTableDef* tableDefinition);

    const VTableDef* definition = nullptr;
    int16_t ownerTable = 0;
};

class VDBTableContext_Table : public VDBTableContext {
public:
    explicit VDBTableContext_Table(const VTableDef* tableDefinition);

    int32_t GetRecordCount() const override;
    int32_t GetSelectionStamp() const override;
    RecordBuffer* GetCurrentRecord() const override;
    int32_t GetCurrentPosition() const override;
    void SetCurrentPosition(int32_t position) override;
    bool LoadPosition(int32_t position, bool manyToOne, bool oneToMany) override;
    bool UnloadCurrent(bool keepPosition) override;
    bool DeleteAt(int32_t position, int16_t mode) override;
    bool AddNewRecord() override;
    bool HasPrevious() const override;
    bool HasNext() const override;

    // Request 131: the record joins the end of the table's selection; false
    // when the server refused it.
    bool AddToSelection(int32_t recordNumber);
    // Deletes the records of the set on the server (request 39); true when
    // no error remains.
    bool DeleteSetRecords(VUserSet& set);

    int16_t Table() const { return table; }

private:
    TableState* tableState = nullptr;
    int16_t table = 0;
};

class VDBTableContext_SubTable : public VDBTableContext {
public:
    explicit VDBTableContext_SubTable(const VTableDef* subtableDefinition);

    int32_t GetRecordCount() const override;
    int32_t GetSelectionStamp() const override;
    RecordBuffer* GetCurrentRecord() const override;
    int32_t GetCurrentPosition() const override;
    void SetCurrentPosition(int32_t position) override;
    bool LoadPosition(int32_t position, bool manyToOne, bool oneToMany) override;
    bool UnloadCurrent(bool keepPosition) override;
    bool DeleteAt(int32_t position, int16_t mode) override;
    bool AddNewRecord() override;
    bool GetParent(FieldContextBlock** block, int16_t* parentField) const override;
    bool HasPrevious() const override;
    bool HasNext() const override;

private:
    FieldContextEntry* Entry() const;
    const VTableDef* ParentDefinition() const;
    // The record whose subtable field this context walks; null when none.
    RecordBuffer* ParentRecord() const;
    RecordBuffer* Subselection() const;
    RecordBuffer* SubrecordAt(int32_t position) const;
    void MakeCurrent(RecordBuffer* subrecord);
    void MarkOwnerModified();

    FieldContextBlock* parentBlock = nullptr;
    int16_t field = 0;
};

// A table context for a table's definition, or a subtable context for a
// subtable's; null when memory is short. The caller holds the one
// reference.
VDBTableContext* MakeTableContext(const VTableDef* definition);
// The 16-bit stamp of the context's current record, zero-extended; 0 when
// none.
int32_t RecordStampOf(const VDBTableContext* context);
// The running process's field context block that holds the subtable field
// whose subtable definition is the given one, and that field's number;
// null when none.
FieldContextBlock* FindSubtableFieldBlock(const VTableDef* subtable, int16_t* field);
// The fields of the table's current (new) record that carry the
// fill-on-creation flag take the values of the related tables' current
// records.
void FillFromRelatedRecords(int16_t table);
// Removes the field's current subrecord from the record's chains: back to
// the deleted-subrecord chain, or released when it was never sent. With
// clearSubselection the field's subselection is emptied.
void DeleteCurrentSubrecord(const VTableDef* definition, RecordBuffer* record, int16_t field, bool clearSubselection);
