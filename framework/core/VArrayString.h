// Arrays of strings (value kind 107): each element points to a string object
// of any string class that the array owns, or is empty (null). Owned strings
// are deleted when their element is removed, overwritten by a set-element
// operation, dropped by a smaller count, or with the array. Every copy an
// array keeps owns its characters: a string that only points into a buffer
// owned elsewhere is copied into a string of its own.
#pragma once

#include "framework/core/VArrayValue.h"

#include <memory>

class VArrayString : public VArrayValue {
public:
    explicit VArrayString(int32_t count = 0);
    ~VArrayString() override;

    VValue* Clone() const override;
    bool IsTypedValue() const override;
    int32_t GetElementKind() const override;
    int32_t FindValue(const VValueSingle& value, int32_t start, bool forward, int32_t mode) const override;
    // Empty elements first; then the texts' order (case folded).
    int32_t CompareElements(int32_t a, int32_t b) const override;
    void DuplicateElements() override;
    void DisposeElements(int32_t first, int32_t count) override;
    // An empty element answers -1; otherwise the other value's text compared
    // with the element's, the options passed on.
    int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const override;
    bool GetBoolean(int32_t index = -1) const override;
    int16_t GetWord(int32_t index = -1) const override;
    int32_t GetLong(int32_t index = -1) const override;
    int64_t GetLong8(int32_t index = -1) const override;
    int32_t GetTime(int32_t index = -1) const override;
    double GetReal(int32_t index = -1) const override;
    VDateRecord GetDate(int32_t index = -1) const override;
    void SetBoolean(bool value, int32_t index = -1) override;
    void SetWord(int16_t value, int32_t index = -1) override;
    void SetLong(int32_t value, int32_t index = -1) override;
    void SetLong8(int64_t value, int32_t index = -1) override;
    void SetTime(int32_t seconds, int32_t index = -1) override;
    void SetReal(double value, int32_t index = -1) override;
    void SetDate(const VDateRecord* date, int32_t index = -1) override;
    void FromValueSingle(const VValueSingle& source, int32_t index = -1) override;
    void FromVString(const VString& source, int32_t index = -1) override;
    void FromValue(const VValue& source, int32_t index = -1) override;
    void CopyTo(VValue& target, int32_t index = -1) const override;
    void CopyToSingle(VValueSingle& target, int32_t index = -1) const override;
    void GetText(VString& out, const VValueSingle* format = nullptr, int32_t index = -1) const override;

protected:
    // Orders the texts copied once each as UTF-16, compared as
    // CompareElements does.
    bool SortOrder(bool descending, int32_t* order) const override;

private:
    VArrayString(const VArrayString& source);

    // The element at an index (null when empty or out of range).
    VString* Element(int32_t index) const;
    // Short numbers, longer numbers and texts, general values.
    enum class NewElement { Short, Long, Text };
    // The element at a resolved index, made when empty; null when the
    // index addresses nothing.
    VString* ElementToSet(int32_t index, NewElement form);
};

// A new string holding a copy of the text, owning its characters (a clone,
// except that strings pointing into a buffer owned elsewhere become a
// string of their own of the same character set), or null when none could
// be made.
std::unique_ptr<VString> NewOwnedStringCopy(const VString& source);
