// The relation commands: loading the record related to a field's value (its
// current or its old value, optionally found by another field of the
// related table), loading or creating it, saving it, selecting the records
// whose field relates to a field's value, and the server's selections
// through a relation and joins. The relations are the structure's
// many-to-one relations (a field's related table and field). Without a
// field, the first four reload the default table's record with its
// automatic relations. One thread; the requests yield.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandLoadRelatedOne = 42;
constexpr int16_t kCommandSaveRelatedOne = 43;
constexpr int16_t kCommandLoadOldRelatedOne = 44;
constexpr int16_t kCommandSaveOldRelatedOne = 45;
constexpr int16_t kCommandLoadOrCreateRelatedOne = 65;
constexpr int16_t kCommandSelectRelatedMany = 262;
constexpr int16_t kCommandSelectOldRelatedMany = 263;
constexpr int16_t kCommandSelectThroughRelation = 340;
constexpr int16_t kCommandJoinSelection = 349;

// Language errors of the relation commands.
constexpr int16_t kErrNoRelation = 16;
constexpr int16_t kErrChoiceFieldNotComparable = 26;
constexpr int16_t kErrChoiceFieldOtherTable = 36;
constexpr int16_t kErrRelationThroughSubtable = 62;
constexpr int16_t kErrNoEnabledRelation = 63;
// The runtime message of a failed relation selection.
constexpr int16_t kMessageRelationSelectionFailed = 83;

// 42, 44: [field; [choice field]]: the related record becomes current.
void CmdLoadRelatedOne(CommandFrame* frame);
// 65: field: the related record, created and saved when none exists.
void CmdLoadOrCreateRelatedOne(CommandFrame* frame);
// 43, 45: field: saves the related table's current record.
void CmdSaveRelatedOneRecord(CommandFrame* frame);
// 262, 263: [field]: the records whose field relates to this value.
void CmdSelectRelatedMany(CommandFrame* frame);
// 340: field: the server selects through the field's relation.
void CmdSelectThroughRelation(CommandFrame* frame);
// 349: source field; target field: the target table's selection becomes
// the records related to the source table's selection.
void CmdJoinSelection(CommandFrame* frame);

void RegisterRelationCommands();
