// The toolbox layer's scrap: the program's clipboard as a set of data
// blocks, one per four-character type, emptied as a whole before a new set
// is put, with a count that changes whenever its content does.
//
// The scrap is tied to the clipboard outside the program through the
// exchange routines the display layer registers (TbScrapExchangeHooks):
// every put is written out as well, and while the content came from
// outside (another program changed the clipboard since the program's last
// put) reads go through the exchange, which converts the outside data into
// the type asked for. Without an exchange the scrap lives in the process
// alone. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

// The scrap holds no data of the type asked for.
constexpr OSErr kTbNoScrapTypeErr = -102;
// A negative size, or null data with a size.
constexpr OSErr kTbScrapParamErr = -50;

// Empties the scrap (and the outside clipboard, which the program then
// holds). Always 0.
OSErr TbZeroScrap();
// Adds data of a type (replacing data of that type already there) and
// writes it out; 0, kTbScrapParamErr or kTbMemFullErr. A failed write out
// keeps the data in the process.
OSErr TbPutScrap(int32_t size, uint32_t type, const void* data);
// The size of the type's data, copied into destination (resized to fit)
// when it is not null; kTbNoScrapTypeErr when there is none, or the memory
// error of the resize.
int32_t TbGetScrap(Handle destination, uint32_t type);
// The scrap's change count.
int32_t TbInfoScrap();
// Whether the content is the program's own (put since the last outside
// change) rather than read through from outside.
bool TbScrapInMemory();

// The display layer's exchange with the clipboard outside the program.
struct TbScrapExchangeHooks {
    // The outside clipboard is emptied and held by the program.
    void (*clear)(void* context) = nullptr;
    // One type's data written out; false when it could not be.
    bool (*write)(uint32_t type, const void* data, int32_t size, void* context) = nullptr;
    // The outside clipboard's data converted into the type: its size, copied
    // into destination when not null; kTbNoScrapTypeErr when it holds none.
    int32_t (*read)(uint32_t type, Handle destination, void* context) = nullptr;
    // A number that changes whenever another program changes the outside
    // clipboard (the program's own writes leave it).
    uint32_t (*outsideChanges)(void* context) = nullptr;
    void* context = nullptr;
};
// Registers the exchange (the empty table removes it); the scrap then
// follows the outside clipboard from its present state.
void TbSetScrapExchangeHooks(const TbScrapExchangeHooks& hooks);
