/*
 * Turns typed text into a wildcard pattern and collects the language and structure names that
 * match it, either as a grouped list or as one inline completion. Both entry points make the
 * pattern with CompletionPattern and pass it to CParser::BuildTips, which gathers names source by
 * source and hands each batch to AddTipGroup for sorting and separating. CompleteTypedName then
 * narrows that same list to a single candidate, so a change to what BuildTips collects changes
 * both results. Macros come from a shared pointer set beforehand, and an entry's macroIndex is a
 * position in that vector, so it holds only while the vector stays unchanged.
 */
#include "language/runtime/CompletionLists.h"

#include <algorithm>
#include <cstring>

#include "framework/core/StringLists.h"
#include "framework/core/TextCompare.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/EditorParser.h"
#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/Tokenizer.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

namespace {

constexpr char kCompletionGrave = '`';
constexpr char kCompletionQuote = '"';
// A text of 256 bytes no longer fits a Pascal string, so BuildTips stops after macros, tables and
// fields.
constexpr int32_t kCompletionLongText = 256;
constexpr int16_t kKeywordCount = 12;

// Borrowed, not owned: the vector must outlive its use here, or be replaced by null first.
const std::vector<MethodEditorMacro>* sMacros = nullptr;

// The buffer must hold 256 bytes. Longer text is cut to 255, so names that differ only after that
// compare as equal.
void CompletionPascal(const std::string& text, unsigned char* out)
{
    const size_t length = std::min<size_t>(text.size(), 255);
    out[0] = uint8_t(length);
    if (length != 0)
        std::memcpy(out + 1, text.data(), length);
}

std::string CompletionText(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

void TrimBlanks(std::string* text)
{
    const size_t first = text->find_first_not_of(' ');
    if (first == std::string::npos) {
        text->clear();
        return;
    }
    text->erase(0, first);
    // The text holds a non-blank by now, so the position found is valid and + 1 keeps that last
    // character.
    text->erase(text->find_last_not_of(' ') + 1);
}

// The typed text as a pattern: "@" at its end unless it holds one, an open
// "[" closed, blanks trimmed.
std::string CompletionPattern(const std::string& typed)
{
    std::string text = typed;
    // The wildcard goes in before the bracket is closed, so it lands inside: "[Cus" becomes
    // "[Cus@" and then "[Cus@]". A text with the bracket already closed, "[Cus]", becomes "[Cus]@"
    // instead, which asks for the table's fields.
    if (text.find(kWildcardChar) == std::string::npos)
        text += char(kWildcardChar);
    const size_t open = text.rfind('[');
    if (open != std::string::npos && text.find(']', open) == std::string::npos)
        text += ']';
    TrimBlanks(&text);
    return text;
}

// The items of a string list of the chain; 0 when it is missing.
int16_t CompletionListCount(int16_t list)
{
    Handle h = TbGetResource(FourCC("STR#"), list);
    // The count takes the first two bytes, so a smaller handle has none to read.
    if (h == nullptr || *h == nullptr || TbGetHandleSize(h) < 2)
        return 0;
    int16_t count = 0;
    std::memcpy(&count, *h, sizeof count);
    return count > 0 ? count : 0;
}

// CompleteTypedName asks this only after the macros, so a macro can still complete a text that
// starts with one of these characters.
bool StartsRefused(const std::string& typed)
{
    return !typed.empty() && (typed[0] == kCompletionGrave || typed[0] == kCompletionQuote);
}

// The names of the table's (or definition's) fields that match.
std::vector<std::string> MatchingFields(Handle definition, const std::string& pattern, const std::string& prefix)
{
    std::vector<std::string> names;
    TokenizerDelegate& structureNames = CurrentTokenizerDelegate();
    if (definition == nullptr)
        return names;
    const int16_t count = StructureFieldCount(definition);
    unsigned char name[256];
    for (int16_t f = 1; f <= count; ++f) {
        // Emptied before each call, so a name left over from the field before cannot be matched
        // again.
        name[0] = 0;
        if (structureNames.FieldName(definition, f, false, name) && name[0] != 0
            && CompletionNameMatches(CompletionText(name), pattern))
            names.push_back(prefix + CompletionText(name));
    }
    return names;
}

} // namespace

namespace {

// The named constants that match: each item of the 'KQK#' lists of the
// chain is "NAME:VALUE"; a name is cut to 31 characters; a list of the
// same id seen before is not read twice.
std::vector<std::string> MatchingConstants(const std::string& pattern)
{
    std::vector<std::string> names;
    std::vector<int16_t> seen;
    const int16_t lists = TbCountResources(kConstantListType);
    for (int16_t index = 1; index <= lists; ++index) {
        Handle list = TbGetIndexedResource(kConstantListType, index);
        if (list == nullptr || *list == nullptr)
            continue;
        int16_t id = 0;
        uint32_t type = 0;
        unsigned char resourceName[256];
        TbGetResInfo(list, &id, &type, resourceName);
        // The first list met with an id wins; later ones with that id are passed over whole, not
        // merged.
        if (std::find(seen.begin(), seen.end(), id) != seen.end())
            continue;
        seen.push_back(id);
        const int32_t size = TbGetHandleSize(list);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*list);
        // The items say where the list ends, whatever the count's order.
        for (int32_t at = 2; at < size;) {
            const int32_t length = bytes[at];
            // An item that claims more bytes than are left ends the list: with size 10, at 7 and
            // length 3, 7 + 1 + 3 is 11, so nothing past the handle is read.
            if (at + 1 + length > size)
                break;
            const char* text = reinterpret_cast<const char*>(bytes + at + 1);
            int32_t nameLength = 0;
            while (nameLength < length && text[nameLength] != ':')
                ++nameLength;
            // For "ABC:12" the scan stops at 3 and the name is "ABC". An item without a colon is
            // all name, and one that starts with a colon gives an empty name, which is skipped.
            const std::string name(text, size_t(std::min(nameLength, 31)));
            if (!name.empty() && CompletionNameMatches(name, pattern))
                names.push_back(name);
            at += 1 + length;
        }
    }
    return names;
}

} // namespace

// macText keeps the whole string while the displayed text is cut to 255 bytes; CompleteTypedName
// works from macText.
CTipInfo::CTipInfo(const std::string& given, int16_t cls, int32_t macro, bool isSeparator)
    : macroIndex(macro), displayClass(cls), separator(isSeparator ? 1 : 0), macText(given)
{
    unsigned char pascal[256];
    CompletionPascal(given, pascal);
    (void)text.AssignMacPString(pascal);   // short of memory the entry shows empty
}

void SetMethodEditorMacros(const std::vector<MethodEditorMacro>* macros)
{
    sMacros = macros;
}

bool CompletionNameMatches(const std::string& name, const std::string& pattern)
{
    unsigned char a[256];
    unsigned char b[256];
    CompletionPascal(name, a);
    CompletionPascal(pattern, b);
    // An empty name is refused before the comparison, so even the pattern "@" does not list it.
    // The name goes first and the pattern second.
    return a[0] != 0 && CompareTextPStr(a, b, /*wildcard=*/true) == 0;
}

// Appends one sorted group to the list. macroIndexes, when given, must run parallel to names.
void CParser::AddTipGroup(CTipInfoArray* tips, const std::vector<std::string>& names, int16_t displayClass,
    const std::vector<int32_t>* macroIndexes)
{
    if (names.empty())
        return;
    // The separator is written only ahead of a group that has entries and follows others, so the
    // list neither starts nor ends with one.
    if (tips->Count() != 0 && !tips->LastIsSeparator())
        tips->Append(std::make_unique<CTipInfo>(std::string(), 0, -1, /*separator=*/true));
    // Each group in the order of its names (the ordered comparison).
    std::vector<size_t> order(names.size());
    // Positions are sorted instead of the names, so each name keeps its macro index: names {"b",
    // "a"} with indexes {4, 7} give the order {1, 0}, and "a" still gets 7.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        unsigned char pa[256], pb[256];
        CompletionPascal(names[a], pa);
        CompletionPascal(names[b], pb);
        return ComparePStrOrdered(pa, pb) == 2;
    });
    for (const size_t i : order)
        tips->Append(std::make_unique<CTipInfo>(
            names[i], displayClass, macroIndexes != nullptr ? (*macroIndexes)[i] : -1, /*separator=*/false));
}

// Expects a finished pattern from CompletionPattern, not raw typed text. It appends to tips
// without clearing it, and the order of the blocks below is the order of the groups in the list.
void CParser::BuildTips(const std::string& text, Handle tableDefinition, CTipInfoArray* tips) const
{
    // The method editor's macros.
    if (sMacros != nullptr) {
        std::vector<std::string> names;
        std::vector<int32_t> indexes;
        for (size_t i = 0; i < sMacros->size(); ++i) {
            const MethodEditorMacro& macro = (*sMacros)[i];
            if (!macro.hidden && CompletionNameMatches(macro.name, text)) {
                names.push_back(macro.name);
                // The position counts hidden macros too, so it indexes the full vector.
                indexes.push_back(int32_t(i));
            }
        }
        AddTipGroup(tips, names, kTipClassKeyword, &indexes);
    }
    // Tables ("[" names up to "]") and fields.
    TokenizerDelegate& structureNames = CurrentTokenizerDelegate();
    const size_t open = text.find('[');
    if (open == std::string::npos) {
        AddTipGroup(tips, MatchingFields(tableDefinition, text, std::string()), kTipClassField);
    } else {
        const size_t close = text.find(']', open);
        // "[Cus@]" gives the table pattern "Cus@" and nothing after it, so only tables are listed.
        // "[Cus]Na@" gives "Cus" and "Na@", so the fields of table Cus that match "Na@" follow.
        const std::string tablePattern = text.substr(open + 1, close == std::string::npos ? std::string::npos
                                                                                      : close - open - 1);
        const std::string after = close == std::string::npos ? std::string() : text.substr(close + 1);
        std::vector<std::string> tables;
        std::vector<int16_t> numbers;
        const int16_t count = StructureTableCount();
        unsigned char name[256];
        for (int16_t t = 1; t <= count; ++t) {
            name[0] = 0;
            if (structureNames.TableName(t, false, name) && name[0] != 0
                && CompletionNameMatches(CompletionText(name), tablePattern)) {
                tables.push_back("[" + CompletionText(name) + "]");
                numbers.push_back(t);
            }
        }
        AddTipGroup(tips, tables, kTipClassTable);
        // Each matching table adds its fields as a group of its own, with the bracketed table name
        // in front; numbers and tables run parallel.
        if (!after.empty())
            for (size_t i = 0; i < numbers.size(); ++i)
                AddTipGroup(tips, MatchingFields(StructureTableDefinition(numbers[i]), after, tables[i]),
                    kTipClassField);
    }
    if (text.size() >= size_t(kCompletionLongText))
        return;
    unsigned char item[256];
    // Commands.
    {
        std::vector<std::string> names;
        const int16_t count = CompletionListCount(LanguageNamesListID);
        for (int16_t i = 1; i <= count; ++i) {
            GetListString(item, LanguageNamesListID, i);
            if (item[0] != 0 && CompletionNameMatches(CompletionText(item), text))
                names.push_back(CompletionText(item));
        }
        AddTipGroup(tips, names, kTipClassCommand);
    }
    // Project methods whose code exists.
    if (Handle list = LoadNamedMethodList(); list != nullptr) {
        std::vector<std::string> names;
        const int32_t count = TbGetHandleSize(list) / kNamedMethodEntrySize;
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* entry = reinterpret_cast<const uint8_t*>(*list) + i * kNamedMethodEntrySize;
            int16_t id = 0;
            // An entry holds the name as a Pascal string in its first 32 bytes and the method id
            // right after. A length above 31 cannot fit there, so such an entry is skipped.
            std::memcpy(&id, entry + 32, sizeof id);
            const unsigned char* name = entry;
            if (name[0] == 0 || name[0] > 31 || !MethodCodeExists(id))
                continue;
            if (CompletionNameMatches(CompletionText(name), text))
                names.push_back(CompletionText(name));
        }
        // The names are copies, so the list can go before they are added.
        FreeNamedMethodList(list);
        AddTipGroup(tips, names, kTipClassMethod);
    }
    // Plug-in commands.
    {
        std::vector<std::string> names;
        int16_t plugin = 0, command = 0;
        // The loop normally ends when the hook has no command at that number; the test on i stops
        // it if the number wraps past 32767.
        for (int16_t i = 1; i > 0; ++i) {
            item[0] = 0;
            if (!structureNames.PluginCommandAt(i, item, &plugin, &command))
                break;
            if (item[0] != 0 && CompletionNameMatches(CompletionText(item), text))
                names.push_back(CompletionText(item));
        }
        AddTipGroup(tips, names, kTipClassPluginCommand);
    }
    // Keywords.
    {
        std::vector<std::string> names;
        for (int16_t i = 1; i <= kKeywordCount; ++i) {
            GetListString(item, kKeywordList, i);
            if (item[0] != 0 && CompletionNameMatches(CompletionText(item), text))
                names.push_back(CompletionText(item));
        }
        AddTipGroup(tips, names, kTipClassKeyword);
    }
    // Named constants.
    AddTipGroup(tips, MatchingConstants(text), kTipClassConstant);
}

std::unique_ptr<CTipInfoArray> BuildCompletionList(const std::string& typed, Handle tableDefinition)
{
    std::string bare = typed;
    TrimBlanks(&bare);
    // Measured after trimming: " a " counts as one character and gives null. A text that merely
    // matches nothing gives an empty list instead.
    if (bare.size() < 2 || StartsRefused(bare))
        return nullptr;
    auto tips = std::make_unique<CTipInfoArray>();
    CParser parser;
    parser.BuildTips(CompletionPattern(bare), tableDefinition, tips.get());
    return tips;
}

std::string CompleteTypedName(const std::string& typed, Handle tableDefinition, int32_t* macroIndex)
{
    *macroIndex = -1;
    if (typed.size() < 2)
        return std::string();
    const std::string pattern = CompletionPattern(typed);
    if (sMacros != nullptr)
        for (size_t i = 0; i < sMacros->size(); ++i) {
            const MethodEditorMacro& macro = (*sMacros)[i];
            // The first visible macro that matches wins, even when several do; unlike the names
            // below, it need not be the only one.
            if (macro.hidden || !CompletionNameMatches(macro.name, pattern))
                continue;
            *macroIndex = int32_t(i);
            return macro.text.substr(0, macro.text.find('\r'));
        }
    if (StartsRefused(typed))
        return std::string();
    // The one name the pattern matches. The tokenizer resolves names
    // exactly, so the names are found as the completion list finds them.
    CTipInfoArray tips;
    CParser parser;
    parser.BuildTips(pattern, tableDefinition, &tips);
    // A field after a bracketed table is the name, not the table.
    const size_t close = pattern.find(']');
    // For "[Cus]Na@" the bracket is at 4 and the size is 8, so tables are ignored and only fields
    // compete. For "[Cus@]" nothing follows the bracket, and the table itself is the candidate.
    const bool fieldOfTable = close != std::string::npos && close + 1 < pattern.size();
    const CTipInfo* only = nullptr;
    for (int32_t i = 0; i < tips.Count(); ++i) {
        if (tips.At(i).separator != 0 || (fieldOfTable && tips.At(i).displayClass == kTipClassTable))
            continue;
        // A second candidate means no completion, even if it is the same name in another class.
        if (only != nullptr)
            return std::string();
        only = &tips.At(i);
    }
    if (only == nullptr)
        return std::string();
    std::string completion = only->macText;
    TrimBlanks(&completion);
    // This test comes before the syntax line is fetched, so a command already typed in full gets
    // no completion.
    if (completion.find(kWildcardChar) != std::string::npos || completion.size() <= typed.size())
        return std::string();
    // A command completes to its syntax line when it has one.
    if (only->displayClass == kTipClassCommand) {
        unsigned char name[256];
        CompletionPascal(completion, name);
        if (const int16_t command = FindCommandByName(name); command != 0) {
            SharedUniString syntax;
            CParser::CommandSyntaxLine(command, &syntax);
            unsigned char out[256];
            // If there is no syntax line or it cannot be converted, the plain command name stays
            // as the completion.
            if (!syntax.IsEmpty() && syntax.ToMacPString(out, 255) != 0)
                completion = CompletionText(out);
        }
    }
    return completion;
}
