// Numbered layout descriptions read from the text file ByteSwap.txt, by
// which stored and transmitted structures convert between byte orders
// (ByteOrderConversion.h walks them). The table is built once at start-up and
// read-only afterwards; nodes and their names live in the block heap
// (the C heap while no block heap exists). A malformed file is rejected as a
// whole with kByteSwapErrSyntax and a message naming the line; nothing of it
// is kept.
#pragma once

#include <cstdint>

// Element codes of a description node.
enum : int32_t {
    kSwapStructureHeader = 0,   // a line that opens a structure (no keyword)
    kSwapBytes = 1,
    kSwapWords = 2,
    kSwapLongs = 3,
    kSwapPascalString = 4,
    kSwapSkip = 5,
    kSwapCountedArray = 6,
    kSwapFixedArray = 7,
    kSwapEndStructure = 8,
    kSwapStructure = 9,         // the stored form of a structure
    kSwapEndOfFile = 10,
    kSwapTens = 11,
    kSwapSwitch = 12,
    kSwapCase = 13,
    kSwapEndSwitch = 14,
    kSwapEndCase = 15,
    kSwapAlignEven = 16,
    kSwapAlignFour = 17,
};

// One node of a parsed description. value holds, by code: the item count
// (1, 2, 3, 11), the byte count (5), the repeat count (7), the case value
// (13), or the index of the referenced field among the holder's children (6,
// 12). lastValue is walk state: the host-order value of the last 16-bit
// (sign-extended) or 32-bit item this element converted, or the unsigned
// value of a one-byte "Bytes" element. sub is the description an array
// repeats.
struct ByteSwapDescription {
    int32_t code;
    unsigned char* name;            // Pascal string, or null
    int32_t value;
    int32_t lastValue;
    ByteSwapDescription* sub;
    int32_t childCount;
    ByteSwapDescription** children; // childCount entries, in file order
};

// Errors of loading and parsing besides those of the file layer.
constexpr int16_t kByteSwapErrNoFolder = -1;     // the extensions folder cannot be had
constexpr int16_t kByteSwapErrEndOfData = -39;   // end of the text: the normal end of a load
constexpr int16_t kByteSwapErrMemory = -108;
constexpr int16_t kByteSwapErrSyntax = -194;     // malformed text; see ByteSwapErrorText

// Limits of the text and of the descriptions it defines.
constexpr int32_t kByteSwapMaxLine = 255;
constexpr int32_t kByteSwapMaxChildren = 60;
constexpr int32_t kByteSwapMaxNumber = 32767;    // description numbers are 16-bit on the wire
constexpr int32_t kByteSwapMaxDepth = 32;        // nesting of structures, cases and arrays

// The name of the description file in the extensions folder.
constexpr const char* kByteSwapFileName = "ByteSwap.txt";

// Finds ByteSwap.txt in the extensions folder (client folder 6), reads it and
// builds the table, replacing any table loaded before. 0 on success; on
// failure the previous table is gone and no description is loaded.
[[nodiscard]] int16_t LoadByteSwapDescriptions();
// The same from a file at the given native path (UTF-8).
[[nodiscard]] int16_t LoadByteSwapDescriptionsFromPath(const char* path);
// The same from text in memory.
[[nodiscard]] int16_t LoadByteSwapDescriptionsFromText(const char* text, int32_t length);
// Frees the table and every node.
void UnloadByteSwapDescriptions();

// Full native path of the description file (UTF-8, zero-terminated, cut to
// nothing when it does not fit); false when the extensions folder cannot be
// had.
bool GetByteSwapFilePath(char* out, int32_t size);

// What was wrong with the last rejected text ("line 7: ..."), empty after a
// successful load.
const char* ByteSwapErrorText();

// The description with that number, or null (0, out of range, or no such
// description).
ByteSwapDescription* GetSwapDescription(int32_t number);
// The first description in number order whose name equals the Pascal string
// exactly, or null.
ByteSwapDescription* FindSwapDescription(const unsigned char* name);
// The highest slot of the table (0 when nothing is loaded).
int32_t CountSwapDescriptions();
