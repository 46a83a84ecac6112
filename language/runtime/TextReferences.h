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
// the TextReferenceDelegate; with the null one no database is open and
// every name gives nothing. Unknown names and values of other types insert nothing and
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

class TextReferenceDelegate {
public:
    virtual ~TextReferenceDelegate() = default;
    // Whether a database is open; while not, every name is a variable.
    virtual bool DatabaseOpen() = 0;
    // The structure's tables (1..count) and their names (left empty when
    // unknown).
    virtual int16_t TableCount() = 0;
    virtual void TableName(int16_t table, unsigned char* name) = 0;
    virtual void TableDisplayName(int16_t table, unsigned char* name) = 0;
    // The table a table path designates (0 for none).
    virtual int16_t TableOfPath(void* tablePath) = 0;
    // A table's fields (1..count) and their names (left empty when unknown).
    virtual int16_t FieldCount(int16_t table) = 0;
    virtual void FieldName(int16_t table, int16_t field, unsigned char* name) = 0;
    virtual void FieldDisplayName(int16_t table, int16_t field, unsigned char* name) = 0;
    // The field's value in the record: an alpha field as a String, a real
    // as a Real, a text as a Text, a date, an integer, a longint or a time
    // as those types; false for other fields. The caller owns the cell.
    virtual bool ReadField(int16_t table, int16_t field, void* recordContext, ValueCell* value) = 0;
    // The current value of a process (kind 1) or interprocess (kind 2)
    // variable; false when there is none. The caller owns the cell.
    virtual bool ReadVariable(const unsigned char* name, uint8_t kind, ValueCell* value) = 0;
    // Replaces a string-list reference (":list,item") by its text; leaves
    // it as it is when the list is unknown.
    virtual void ResolveStringRef(unsigned char* text) = 0;
    // The table's last sequence number: the server's answer to request 88
    // (req_autosequence, kAutoSequenceRequest) with the table number;
    // false when the request fails.
    virtual bool SequenceNumber(int16_t table, void* tableDefinition, int32_t* number) = 0;
};
// No database, no variables, no server. Not final: a layer that gives a
// few of the answers overrides those.
class NullTextReferenceDelegate : public TextReferenceDelegate {
public:
    bool DatabaseOpen() override { return false; }
    int16_t TableCount() override { return 0; }
    void TableName(int16_t, unsigned char*) override {}
    void TableDisplayName(int16_t, unsigned char*) override {}
    int16_t TableOfPath(void*) override { return 0; }
    int16_t FieldCount(int16_t) override { return 0; }
    void FieldName(int16_t, int16_t, unsigned char*) override {}
    void FieldDisplayName(int16_t, int16_t, unsigned char*) override {}
    bool ReadField(int16_t, int16_t, void*, ValueCell*) override { return false; }
    bool ReadVariable(const unsigned char*, uint8_t, ValueCell*) override { return false; }
    void ResolveStringRef(unsigned char*) override {}
    bool SequenceNumber(int16_t, void*, int32_t*) override { return false; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetTextReferenceDelegate(TextReferenceDelegate& delegate);
void ResetTextReferenceDelegate();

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
