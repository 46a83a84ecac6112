// Completion lists of the method editor: the names that match what the
// user is typing (macros, tables, fields, commands, project methods,
// plug-in commands, keywords, constants), in groups by class, and the one
// completion offered inline while typing. The method editor's macros are
// not kept by this program: their source is null unless one is set. One
// thread.
#pragma once

#include "framework/core/SharedUniString.h"
#include "framework/core/VObject.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Display classes of completion entries.
constexpr int16_t kTipClassField = 1;
constexpr int16_t kTipClassTable = 2;
constexpr int16_t kTipClassMethod = 4;
constexpr int16_t kTipClassCommand = 5;
constexpr int16_t kTipClassKeyword = 6;       // macros too
constexpr int16_t kTipClassPluginCommand = 7;
constexpr int16_t kTipClassConstant = 13;

class CTipInfo : public VObject {
public:
    CTipInfo(const std::string& text, int16_t displayClass, int32_t macroIndex = -1, bool separator = false);

    SharedUniString text;
    int32_t macroIndex = -1;
    int16_t displayClass = 0;
    uint8_t separator = 0;
    // The text as Mac text (what the tests and the list compare).
    std::string macText;
};

// Owns its entries.
class CTipInfoArray {
public:
    int32_t Count() const { return int32_t(fEntries.size()); }
    const CTipInfo& At(int32_t index) const { return *fEntries[size_t(index)]; }
    void Append(std::unique_ptr<CTipInfo> entry) { fEntries.push_back(std::move(entry)); }
    bool LastIsSeparator() const { return !fEntries.empty() && fEntries.back()->separator != 0; }

private:
    std::vector<std::unique_ptr<CTipInfo>> fEntries;
};

// One macro of the method editor.
struct MethodEditorMacro {
    std::string name;
    std::string text;
    bool hidden = false;
};
// The macros completions offer; null (the default) offers none.
void SetMethodEditorMacros(const std::vector<MethodEditorMacro>* macros);

// The list for the typed text (Mac text) in the table definition's
// context, or null: for fewer than 2 characters, or a text that starts with
// a grave accent or a double quote.
std::unique_ptr<CTipInfoArray> BuildCompletionList(const std::string& typed, Handle tableDefinition);

// The inline completion of the typed text (at least 2 characters): a
// macro's first line (its index in *macroIndex), else the one name the
// text starts, when only one name does (a command's syntax line when it
// has one); empty when none, or when it is no longer than the text.
std::string CompleteTypedName(const std::string& typed, Handle tableDefinition, int32_t* macroIndex);

// Whether the name matches the pattern ("@" any run of characters).
bool CompletionNameMatches(const std::string& name, const std::string& pattern);
