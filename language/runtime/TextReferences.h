// References inside texts that the application shows: a field or variable
// name between "<" and ">", optionally followed by ";" and a display
// format, replaced by its current value before the text is shown; and the
// placeholders "#D", "#H" and "#N" of default values. A "<" met inside a
// reference raises a nesting depth, so the reference ends at the first
// ">" met at depth 0. While a database is open a name may be a field
// ("[table]field", or a field of the caller's table) and a leading "?"
// asks for the field's or table's display name; any other name is a
// process variable, or an interprocess one when it starts with "<>" (a
// leading lozenge is first made "<>"). Local variables cannot be named.
// The structure, records, variables and the server are reached through
// TextReferenceHooks; unset, no database is open and every name gives
// nothing. Unknown names and values of other types insert nothing and
// raise no error. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct ValueCell;

// Expansion passes allowed per reference of the text as given.
constexpr int32_t kReferencePassesPerReference = 5;
// The longest reference read (a longer one is removed whole, read cut).
constexpr int32_t kMaxReferenceText = 255;
// The longest name of a field or table reference, and of a variable.
constexpr int32_t kMaxReferenceName = 80;
constexpr int32_t kMaxReferenceVariableName = 31;
// A text grows to at most this many bytes by expansion; a value that would
// pass it is not inserted (as when memory runs out).
constexpr int32_t kMaxExpandedText = 0x100000;
// The request that answers a table's sequence number.
constexpr int16_t kAutoSequenceRequest = 88;
// The sequence number inserted when the server cannot give one.
constexpr int32_t kSequenceUnavailable = -2147483646;
// Date and time formats of the default-value placeholders, and the value
// kinds FillDefaultPlaceholder answers.
constexpr int16_t kPlaceholderDateFormat = 4;
constexpr int16_t kPlaceholderTimeFormat = 1;
constexpr uint8_t kPlaceholderDate = 4;
constexpr uint8_t kPlaceholderTime = 11;
constexpr uint8_t kPlaceholderOther = 2;

struct TextReferenceHooks {
    // Whether a database is open; while not, every name is a variable.
    bool (*databaseOpen)(void* context) = nullptr;
    // The structure's tables (1..count) and their names.
    int16_t (*tableCount)(void* context) = nullptr;
    void (*tableName)(int16_t table, unsigned char* name, void* context) = nullptr;
    void (*tableDisplayName)(int16_t table, unsigned char* name, void* context) = nullptr;
    // The table a table path designates (0 for none).
    int16_t (*tableOfPath)(void* tablePath, void* context) = nullptr;
    // A table's fields (1..count) and their names.
    int16_t (*fieldCount)(int16_t table, void* context) = nullptr;
    void (*fieldName)(int16_t table, int16_t field, unsigned char* name, void* context) = nullptr;
    void (*fieldDisplayName)(int16_t table, int16_t field, unsigned char* name, void* context) = nullptr;
    // The field's value in the record: an alpha field as a String, a real
    // as a Real, a text as a Text, a date, an integer, a longint or a time
    // as those types; false for other fields. The caller owns the cell.
    bool (*readField)(int16_t table, int16_t field, void* recordContext, ValueCell* value, void* context) = nullptr;
    // The current value of a process (kind 1) or interprocess (kind 2)
    // variable; false when there is none. The caller owns the cell.
    bool (*readVariable)(const unsigned char* name, uint8_t kind, ValueCell* value, void* context) = nullptr;
    // Replaces a string-list reference (":list,item") by its text.
    void (*resolveStringRef)(unsigned char* text, void* context) = nullptr;
    // The table's last sequence number: the server's answer to request 88
    // (req_autosequence, kAutoSequenceRequest) with the table number;
    // false when the request fails.
    bool (*sequenceNumber)(int16_t table, void* tableDefinition, int32_t* number, void* context) = nullptr;
    void* context = nullptr;
};
void SetTextReferenceHooks(const TextReferenceHooks& hooks);

// Replaces every reference of the text in place (the block is resized).
// The table path names the default table, the record context its current
// record (null: fields give nothing). A value may itself hold references;
// after 5 passes per reference of the text as given, what remains of
// references is removed.
void ExpandTextReferences(Handle text, void* tablePath, void* recordContext);
// The same for a Pascal string (a leading ":" first resolved as a
// string-list reference when resolveListReference is set); at most 255
// characters come back, cut to maximumLength.
void ExpandPStringReferences(unsigned char* string, int16_t maximumLength, void* tablePath, void* recordContext,
    uint8_t resolveListReference);
// The count of "<" ... ">" pairs, each "<" followed later by a ">".
int32_t CountTextReferences(Handle text);
// Deletes every "<" ... ">" span.
void RemoveTextReferences(Handle text);
// True when a "<" is followed later by a ">"; in a double-byte script,
// second bytes of characters are neither.
bool TextHasReference(const unsigned char* characters, int32_t count);
// "#D", "#H" or "#N" (either case) replaced by today's date, the time or
// the table's next sequence number; answers the value's kind (4, 11 or 2;
// 2 as well when the string holds no placeholder).
uint8_t FillDefaultPlaceholder(unsigned char* string, int16_t table, void* tableDefinition);
// An object's default value text made ready to store: the first "#" and
// the letter after it become the date, the time or the table's next
// sequence number as FillDefaultPlaceholder makes them; with any other
// letter both characters are removed (kind 2). A text without "#" followed
// by a letter stays. Answers the value's kind (4 a date, 11 a time, 2
// otherwise).
uint8_t ExpandDefaultValue(unsigned char* string, int16_t table, void* tableDefinition);
// Insert bytes into a block at an offset; nothing is inserted (false) when
// the block cannot grow or the offset lies outside it.
bool InsertBytes(int16_t count, const void* source, Handle text, int16_t offset);
bool InsertPString(int16_t offset, Handle text, const unsigned char* string);
