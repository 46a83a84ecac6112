// Texts of the quick report between the framework's strings and the
// document's own (bytes of the Mac character set). Layer: the quick report.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

class VString;
class VValueSingle;

std::string MacBytesOf(const VString& text);
// A new text value (the caller's) holding the Mac bytes.
VValueSingle* NewTextValue(const std::string& mac);
// The value's text in the Mac set, with an optional display format.
std::string ValueMacText(const VValueSingle& value, const std::string& format);
// The value's text in the Windows ANSI set.
std::string ValueAnsiText(const VValueSingle& value, const std::string& format);

// The value as a string of the framework, or null when it is none.
const VString* AsString(const VValueSingle& value);
// Whether two strings hold the same characters in the same set, both null
// or both not: such strings compare equal whatever the comparison's rules.
bool SameCharacters(const VString& a, const VString& b);

// The texts of real and string values made before, by value and display
// format: a run formats the same few numbers and names over and over, and
// a value's text stays the same for the length of a run. Other values are
// formatted each time.
class ReportNumberTexts {
public:
    explicit ReportNumberTexts(bool ansi) : fAnsi(ansi) {}
    // The text, valid until the next call.
    const std::string& Text(const VValueSingle& value, const std::string& format);
    void Clear()
    {
        fTexts.clear();
        fLast = nullptr;
        fStrings.clear();
        fLastStrings = nullptr;
        fCount = 0;
    }

private:
    // The text of the value by its key among the texts of the format,
    // made and kept when not known yet.
    template <typename Texts, typename Key>
    const std::string& Known(std::unordered_map<std::string, Texts>& byFormat, const std::string& format,
        const std::string** lastFormat, Texts** last, const Key& key, const VValueSingle& value);
    using Numbers = std::unordered_map<uint64_t, std::string>;
    bool fAnsi;
    // By format, then by the number's bits; the format asked last kept at
    // hand (a run asks for the same one many times in a row).
    std::unordered_map<std::string, Numbers> fTexts;
    const std::string* fLastFormat = nullptr;
    Numbers* fLast = nullptr;
    // Strings the same way, by their set and characters.
    using Strings = std::unordered_map<std::string, std::string>;
    std::unordered_map<std::string, Strings> fStrings;
    const std::string* fLastStringFormat = nullptr;
    Strings* fLastStrings = nullptr;
    std::string fKey;
    size_t fCount = 0;
    std::string fScratch;
};
