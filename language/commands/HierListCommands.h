// The commands through which methods create hierarchical lists, fill them,
// change and query their items and display properties, select, sort, copy
// and dispose of them. A list argument is a list reference: every handler
// checks it against the registry of live lists before anything else and
// raises language error 68 for anything that is not a live list (getting
// an item is the one command that ignores a bad list silently). An item
// argument is an item reference or * (the selected item); a position is a
// 1-based visible row or *. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct CommandFrame;

// Command numbers.
constexpr int16_t kCommandArrayToList = 287;
constexpr int16_t kCommandListToArray = 288;
constexpr int16_t kCommandNewList = 375;
constexpr int16_t kCommandAppendToList = 376;
constexpr int16_t kCommandClearList = 377;
constexpr int16_t kCommandGetListItem = 378;
constexpr int16_t kCommandSelectedListItems = 379;
constexpr int16_t kCommandCountListItems = 380;
constexpr int16_t kCommandSelectListItems = 381;
constexpr int16_t kCommandRedrawList = 382;
constexpr int16_t kCommandLoadList = 383;
constexpr int16_t kCommandSaveList = 384;
constexpr int16_t kCommandSetListItem = 385;
constexpr int16_t kCommandSetListItemProperties = 386;
constexpr int16_t kCommandSetListProperties = 387;
constexpr int16_t kCommandSortList = 391;
constexpr int16_t kCommandIsAList = 621;
constexpr int16_t kCommandDeleteFromList = 624;
constexpr int16_t kCommandInsertInList = 625;
constexpr int16_t kCommandCopyList = 626;
constexpr int16_t kCommandListItemPosition = 629;
constexpr int16_t kCommandSelectListItemsByReference = 630;
constexpr int16_t kCommandGetListItemProperties = 631;
constexpr int16_t kCommandGetListProperties = 632;
constexpr int16_t kCommandListItemParent = 633;

// The language error for a list argument that is not a live list.
constexpr int16_t kErrNotAList = 68;
// Runtime messages of the stored lists: loading failed, storing failed.
constexpr int16_t kMessageListLoadFailed = 62;
constexpr int16_t kMessageListSaveFailed = 77;
// The code reported for a stored list that another client holds.
constexpr int16_t kErrChoiceListInUse = 9957;
// The longest choice-list name a command takes.
constexpr int16_t kMaxListNameArgument = 80;
// The longest item text of a language list.
constexpr int16_t kLanguageListTextLength = 255;

void CmdNewList(CommandFrame* frame);
void CmdAppendToList(CommandFrame* frame);
void CmdClearList(CommandFrame* frame);
void CmdGetListItem(CommandFrame* frame);
void CmdHListSelectedItems(CommandFrame* frame);
void CmdCountListItems(CommandFrame* frame);
void CmdSelectListItems(CommandFrame* frame);
void CmdRedrawList(CommandFrame* frame);
void CmdSetListItem(CommandFrame* frame);
void CmdSetListItemProperties(CommandFrame* frame);
void CmdSetListProperties(CommandFrame* frame);
void CmdSortList(CommandFrame* frame);
void CmdIsAList(CommandFrame* frame);
// (name): a new list loaded from the stored list of that name, 0 when none.
void CmdLoadList(CommandFrame* frame);
// (list; name): stores the list under the name (created when missing).
void CmdSaveList(CommandFrame* frame);
// (text array; name or list {; numeric array}): the list rebuilt from the
// array; a named list is stored.
void CmdArrayToList(CommandFrame* frame);
// (name or list; text array {; numeric array}): the top-level items
// appended to the arrays.
void CmdListToArray(CommandFrame* frame);
void CmdDeleteFromList(CommandFrame* frame);
void CmdInsertInList(CommandFrame* frame);
void CmdCopyList(CommandFrame* frame);
void CmdListItemPosition(CommandFrame* frame);
void CmdSelectListItemsByReference(CommandFrame* frame);
void CmdGetListItemProperties(CommandFrame* frame);
void CmdGetListProperties(CommandFrame* frame);
void CmdListItemParent(CommandFrame* frame);

// Registers the handlers above in the command table.
void RegisterHierListCommands();
