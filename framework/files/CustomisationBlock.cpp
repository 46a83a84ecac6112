// The customisation and international blocks.
#include "framework/files/CustomisationBlock.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/ResourceHelperHooks.h"
#include "framework/core/TextCompare.h"
#include "framework/files/ResourceHelpers.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>

namespace {

// Null means no block. Growing may move the bytes while the handle stays the same, so the code
// dereferences it afresh at each use.
Handle sCustomisationBlock = nullptr;
InternationalBlock sInternationalBlock{};
bool sHaveInternationalBlock = false;

// A block of at least size bytes, made or grown; false when memory is short.
bool EnsureBlock(int32_t size)
{
    if (sCustomisationBlock == nullptr) {
        sCustomisationBlock = NewHandleQuiet(size);
        if (sCustomisationBlock == nullptr)
            return false;
        std::memset(*sCustomisationBlock, 0, size_t(size));
        return true;
    }
    // The block is grown but not shrunk. Only the added bytes are zeroed, so settings already
    // stored survive: going from 92 to 100 bytes clears bytes 92 to 99.
    int32_t old = TbGetHandleSize(sCustomisationBlock);
    if (old >= size)
        return true;
    if (SetHandleSizeQuiet(sCustomisationBlock, size) != kTbNoErr)
        return false;
    std::memset(*sCustomisationBlock + old, 0, size_t(size - old));
    return true;
}

void SetWord(int32_t word, int16_t value)
{
    // The whole word must fit: word 35 takes bytes 70 and 71, so it needs a block of at least 72
    // bytes. Otherwise the value is dropped silently.
    if (sCustomisationBlock == nullptr || (word + 1) * 2 > TbGetHandleSize(sCustomisationBlock))
        return;
    std::memcpy(*sCustomisationBlock + word * 2, &value, 2);
}

} // namespace

Handle CustomisationBlock()
{
    return sCustomisationBlock;
}

int16_t CustomisationWord(int32_t word)
{
    if (sCustomisationBlock == nullptr || *sCustomisationBlock == nullptr || word < 0
        || (word + 1) * 2 > TbGetHandleSize(sCustomisationBlock))
        return 0;
    int16_t value;
    std::memcpy(&value, *sCustomisationBlock + word * 2, 2);
    return value;
}

const InternationalBlock* CurrentInternationalBlock()
{
    return sHaveInternationalBlock ? &sInternationalBlock : nullptr;
}

void LoadCustomisationBlock()
{
    Handle resource = TbGetResource(kCustomisationType, kCustomisationID);
    // A resource can be known while its data is not in memory; its master pointer is then null and
    // the data has to be loaded.
    if (resource != nullptr && *resource == nullptr)
        TbLoadResource(resource);
    if (resource == nullptr || *resource == nullptr) {
        if (sCustomisationBlock != nullptr)
            DisposeHandleAndClear(&sCustomisationBlock);
        return;
    }
    int32_t size = TbGetHandleSize(resource);
    int32_t blockSize = size > kCustomisationBlockSize ? size : kCustomisationBlockSize;
    // When memory is short, a block that already exists keeps its old contents.
    if (!EnsureBlock(blockSize))
        return;
    // The block may be larger than the resource, so everything past it is cleared. A 40-byte
    // resource in a 92-byte block leaves 52 zero bytes, and settings stored there earlier are
    // lost.
    int32_t have = TbGetHandleSize(sCustomisationBlock);
    std::memcpy(*sCustomisationBlock, *resource, size_t(size));
    std::memset(*sCustomisationBlock + size, 0, size_t(have - size));
}

void InitInternationalBlocks()
{
    EnsureBlock(kCustomisationBlockSize);
    sHaveInternationalBlock = true;
    HookReadInternationalSettings(&sInternationalBlock.digitZero, &sInternationalBlock.secondValue,
        &sInternationalBlock.dateConversionSwitch);
}

void InitCustomisationFromPrefs()
{
    if (!EnsureBlock(kCustomisationBlockSize))
        return;
    {
        // Locked because the reader gets a plain pointer into the block, which must not move
        // during the call.
        HandleLockGuard lock(sCustomisationBlock);
        HookReadCustomisationPrefsA(*sCustomisationBlock, TbGetHandleSize(sCustomisationBlock));
    }
    int16_t keys[kCustKeySettingCount];
    // The keys are used only when the reader reports success; otherwise words 3 to 8 keep what
    // they held.
    if (HookReadCustomisationPrefsB(keys)) {
        for (int32_t i = 0; i < kCustKeySettingCount; ++i)
            SetWord(kCustFirstKeySettingWord + i, keys[i]);
    }
    uint8_t show = ReadResourceByte(kShowCustomisationFlagType, kStructureFlagID, 1);
    uint8_t printOff = ReadResourceByte(kPrintProgressFlagType, kStructureFlagID, 0);
    // Stored after the readers, which may write the whole block, so the structure's flags win in
    // words 0 and 35.
    SetWord(kCustShowCustomisationWord, show != 0 ? 1 : 0);
    SetWord(kCustPrintProgressOffWord, printOff != 0 ? 1 : 0);
    // Has to come last, since it reads the collation word from the block just filled.
    SetCollationMode(CustomisationWord(kCustCollationWord));
}

void StoreCustomisationKeySettings(const int16_t values[kCustKeySettingCount])
{
    if (!EnsureBlock(kCustomisationBlockSize))
        return;
    for (int32_t i = 0; i < kCustKeySettingCount; ++i)
        SetWord(kCustFirstKeySettingWord + i, values[i]);
}

void DisposeCustomisationBlocks()
{
    if (sCustomisationBlock != nullptr)
        DisposeHandleAndClear(&sCustomisationBlock);
    sHaveInternationalBlock = false;
    sInternationalBlock = InternationalBlock{};
}
