// The customisation block (a record of 16-bit words, at least 92 bytes, read
// from resource 'CUST' id 0 and from the preferences) and the international
// block built at start-up (the digit-zero character and the second value of
// 'ZRNT' 1, and the date-conversion switch of 'SHDT' 1). Other units read
// fixed fields of both; the blocks live until the program ends.
#pragma once

#include "platform/toolbox/TbTypes.h"

constexpr uint32_t kCustomisationType = FourCC("CUST");
constexpr int16_t kCustomisationID = 0;
constexpr int32_t kCustomisationBlockSize = 92;
// Word numbers inside the customisation block.
constexpr int32_t kCustShowCustomisationWord = 0;
constexpr int32_t kCustFirstKeySettingWord = 3;     // words 3 to 8
constexpr int32_t kCustKeySettingCount = 6;
// Words 3 to 8 in order: the add-row key and its modifiers, the accept key
// and its modifiers, the cancel key and its modifiers (a key word holds the
// key code in its high byte and the character in its low byte).
constexpr int32_t kCustAddRowKeyWord = 3;
constexpr int32_t kCustAcceptKeyWord = 5;
constexpr int32_t kCustCancelKeyWord = 7;
// The collation setting the text comparison follows (byte 54).
constexpr int32_t kCustCollationWord = 27;
constexpr int32_t kCustPrintProgressOffWord = 35;
// The structure's one-byte flags copied into the block: the types that the
// preference pages write and the database opening reads.
constexpr uint32_t kShowCustomisationFlagType = FourCC("SHCW");
constexpr uint32_t kPrintProgressFlagType = FourCC("PRPG");
constexpr int16_t kStructureFlagID = -1;

struct InternationalBlock {
    int16_t digitZero;               // the character used for the digit 0
    int16_t secondValue;             // the second 'ZRNT' value
    int16_t dateConversionSwitch;    // 'SHDT' 1
};

// The block's handle (host-order words), or null before it is made or when
// the last LoadCustomisationBlock found no resource.
Handle CustomisationBlock();
// One 16-bit word of the block; 0 when there is no block or the word lies
// outside it.
int16_t CustomisationWord(int32_t word);
// The international block, or null before InitInternationalBlocks.
const InternationalBlock* CurrentInternationalBlock();

// Reads 'CUST' 0 of the resource chain into the block (made at the first
// use, of max(resource size, 92) bytes, the bytes past the resource zeroed);
// without the resource the block is disposed and forgotten.
void LoadCustomisationBlock();
// Makes the customisation block (92 zero bytes) and the international block
// when missing, and stores the international settings into the latter.
void InitInternationalBlocks();
// Fills the block's preference fields: from the application shell's readers,
// the key settings into words 3 to 8, and from the structure's one-byte
// resources 'SHCW' -1 (default 1) into word 0 and 'PRPG' -1 (default 0) into
// word 35, each as 0 or 1; the text comparison then follows the block's
// collation setting. The database opening calls it.
void InitCustomisationFromPrefs();
// Key settings changed while the program runs: words 3 to 8, the block
// made when missing.
void StoreCustomisationKeySettings(const int16_t values[kCustKeySettingCount]);
// Disposes both blocks (program end, tests).
void DisposeCustomisationBlocks();
