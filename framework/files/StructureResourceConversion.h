// Byte-order conversion of the served structure's resources by type, in
// both directions, in place. Counts inside the data are read in host order
// per direction; no item at or past the end of the data is touched: a layout
// that runs out sets the shared conversion-overrun flag (gSwapOverrun) and
// stops there. Unknown types are left alone.
#pragma once

#include <cstdint>

// Converts size bytes at data from the other order into host order. Nothing
// is done (true) when swapNeeded is false. False for a type this converter
// does not know.
bool SwapStructureResourceIn(bool swapNeeded, uint32_t type, int32_t size, void* data);
// From host order into the other order.
bool SwapStructureResourceOut(bool swapNeeded, uint32_t type, int32_t size, void* data);

// Converts one chunk of method code (a 16-byte line header, then its
// tokens) in place, in (true) or out of host order. False, with the overrun
// flag set, when the chunk ends before its header or tokens do.
bool SwapMethodChunk(bool in, int32_t size, void* data);

// What the converter needs of the subsystems above it, a delegate the
// language wiring hands in. A routine the delegate does not fill answers as
// the null one: 'SYNT' stays unconverted and the users-and-passwords
// resource is taken as unscrambled (no key).
class StructureConversions {
public:
    enum class Slot { kSwapShellResource, kGetPasswordKey };
    virtual ~StructureConversions() = default;
    // Whether the delegate fills the routine (the start-up check lists each).
    virtual bool Fills(Slot slot) const = 0;
    // The application shell's per-type converter (direction non-zero: in).
    virtual bool SwapShellResource(int16_t /*direction*/, uint32_t /*type*/, int32_t /*size*/, void* /*data*/)
    {
        return false;
    }
    // The structure layer's key of the users-and-passwords resource: copies
    // a Pascal string into key (256 bytes, empty when called); empty for none.
    virtual void GetPasswordKey(unsigned char* /*key*/) {}
};
class NullStructureConversions final : public StructureConversions {
public:
    bool Fills(Slot) const override { return false; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetStructureConversions(StructureConversions& conversions);
void ResetStructureConversions();

// XORs byte i of the buffer with key character (i modulo key length) + 1;
// nothing for an empty key. Applying it twice restores the data.
void ScrambleWithKeyString(void* buffer, int32_t length, const unsigned char* key);

// --- the program's own resource types ---
//
// The shell's resource files (the program's resource file and its companion
// files) hold these types big-endian. Counts are read in host order, as
// above; nothing at or past the end of the data is touched, a layout that
// runs out sets gSwapOverrun and stops. Where a type's layout is one the
// structure's or the framework's converter knows, that converter does it.

// The types concerned, in order, ended by 0.
extern const uint32_t SwappedTypeList[];
// Their number (the 0 not counted).
int32_t ShellSwappedTypeCount();
// Converts one resource of a listed type in place (direction non-zero: in,
// from big-endian to host order). Always true; unlisted types are left.
bool SwapShellResource(int16_t direction, uint32_t type, int32_t size, void* data);
// The same by the type's index in SwappedTypeList; false for an index
// outside the list.
bool ShellResourceSwapCallback(int16_t direction, uint16_t index, int32_t size, void* data);
// Converts one resource of the shell's own record types by its byte-order
// description (incoming: from big-endian to host order): 'KBNX' 53, 'CLAC'
// 112, 'CUST' 51, 'ENKQ' 21, 'FGS#' 125, 'FGa#' 137, 'FGb#' 134, 'FGdl' 129,
// 'FGlp' 128, 'FGls' 126, 'FGpp' 127, 'FGps' 123, 'FOCU' 111, 'Item' 110,
// 'MENK' 35, 'SCD#' 118, 'StyS' 116 and 'TAB#' 120, over the whole data.
// 'CUST' always takes the incoming conversion, in both directions; 'SYNT'
// goes to the command syntax's own converter (the swapShellResource hook).
// False, with the data unchanged, for any other type.
bool ConvertShellResourceByteOrder(bool incoming, uint32_t type, int32_t size, void* data);
// The description number the conversion above uses for a type; 0 for 'SYNT'
// and for the types it leaves alone.
int32_t ShellResourceDescriptionOf(uint32_t type);
// The toolbox converter of a shell resource file: listed types through
// SwapShellResource, every other type through the framework's converter;
// 'SYNT' and 'FOKQ' pass as stored (their readers convert them).
bool ConvertShellResourceFile(int32_t direction, uint32_t type, uint32_t size, void* data);
