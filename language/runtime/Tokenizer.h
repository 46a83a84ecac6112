// The tokenizer: one line of method text in the Mac character set (a method
// line, a formula, a criterion) into a code block. A single pass recognises
// punctuation and operators by their characters, literals by their
// delimiters, and resolves every other word at once, in a fixed order,
// against the open structure (tables and fields), the command names, the
// project methods, the plug-in commands, the keywords and the named
// constants. Nothing is refused: a word that resolves to nothing becomes a
// process variable, or an unknown-name token that the interpreter reports
// when it meets it. The field-reference helpers that the structure code and
// the editors share live here too. Texts the user sees come from string
// lists of the open resource chain (LanguageVocabulary.h). One thread.
#pragma once

#include "language/runtime/CodeBlock.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbTypes.h"

#include <string>
#include <vector>

// What the tokenizer and the detokenizer need of names the layers above
// hold: table and field names, project methods, plug-in commands and the
// process's default table. The table and field names themselves are read
// through the structure's CodeStructureDelegate for counts and types.
class TokenizerDelegate {
public:
    virtual ~TokenizerDelegate() = default;
    // The name (display false) or the display name (true) of table 1 ..
    // StructureTableCount into a Pascal string; false when none.
    virtual bool TableName(int16_t table, bool display, unsigned char* name) = 0;
    // The name or display name of field 1 .. count of a table or subtable
    // definition; false when none.
    virtual bool FieldName(Handle definition, int16_t field, bool display, unsigned char* name) = 0;
    // The number of the table a definition describes, 0 for a subtable.
    virtual int16_t TableNumberOf(Handle definition) = 0;
    // A project method of that name whose code exists (and that the running
    // process may call): true with the name as the method list stores it.
    virtual bool FindMethod(const unsigned char* name, unsigned char* storedName) = 0;
    // The index (from 1) of a plug-in command in the plug-in command table,
    // 0 when none.
    virtual int16_t FindPluginCommand(const unsigned char* name) = 0;
    // The entry of the plug-in command table: its name, its plug-in's id
    // and its number inside that plug-in; false outside the table.
    virtual bool PluginCommandAt(int16_t index, unsigned char* name, int16_t* pluginId, int16_t* command) = 0;
    // The process's default table number.
    virtual int16_t DefaultTable() = 0;
};
// No name resolves and the default table is 0. Not final: a layer that
// knows some of the names overrides those.
class NullTokenizerDelegate : public TokenizerDelegate {
public:
    bool TableName(int16_t, bool, unsigned char*) override { return false; }
    bool FieldName(Handle, int16_t, bool, unsigned char*) override { return false; }
    int16_t TableNumberOf(Handle) override { return 0; }
    bool FindMethod(const unsigned char*, unsigned char*) override { return false; }
    int16_t FindPluginCommand(const unsigned char*) override { return 0; }
    bool PluginCommandAt(int16_t, unsigned char*, int16_t*, int16_t*) override { return false; }
    int16_t DefaultTable() override { return 0; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetTokenizerDelegate(TokenizerDelegate& delegate);
void ResetTokenizerDelegate();
TokenizerDelegate& CurrentTokenizerDelegate();

// Results of CheckTokenizedText.
constexpr int16_t kTokenizeNoErr = 0;
constexpr int16_t kTokenizeErrTooLong = -1;      // the line needs more than a block holds
constexpr int16_t kTokenizeErrMemory = -108;     // a block could not grow
constexpr int16_t kTokenizeErrBadArgument = -50; // no block, or a text shorter than its length

// The longest word, literal or comment text kept (characters beyond are
// dropped) and the longest name of a variable, method or plug-in command.
constexpr int32_t kMaxTokenizedWord = 80;
constexpr int32_t kMaxTokenizedName = 31;

// Fills the code block with the tokens of the text (length bytes of the
// handle's block; the flag keeps table 0 in field tokens instead of the
// default table). Hands the call to TokenizeTextDoubleByte while
// DoubleByteScriptFlag is set. A block that runs out of room keeps the
// tokens so far; the cause is left in LastToolboxError.
void TokenizeText(Handle tableDefinition, Handle code, Handle text, int16_t length, uint8_t keepTable0);
// The same scanner for a double-byte system script: a two-byte character is
// never split, a word starting with a digit is first tried as a named
// constant, and tokens are appended at their exact size.
void TokenizeTextDoubleByte(Handle tableDefinition, Handle code, Handle text, int16_t length, uint8_t keepTable0);
// The field token a name such as "[Customers]Name" gives (tokenized as one
// formula, table 0 kept); a text whose first token is no field gives an
// empty field token (its kind byte kept, field, table and path count 0).
void TokenizeFieldName(const unsigned char* name, TokenBuffer* out);
// The usual entry: a new block holding the tokens of the text, with the
// definition's table as the process's default table for the call (null
// keeps the process's own). An empty block when memory is short for more.
[[nodiscard]] OwnedHandle TokenizeTextForTable(Handle tableDefinition, const char* text, int16_t length);
// Tokenizes as TokenizeText does and tells what went wrong: 0, or the
// error with the text offset (0-based) of the character whose token could
// not be kept.
[[nodiscard]] int16_t CheckTokenizedText(Handle tableDefinition, Handle code, Handle text, int16_t length,
    uint8_t keepTable0, int16_t* errorOffset);

// --- the editors' scan ---

// The editors read a line as the tokenizer does, with their own rules: a
// name matches the first table or field of that name, literals and comments
// too long for one token are kept in several, date and time literals take
// only their own characters, a lone question mark and a misplaced bracket
// are faults, and a caller may refuse commands and methods.
struct EditorScanRules {
    // Null: every command or method may be used.
    bool (*commandAllowed)(int16_t command, void* context) = nullptr;
    bool (*methodAllowed)(const unsigned char* name, void* context) = nullptr;
    // Set when a restriction applies at all: plug-in commands are refused.
    bool restricted = false;
    // A bare field of the table definition keeps that table's number
    // (else 0 with keepTable0, or the process's default table).
    bool definitionTable = false;
    void* context = nullptr;
};
// One token of the line with its place in the text (bytes, end excluded).
// The pieces of a long literal share the literal's place.
struct EditorScanToken {
    int32_t start;
    int32_t end;
    TokenBuffer token;
};
// The first fault of a line: a lone question mark, a square bracket that
// does not open a word, a name too long or refused.
constexpr int32_t kEditorErrQuestionMark = 1;
constexpr int32_t kEditorErrBracket = 2;
constexpr int32_t kEditorErrName = 3;
// The most one string constant or comment token holds for the editors, and
// the longest text an unreadable date or time literal keeps.
constexpr size_t kMaxEditorLiteral = 81;
constexpr int32_t kMaxEditorUnknownLiteral = 49;
constexpr size_t kMaxEditorDateLength = 11;
constexpr size_t kMaxEditorTimeLength = 11;
// Scans the Mac text into the code block (made anew) and the token list;
// answers the line's first fault, 0 when none. The tokens are produced in
// any case; a block that runs out of memory keeps those so far.
int32_t ScanLineForEditor(Handle definition, Handle code, const std::string& text, bool keepTable0,
    const EditorScanRules& rules, std::vector<EditorScanToken>* tokens);

// The tokenizer's word rules on Mac characters: whether c starts a word
// (next is the character after it), and whether c ends one.
bool IsTokenizerWordStart(unsigned char c, unsigned char next);
bool EndsTokenizerWord(unsigned char c, unsigned char next);

// --- names ---

// The last field of the table (a number) or of the scanner's table
// definition (table 0) whose name matches; 0 when none or for an empty name.
int16_t FindFieldByName(const unsigned char* name, int16_t table, Handle tableDefinition);
// The last table whose name matches; 0 when none.
int16_t FindTableByName(const unsigned char* name);
// The last field of the subtable definition whose name matches; 0 when none.
int16_t FindSubfieldByName(const unsigned char* name, Handle subtableDefinition);
// The command number whose name matches; 0 when none.
int16_t FindCommandByName(const unsigned char* name);
// Forgets the name index FindCommandByName keeps (the command-name list
// changed).
void ForgetCommandNameIndex();
// 1-12 for the last keyword item that matches, else 0.
int16_t FindKeywordByName(const unsigned char* name);
// The token kind of keyword item 1-12; 0 for any other item.
uint8_t KeywordTokenKind(int16_t item);
// Looks the name up among the named constants of the 'KQK#' lists of the
// resource chain: found in a list of id 15000 or more, the name becomes the
// constant's name as the list holds it (at most 80 characters); below, the
// packed reference {list id, item}. Not found: false, the name unchanged.
bool LookupNamedConstant(unsigned char* name);
// The name a plug-in command token gets: the packed reference {plug-in id,
// command} for a plug-in of id 10000 to 14999, else its name cut to 31.
void PluginCommandTokenName(unsigned char* name, int16_t index);
// Reads "n" or "n;m" (separator: list 104 item 1) into the packed
// reference {n, m}; true (a constant) when the separator is present and the
// text holds "k", with n read after it.
bool ParsePackedReference(unsigned char* name, const unsigned char* text);
// A packed reference's two numbers; false when the name is not one.
// The name of command number command of the loaded plug-in of that id;
// false when no such command is loaded.
bool PluginCommandNameByReference(int16_t plugin, int16_t command, unsigned char* name);
bool ReadPackedReference(const unsigned char* name, int16_t* first, int16_t* second);
void MakePackedReference(unsigned char* name, int16_t first, int16_t second);

// --- field references ---

// A field token for a field of a table (n = 0) or of a subtable (the path
// from the owning table's first subtable field down to the field).
void ResolveSubtableFieldRef(Handle definition, int16_t field, uint8_t* fieldToken);
// The definition that holds a field token's final field and its number;
// null when a step of the path is not a subtable field.
void ResolveRelatedFieldPath(const uint8_t* fieldToken, Handle* definition, int16_t* field);
// "[table]field" for a table's field ("[table]" for field 0); for a
// subtable, the owning table's bracketed name and the subtable and field
// names joined by the path separator. At most 255 characters.
void GetFieldFullName(Handle definition, int16_t field, unsigned char* text);
// The text of a field token (display names when asked): the bracketed
// table name and the field name, or the field name of the definition for
// table 0; the path's names after it. Empty for field 0 without a table.
void FieldTokenText(const uint8_t* fieldToken, Handle tableDefinition, unsigned char* text, bool displayNames);
// The table or subtable definition whose subtable field leads to the
// subtable; null when none.
Handle FindParentTableDef(Handle subtableDefinition);
