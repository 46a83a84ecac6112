// The framework's typed value: one datum of a known kind (or an array of
// them) with a null flag, converting itself to and from every other kind,
// comparing, streaming and flattening itself into raw memory. Conversions
// never fail: an unsupported setter is ignored and an unsupported getter
// answers a zero value. Every getter and setter takes a trailing element
// index: arrays address an element with it (1-based, -1 the current one);
// single values ignore it.
#pragma once

#include "framework/core/VObject.h"

// Value kinds as answered by GetValueKind.
enum : int32_t {
    kValueEmpty = 0,
    kValueBoolean = 1,
    kValueWord = 2,
    kValueLong = 3,
    kValueBigLong = 4,
    kValueReal = 5,
    kValueTime = 6,
    kValueDate = 7,
    kValueString = 8,
    kValueBlob = 9,
    kValuePicture = 10,
    kValueMoney = 11,
    kValueLong8 = 12,
    kValuePointer = 13,
    kValueArrayBoolean = 100,
    kValueArrayWord = 101,
    kValueArrayLong = 102,
    kValueArrayReal = 104,
    kValueArrayTime = 105,
    kValueArrayDate = 106,
    kValueArrayString = 107,
    kValueArrayPicture = 109,
};

// Answer of CompareTo for values that have no order.
constexpr int32_t kCompareUnordered = -1000;

// A calendar date; 0/0/0 is the empty date.
struct VDateRecord {
    int16_t day;
    int16_t month;
    int16_t year;
};

class VValue : public VObject {
public:
    VValue() = default;
    VValue(const VValue& other);
    VValue& operator=(const VValue&) = delete;

    virtual VValue* Clone() const = 0;
    virtual bool IsTypedValue() const = 0;
    virtual bool IsArray() const;
    virtual bool IsNumeric() const;
    virtual void OnChange(int32_t reason);
    virtual bool ReservedTrait() const;
    virtual void SetNull(bool null, int32_t index = -1);
    virtual bool IsNull(int32_t index = -1) const;
    virtual void Clear();
    virtual int32_t GetValueKind() const = 0;
    virtual bool GetBoolean(int32_t index = -1) const;
    virtual int16_t GetWord(int32_t index = -1) const;
    virtual int32_t GetLong(int32_t index = -1) const;
    virtual int64_t GetLong8(int32_t index = -1) const;
    virtual int32_t GetTime(int32_t index = -1) const;
    virtual double GetReal(int32_t index = -1) const;
    virtual void CopyTo(VValue& target, int32_t index = -1) const;
    virtual VDateRecord GetDate(int32_t index = -1) const;
    virtual void GetText(VString& out, const VValueSingle* format = nullptr, int32_t index = -1) const;
    virtual void CopyToSingle(VValueSingle& target, int32_t index = -1) const;
    virtual void SetBoolean(bool value, int32_t index = -1);
    virtual void SetWord(int16_t value, int32_t index = -1);
    virtual void SetLong(int32_t value, int32_t index = -1);
    virtual void SetLong8(int64_t value, int32_t index = -1);
    virtual void SetTime(int32_t seconds, int32_t index = -1);
    virtual void SetReal(double value, int32_t index = -1);
    virtual void FromValueSingle(const VValueSingle& source, int32_t index = -1);
    virtual void SetDate(const VDateRecord* date, int32_t index = -1);
    virtual void FromVString(const VString& source, int32_t index = -1);
    virtual void FromValue(const VValue& source, int32_t index = -1);
    virtual int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const = 0;
    virtual const void* LoadFromPtr(const void* p, int32_t index = -1);
    virtual void* SaveToPtr(void* p, int32_t index = -1) const;
    virtual int32_t GetSaveSize() const;

protected:
    // The null flag itself, for classes whose SetNull does more.
    bool NullFlag() const { return fNull; }
    void SetNullFlag(bool null) { fNull = null; }

private:
    bool fNull = false;
};

// The base of every value that holds one datum.
class VValueSingle : public VValue {
public:
    VValueSingle() = default;
    VValueSingle(const VValueSingle& other);
};

// Kind 0: no datum; always ordered last (-1000) and null after construction.
class VEmpty : public VValueSingle {
public:
    VEmpty();

    VValue* Clone() const override;
    bool IsTypedValue() const override;
    int32_t GetValueKind() const override;
    int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const override;
    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;
};

// A new empty owning value of a kind; a VEmpty marked null for a kind that
// has no value class. The caller owns the result.
VValue* NewValueOfKind(int32_t kind);
