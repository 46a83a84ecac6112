// Tokenized code as text and the walkers over its tokens: one token's text
// with its display class and spacing, whole code to Mac text, text cut into
// lines and tokenized, a formula's bracket and statement checks, the test
// that code uses only the commands a formula may, the search for a command
// and the names of value types. The token format, the tokenizer and the
// detokenizer belong to the language runtime above this layer: they are
// reached through the StructureLanguageDelegate the runtime hands in at its
// start-up. Without it, there is no text and no token (a walk meets the end
// at once). Table definitions are the runtime's definition handles. One thread.
#pragma once

#include <cstdint>

#include "platform/toolbox/TbTypes.h"

struct ValueCell;

// Token kinds the walkers look at (byte 0 of a token).
constexpr uint8_t kTokenOperator = 0;
constexpr uint8_t kTokenCommand = 1;
constexpr uint8_t kTokenOpenParen = 4;
constexpr uint8_t kTokenCloseParen = 5;
constexpr uint8_t kTokenAssign = 7;
constexpr uint8_t kTokenEnd = 8;
constexpr uint8_t kTokenUnused = 10;
constexpr uint8_t kTokenMethodCall = 11;
constexpr uint8_t kTokenFirstKeyword = 14;      // 14 to 21
constexpr uint8_t kTokenLastKeyword = 21;
constexpr uint8_t kTokenPluginCommand = 22;
constexpr uint8_t kTokenComment = 23;
constexpr uint8_t kTokenOpenBrace = 24;
constexpr uint8_t kTokenCloseBrace = 25;
constexpr uint8_t kTokenUnknownName = 27;
constexpr uint8_t kTokenFirstLoopKeyword = 29;  // 29 to 32
constexpr uint8_t kTokenLastLoopKeyword = 32;
constexpr uint8_t kTokenOpenCharIndex = 33;
constexpr uint8_t kTokenCloseCharIndex = 34;
constexpr uint8_t kTokenLastKind = 36;
// The largest token a walker copies out.
constexpr int32_t kWalkedTokenSize = 88;
constexpr uint8_t kTokenField = 3;
constexpr uint8_t kTokenConstantRef = 36;
// Display classes this unit gives itself.
constexpr int32_t kTokenClassMissingField = 2;

// Spacing kinds of a token's text (how an editor separates it).
constexpr int16_t kSpacingNone = 0;
constexpr int16_t kSpacingCommand = 1;          // commands and keywords
constexpr int16_t kSpacingMethod = 2;
constexpr int16_t kSpacingPluginCommand = 3;
constexpr int16_t kSpacingConstant = 4;

// The string lists of this unit's texts.
constexpr int16_t kFormulaMessageList = 872;
constexpr int16_t kValueTypeNameList = 22;
constexpr int16_t kCommandNamesList = 8;

// What the structure layer asks of the language runtime: this unit's
// tokens and the form loader's interprocess variables. The null one is a
// program without the language: no token has a text, no field token
// resolves, no line tokenizes into anything, every walk ends at once and
// there is no interprocess variable.
class StructureLanguageDelegate {
public:
    virtual ~StructureLanguageDelegate() = default;
    // One token as Mac text (Pascal, 256 bytes); answers its display class.
    virtual int32_t TokenToText(Handle tableDefinition, const uint8_t* token, unsigned char* text) = 0;
    // The whole code as Mac text into the handle (resized to fit); false
    // when it could not grow.
    virtual bool CodeToText(Handle tableDefinition, Handle code, Handle text) = 0;
    // One line of text tokenized into a new code block (null when memory is
    // short); keepTable0 keeps table 0 in field tokens.
    virtual Handle TokenizeLine(Handle tableDefinition, const unsigned char* text, int32_t length,
        bool keepTable0) = 0;
    // A field token names a field of the structure: table 0 a field of the
    // definition, else a field of that table.
    virtual bool FieldTokenResolves(Handle tableDefinition, const uint8_t* token) = 0;
    // Copies the token at *position (kWalkedTokenSize bytes) and advances
    // the position; the end token at the end of the code.
    virtual void NextToken(Handle code, uint8_t* token, int16_t* position) = 0;
    // The value of an interprocess variable: its type (-1 when there is no
    // such variable) and, for numbers, the value.
    virtual int16_t InterprocessValue(const unsigned char* name, double* value) = 0;
};
class NullStructureLanguageDelegate : public StructureLanguageDelegate {
public:
    int32_t TokenToText(Handle, const uint8_t*, unsigned char*) override { return 0; }
    bool CodeToText(Handle, Handle, Handle) override { return true; }
    // An empty block (null when memory is short).
    Handle TokenizeLine(Handle tableDefinition, const unsigned char* text, int32_t length, bool keepTable0) override;
    bool FieldTokenResolves(Handle, const uint8_t*) override { return false; }
    void NextToken(Handle, uint8_t*, int16_t*) override {}
    int16_t InterprocessValue(const unsigned char*, double*) override { return -1; }
};
StructureLanguageDelegate& CurrentStructureLanguageDelegate();
// The delegate must outlive its use; Reset returns to the null one.
void SetStructureLanguageDelegate(StructureLanguageDelegate& delegate);
void ResetStructureLanguageDelegate();

// The token's text (Pascal) cut to maxLength, its spacing kind and display
// class (either may be null), for the editors that draw code token by
// token: names of keywords, methods, plug-in commands and constants end in
// the token separator (a space), the operator margin is a plain space in a
// double-byte script, and a field token that names no field gives an empty
// text of the missing-field class. Kinds above 36 give an empty text.
void TokenToText(Handle tableDefinition, const uint8_t* token, unsigned char* text, int16_t maxLength,
    int16_t* spacing, int32_t* displayClass);
// The spacing kind of a token from its kind alone.
int16_t TokenSpacingKind(uint8_t kind);

// The code as Mac text in a new handle sized to it (*text; the caller
// disposes it) and its length; no code gives an empty handle and 0. False
// when memory is short (*text null).
bool TokensToTextHandle(Handle code, Handle tableDefinition, Handle* text, int32_t* length);
// The same with the text zero-terminated; the length is the handle's size.
bool TokensToMacTextHandle(Handle code, Handle tableDefinition, Handle* text, int32_t* length);

// The text cut at carriage returns, each line tokenized into its own block
// (table 0 kept): a new handle of line handles (the caller disposes it with
// DisposeHandleArray); an empty text gives one empty line. In a double-byte
// script only a one-byte return ends a line. Null when memory is short.
Handle TokenizeLines(Handle tableDefinition, const unsigned char* text, int32_t length);

// The formula's punctuation and statements: message (Pascal) becomes the
// formula-message list's item of the first rule broken, else empty.
void CheckFormulaTokens(Handle code, bool assignmentForbidden, unsigned char* message);
// The item of the formula-message list CheckFormulaTokens would give; 0
// when the formula passes.
int16_t FormulaMessageItem(Handle code, bool assignmentForbidden);
// True when every command of the code is one a formula may use and no
// token of a forbidden kind occurs.
bool UsesOnlyListedCommands(Handle code);
// True at the first command token with the number; *noCommand stays true
// only while no command token at all was read.
bool ContainsCommand(Handle code, int16_t command, bool* noCommand);

// The name of a value type (Pascal), cut to maxLength; empty for a type
// without one.
void GetValueTypeName(int16_t type, int32_t length, unsigned char* text, int16_t maxLength);
// The cell's type; *length is the declared length for types 0 (255) and
// 24, the element count for type 21 (its highest element number), else 0.
int16_t GetTypeAndLength(const ValueCell* cell, int32_t* length);
