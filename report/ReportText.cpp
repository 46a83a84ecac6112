#include "report/ReportText.h"

#include "framework/core/VAnsiText.h"
#include "framework/core/VMacText.h"
#include "framework/core/VValue.h"

#include <cstring>

namespace {

std::string BytesOf(const VString& text)
{
    const int32_t length = text.GetLength();
    if (length <= 0)
        return {};
    const char* chars = static_cast<const char*>(text.LockChars());
    std::string bytes(chars, size_t(length));
    text.UnlockChars();
    return bytes;
}

} // namespace

std::string MacBytesOf(const VString& text)
{
    VMacText mac;
    mac.FromVString(text);
    return BytesOf(mac);
}

VValueSingle* NewTextValue(const std::string& mac)
{
    auto* text = new VMacText;
    text->FromChars(mac.data(), 0, int32_t(mac.size()), kCharSetMacRoman);
    return text;
}

std::string ValueMacText(const VValueSingle& value, const std::string& format)
{
    VMacText text;
    if (format.empty()) {
        value.GetText(text, nullptr);
    } else {
        VMacText shape;
        shape.FromChars(format.data(), 0, int32_t(format.size()), kCharSetMacRoman);
        value.GetText(text, &shape);
    }
    return BytesOf(text);
}

std::string ValueAnsiText(const VValueSingle& value, const std::string& format)
{
    VAnsiText text;
    if (format.empty()) {
        value.GetText(text, nullptr);
    } else {
        VMacText shape;
        shape.FromChars(format.data(), 0, int32_t(format.size()), kCharSetMacRoman);
        value.GetText(text, &shape);
    }
    return BytesOf(text);
}

const std::string& ReportNumberTexts::Text(const VValueSingle& value, const std::string& format)
{
    if (value.GetValueKind() != kValueReal) {
        fScratch = fAnsi ? ValueAnsiText(value, format) : ValueMacText(value, format);
        return fScratch;
    }
    const double number = value.GetReal();
    uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    if (fLast == nullptr || *fLastFormat != format) {
        const auto entry = fTexts.try_emplace(format).first;
        fLastFormat = &entry->first;
        fLast = &entry->second;
    }
    if (const auto known = fLast->find(bits); known != fLast->end())
        return known->second;
    if (fCount >= 100000) {
        // A run of ever new numbers keeps no more than these.
        for (auto& entry : fTexts)
            entry.second.clear();
        fCount = 0;
    }
    ++fCount;
    return fLast->emplace(bits, fAnsi ? ValueAnsiText(value, format) : ValueMacText(value, format)).first->second;
}
