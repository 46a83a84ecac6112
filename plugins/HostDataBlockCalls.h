// The plug-ins' blocks of data kept on the server under a name and two
// 32-bit words (DataBlockRequests.h), for selectors 100, 101 and 127 of the
// host entry point. Layer: plugins.
#pragma once

#include "framework/core/HostParamBlock.h"

// 100: the block named `name` with the words param3 and param4 read from
// the server into a new handle at `pointer` (the caller's to dispose of);
// null and the server's error (-43 when no block is kept under them).
void HostReadDataBlockCall(HostParamBlock& block);
// 101: the param2 bytes of the handle `pointer` (the whole handle when
// param2 is negative) kept on the server under `name` and the words param3
// and param4, replacing the block kept under them; the server's error.
void HostWriteDataBlockCall(HostParamBlock& block);
// 127: param1 = 0 when the server keeps a block named `name` (at most 32
// characters) with the words param3 and param4, 1 when not.
void HostDataBlockExistsCall(HostParamBlock& block);
