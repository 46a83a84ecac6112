// New tables in the structure.
#include "structure/NewTable.h"

#include <cstring>
#include <new>

#include "protocol/StructureFormat.h"
#include "structure/SharedServices.h"

#include "framework/core/HandleHelpers.h"
#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"

namespace {

// Copies the two bytes in host order at a byte offset; the caller makes sure the block reaches at
// least at + 2 bytes.
void Store16(Handle h, int32_t at, int16_t value)
{
    std::memcpy(*h + at, &value, 2);
}

// Grows a resource block to at least size bytes, the new bytes cleared.
bool GrowTo(Handle h, int32_t size)
{
    int32_t old = TbGetHandleSize(h);
    // Never shrinks: a block that is already long enough keeps its size and its contents.
    if (old >= size)
        return true;
    if (SetHandleSizeQuiet(h, size) != 0)
        return false;
    // The old size, taken before the growth, marks where the new bytes begin, so the existing
    // entries stay untouched.
    std::memset(*h + old, 0, size_t(size - old));
    return true;
}

} // namespace

TableBox* NewTableInStructure(const Rect& rect, const unsigned char* name, int16_t number)
{
    unsigned char cut[32] = {};
    // A Pascal string: the length byte comes first and is cut to 31, so length and text together
    // fit the 32 bytes of the box's name. A null name gives length 0.
    cut[0] = uint8_t(name != nullptr ? (name[0] > 31 ? 31 : name[0]) : 0);
    if (cut[0] > 0)
        std::memcpy(cut + 1, name + 1, cut[0]);

    Handle definition = TbNewHandleClear(kTableDefHeaderSize + kFieldEntrySize);
    Handle forms = TbNewHandleClear(kFormListHeaderSize + kFormEntrySize);
    auto* box = new (std::nothrow) TableBox{};
    if (definition == nullptr || forms == nullptr || box == nullptr) {
        TbDisposeHandle(definition);
        TbDisposeHandle(forms);
        delete box;
        return nullptr;
    }
    Store16(definition, kTableDefFieldCount, 0);
    Store16(definition, kTableDefCodeId, 0);
    Store16(definition, kTableDefTableNumber, number);
    // The form list lives beside the definition in memory: the definition's
    // handle field is kept zero here (handles do not fit its 32 bits).
    Store16(definition, kTableDefRect, rect.top);
    Store16(definition, kTableDefRect + 2, rect.left);
    Store16(definition, kTableDefRect + 4, rect.bottom);
    Store16(definition, kTableDefRect + 6, rect.right);

    box->definition = definition;
    box->formList = forms;
    std::memcpy(box->name, cut, size_t(cut[0]) + 1);
    int16_t h = DesignEnvironment().ListLineHeight();
    // One line's height and 2 more units come off before the division: a rectangle 200 high with
    // lines of 16 shows (200 - 16 - 2) / 16 = 11 lines. A height of 0 would divide by zero, hence
    // the test.
    box->visibleLines = h > 0 ? int16_t((rect.bottom - rect.top - h - 2) / h) : 0;

    if (number != 0) {
        Handle names = PseudoGetResource(kTableNameListType, 0, false);
        Handle directory = PseudoGetResource(kStructureDirectoryType, 0, false);
        if (names != nullptr && directory != nullptr && number > 0) {
            int16_t count = 0;
            if (TbGetHandleSize(directory) >= 2)
                std::memcpy(&count, *directory, 2);
            bool ok = true;
            // The name list starts with table 1 and the directory has a slot for index 0 too. For
            // number 5 the names need 5 entries, with the name in the fifth; the directory needs
            // its base plus 6 entries.
            if (number >= count) {
                ok = GrowTo(names, kTableNameSize * number)
                    && GrowTo(directory, kDirectoryEntrySize * number + kDirectoryEntryBase + kDirectoryEntrySize);
            }
            int32_t nameAt = kTableNameSize * (number - 1);
            int32_t entryAt = kDirectoryEntryBase + kDirectoryEntrySize * number;
            // Both ends are checked against the real sizes, because the count read from the
            // directory may promise more than the blocks hold. When the check or the growth fails,
            // the entries are skipped and the box is still returned.
            if (ok && nameAt + kTableNameSize <= TbGetHandleSize(names)
                && entryAt + kDirectoryEntrySize <= TbGetHandleSize(directory)) {
                std::memset(*names + nameAt, 0, kTableNameSize);
                std::memcpy(*names + nameAt, cut, size_t(cut[0]) + 1);
                // The entry's first two bytes keep their value; the rest is cleared.
                std::memset(*directory + entryAt + 2, 0, kDirectoryEntrySize - 2);
                // Changed in memory only (the editor saves the structure):
                // keep both blocks from being purged meanwhile.
                PseudoClearResourceFlag(names);
                PseudoClearResourceFlag(directory);
            }
        }
    }
    return box;
}

void DisposeTableBox(TableBox* box)
{
    if (box == nullptr)
        return;
    TbDisposeHandle(box->definition);
    // Disposed on its own, since the definition's handle field is zero and does not lead to it.
    TbDisposeHandle(box->formList);
    delete box;
}
