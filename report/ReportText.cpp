#include "report/ReportText.h"

#include "framework/core/VAnsiText.h"
#include "framework/core/VMacText.h"
#include "framework/core/VValue.h"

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

std::string ReportNumberTexts::Text(const VValueSingle& value, const std::string& format)
{
    if (value.GetValueKind() != kValueReal)
        return fAnsi ? ValueAnsiText(value, format) : ValueMacText(value, format);
    const double number = value.GetReal();
    std::string key(reinterpret_cast<const char*>(&number), sizeof number);
    key.append(format);
    if (const auto known = fTexts.find(key); known != fTexts.end())
        return known->second;
    std::string text = fAnsi ? ValueAnsiText(value, format) : ValueMacText(value, format);
    if (fTexts.size() >= 100000)
        fTexts.clear();   // a run of ever new numbers keeps no more than these
    fTexts.emplace(std::move(key), text);
    return text;
}
