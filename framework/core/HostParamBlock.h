// The parameter block of the host entry point: the one routine through
// which the framework asks the application (the engine) for everything it
// needs of it, with a signed selector and this block. Results travel in the
// block; the routine's own answer carries none. Fields keep the names,
// order and widths of the engine bridge's contract; pointers and handles
// are the machine's width. The entry point sets error to 0 (and hostCall)
// before it runs an operation, and -1 for a selector it does not know.
// Data lengths are 32 bits wide here, so texts, pictures and BLOBs of any
// size travel whole; the 16-bit fields (table, field, count, wordValue)
// are refused by their writers when a number does not fit.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct HostParamBlock {
    int16_t table;            // table, process or first 16-bit argument
    int16_t field;            // field or second 16-bit argument
    int32_t position;
    uint8_t switch1;
    uint8_t switch2;
    unsigned char name[256];  // Pascal string, Mac Roman
    void* pointer;            // handle, pointer or object passed in or out
    int16_t error;
    int32_t param1;
    int32_t param2;
    int32_t param3;
    int32_t param4;
    double realValue;
    int16_t dateValue[3];
    int32_t longValue;
    int16_t wordValue;
    unsigned char shortText[82];   // Pascal string of at most 80 characters
    int32_t dataLength;       // bytes in dataHandle; -1: the whole handle (reads)
    Handle dataHandle;
    uint8_t replaceFlag;
    uint8_t hostCall;
    int16_t count;            // entries that follow the block (HostBlockEntries)
};

// A block followed by count entries of kHostBlockEntrySize bytes each (the
// sort lines of the selection and array sorts): the entries start right
// after the block's own fields.
constexpr int32_t kHostBlockEntrySize = 50;
inline unsigned char* HostBlockEntries(HostParamBlock* block)
{
    return reinterpret_cast<unsigned char*>(block + 1);
}

// The numbering marker of the structure calls (param4): the engine then
// numbers and names tables and fields as the application presents them.
constexpr int32_t kHostVirtualNumbering = 911;

// The answer of the entry point for a selector it does not know.
constexpr int16_t kHostErrUnknownSelector = -1;

// The host entry point: (selector, block) -> a word no caller interprets.
using VHostEntryPoint = int32_t (*)(int16_t selector, HostParamBlock* block);

// The entry point the framework start-up stored, null before and after.
extern VHostEntryPoint gHostEntryPoint;
