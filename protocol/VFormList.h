// A table's form list ('TFKQ'): a count and one 270-byte entry per form
// (name, form id, code id of the form method, the form's menu bar, the
// not-offered bit); the other bytes of an entry are carried as they are.
// The list owns a copy of the bytes it was read from; every entry lies
// inside them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class VFormList {
public:
    // Reads a list in host order. kErrStructureDamaged when the count is
    // negative or the bytes hold fewer entries than it says.
    [[nodiscard]] static int16_t Read(const uint8_t* data, int32_t size, std::unique_ptr<VFormList>* out);

    int16_t CountForms() const { return fCount; }
    // Forms are numbered from 1; the accessors answer empty or 0 outside.
    void FormName(int16_t position, unsigned char name[32]) const;
    int16_t FormId(int16_t position) const;
    int16_t FormCodeId(int16_t position) const;
    // The form's own menu bar (kFormEntryMenuBar; 0: none).
    int16_t FormMenuBar(int16_t position) const;
    bool IsNotOffered(int16_t position) const;
    // The form's use (kFormEntryUsage); kFormUsageAny for an entry of
    // another version.
    int16_t FormUsage(int16_t position) const;
    // The entry's 270 bytes; null outside the list.
    const uint8_t* EntryAt(int16_t position) const;
    // The table's default input or output form: its 1-based position, 0
    // when none is set.
    int16_t DefaultFormNumber(bool output) const;
    // The 1-based position of the first form with the id; -1 when absent.
    int16_t FindFormEntryById(int16_t formId) const;

private:
    VFormList() = default;

    std::vector<uint8_t> fBytes;
    int16_t fCount = 0;
};
