// The host entry point's answers that change a table's selection as a
// whole or move whole records: deleting the selection, the current record
// as a record image and back, named sets, the read-only state and the
// server's named selections. Each checks the block's table first (4001)
// and leaves the database layer's error in the block; a name is the
// block's Pascal name, cut to a set name's 80 characters. Layer: plugins.
#pragma once

#include "framework/core/HostParamBlock.h"

void HostDeleteSelectionCall(HostParamBlock& block);
void HostRecordImageCall(HostParamBlock& block);
void HostReplaceRecordCall(HostParamBlock& block);
void HostSelectionToSetCall(HostParamBlock& block);
void HostSetToSelectionCall(HostParamBlock& block);
void HostReadOnlyStateCall(HostParamBlock& block);
void HostAddToSetCall(HostParamBlock& block);
void HostCreateEmptySetCall(HostParamBlock& block);
void HostDeleteSetCall(HostParamBlock& block);
void HostStoreNamedSelectionCall(HostParamBlock& block);
void HostUseNamedSelectionCall(HostParamBlock& block);
void HostClearNamedSelectionCall(HostParamBlock& block);
// The value of field param2 of the record image in `pointer` (of table
// `table`) as text, at most 80 characters, in the short text (128); empty
// when the image cannot be read or the field is not the table's.
void HostImageFieldTextCall(HostParamBlock& block);
