// Pointer values (kind 13): the language's pointer record (a variable, a
// table or a field), copied whole with the 16-bit type word behind it. Only
// the first byte (non-zero for a variable) and the field and table numbers
// are read here; the rest belongs to the language runtime. Pointers have no
// order, convert to no other kind and do not stream.
#pragma once

#include "framework/core/VValue.h"

// Bytes of a pointer record; its type word follows it in a source.
constexpr int32_t kPointerRecordSize = 42;
// Offsets of the signed 16-bit field and table numbers in the record.
constexpr int32_t kPointerFieldOffset = 2;
constexpr int32_t kPointerTableOffset = 4;

// Answers of GetPointerKind.
enum : int32_t {
    kPointerNone = 0,
    kPointerVariable = 1,
    kPointerTable = 2,
    kPointerField = 3,
};

class VPointer : public VValueSingle {
public:
    // Record and type all zero, not null.
    VPointer();
    // Copies a record and the type word behind it (kPointerRecordSize + 2
    // bytes); a null source gives the zero pointer. Not null.
    explicit VPointer(const void* source);
    VPointer(const VPointer& other);
    VPointer& operator=(const VPointer&) = delete;

    // A new VPointer with the record and type; not null.
    VValue* Clone() const override;
    bool IsTypedValue() const override;
    int32_t GetValueKind() const override;
    // Pointers have no order: always -1000.
    int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const override;

    // Variable when the first byte is not 0; otherwise field when both the
    // table and the field number are not 0, table when the table number is,
    // none else.
    virtual int32_t GetPointerKind() const;

    // Zeroes record and type.
    void Reset();

    const uint8_t* Record() const { return fRecord; }
    // A new memory handle of kPointerRecordSize bytes holding a copy of the
    // record (the caller's); null when memory is short.
    Handle NewRecordHandle() const;
    int16_t Type() const { return fType; }

private:
    uint8_t fRecord[kPointerRecordSize];
    int16_t fType;
};

// The language's pointer value: the language runtime fills the record and
// releases what it designates; to the framework it is a VPointer.
class VKQPointer : public VPointer {
public:
    using VPointer::VPointer;
    ~VKQPointer() override;
};
