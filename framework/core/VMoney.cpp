/*
 * Wraps a 12-byte integer as a money value by passing most calls straight to fAmount. Scaling by
 * kMoneyScale happens only on the way in, in SetLong and SetReal. The null flag lives in this
 * object, so the setters must update it besides the amount.
 */
#include "framework/core/VMoney.h"

#include "framework/core/VString.h"

#include <charconv>
#include <cmath>
#include <string>

VMoney::VMoney()
{
    SetNullFlag(false);
}

VMoney::VMoney(const VMoney& other)
    : VValueSingle()
    , fAmount(other.fAmount)
{
    // The base is built fresh, so a copy or clone of a null amount is not null.
    SetNullFlag(false);
}

VValue* VMoney::Clone() const
{
    return new VMoney(*this);
}

bool VMoney::IsTypedValue() const
{
    return true;
}

bool VMoney::IsNumeric() const
{
    return true;
}

void VMoney::Clear()
{
    fAmount.Clear();
    SetNull(false);
}

int32_t VMoney::GetValueKind() const
{
    return kValueMoney;
}

void VMoney::GetText(VString& out, const VValueSingle* format, int32_t) const
{
    fAmount.GetText(out, format, -1);
}

void VMoney::SetLong(int32_t value, int32_t)
{
    // The product is formed in 12 bytes, so no int32_t value can overflow it: 3 becomes 30000.
    fAmount.CopyValue(VLong12(value).Multiply(VLong12(kMoneyScale)));
    SetNull(false);
}

void VMoney::SetLong8(int64_t value, int32_t)
{
    fAmount.SetLong8(value);
    SetNull(false);
}

void VMoney::SetReal(double value, int32_t)
{
    // The shortest decimal form is the number as the user wrote it (2.75,
    // 0.29), so the cut after four decimals does not suffer from the binary
    // representation (0.29 x 10000 is 2899.99... in binary arithmetic).
    VLong12 amount;
    char text[64];
    auto result = std::isfinite(value)
        ? std::to_chars(text, text + sizeof text, value, std::chars_format::scientific)
        : std::to_chars_result{text, std::errc::invalid_argument};
    if (result.ec == std::errc()) {
        // The form is [-]d[.ddd]e(+|-)xx: the digits stand for d.ddd x 10^xx.
        bool negative = text[0] == '-';
        std::string digits;
        const char* p = negative ? text + 1 : text;
        for (; p < result.ptr && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9')
                digits += *p;
        int exponent = 0;
        // std::from_chars accepts a minus sign but no plus sign, so a plus is skipped first.
        if (p < result.ptr)
            std::from_chars(p[1] == '+' ? p + 2 : p + 1, result.ptr, exponent);
        // Digits that remain whole after scaling by 10^4; the rest are cut.
        int whole = 1 + exponent + 4;
        const VLong12 ten(10);
        // Builds the integer digit by digit. For 2.75 the digits are 275, the exponent 0 and whole
        // 5, so two zeros are appended: 27500. For 1.23456 the sixth digit is dropped, giving
        // 12345. For 0.00001 whole is 0, the loop does not run and the amount stays 0.
        for (int i = 0; i < whole; ++i) {
            amount.MultiplyBy(ten);
            if (i < int(digits.size()))
                amount.AddInPlace(VLong12(int32_t(digits[size_t(i)] - '0')));
        }
        // The sign is applied last, so negative values are cut toward zero as well.
        if (negative)
            amount.NegateInPlace();
    }
    fAmount.CopyValue(amount);
    SetNull(false);
}

void VMoney::FromVString(const VString& source, int32_t)
{
    bool null = source.IsNull(-1);
    SetNull(null);
    // A null source only passes on its null state; its text is not parsed.
    if (!null)
        fAmount.FromVString(source, -1);
}

int32_t VMoney::CompareTo(const VValueSingle& other, int32_t options, int32_t) const
{
    return fAmount.CompareTo(other, options, -1);
}

const void* VMoney::LoadFromPtr(const void* p, int32_t)
{
    const void* end = fAmount.LoadFromPtr(p, -1);
    SetNull(false);
    return end;
}

void* VMoney::SaveToPtr(void* p, int32_t) const
{
    return fAmount.SaveToPtr(p, -1);
}

int32_t VMoney::GetSaveSize() const
{
    return fAmount.GetSaveSize();
}
