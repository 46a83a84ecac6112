// The detokenizer: tokenized code printed back as method text, token by
// token, without a parser; the spacing comes only from the printed
// spellings (LanguageVocabulary.h) and the padding around some operators.
// TokenToText writes one token as Mac text and answers its display class;
// CTokens2Text builds a UTF-16 text with an inline style code before each
// token for the editors. What the tokenizer reads back from this text is
// the same code (the canonical form). Unknown kinds print nothing. One
// thread; CTokens2Text objects belong to their caller.
#pragma once

#include "framework/core/SharedUniString.h"
#include "framework/core/VObject.h"
#include "platform/toolbox/TbTypes.h"

// Display classes of tokens (the method editor colours them).
constexpr int32_t kClassPunctuation = 0;
constexpr int32_t kClassField = 1;
constexpr int32_t kClassMissingField = 2;
constexpr int32_t kClassProcessVariable = 3;
constexpr int32_t kClassMethod = 4;
constexpr int32_t kClassCommand = 5;
constexpr int32_t kClassKeyword = 6;
constexpr int32_t kClassPluginCommand = 7;
constexpr int32_t kClassUnknownName = 8;
constexpr int32_t kClassComment = 9;
constexpr int32_t kClassLocalVariable = 10;
constexpr int32_t kClassParameter = 11;
constexpr int32_t kClassInterprocessVariable = 12;
constexpr int32_t kClassConstant = 13;

// Appends the inline style code of a display class (three units: 1, the
// class plus 1, 1) to an editor's text.
void AppendStyleCode(SharedUniString* text, int32_t styleClass);
// The number of units of the inline code that starts with unit, 0 when the
// unit starts none (codes start with the units 0 to 4).
inline int32_t InlineCodeLength(UniChar unit)
{
    return unit <= 4 ? unit + 2 : 0;
}

// The class of a token from the token alone.
int32_t TokenDisplayClass(const uint8_t* token);
// The indentation change a line's first kind causes: with closing set, the
// change before the line; else the change after it.
int32_t KeywordIndentDelta(uint8_t closing, uint8_t kind);
bool KeywordOpensBlock(uint8_t kind);

// One token as Mac text (at most 255 characters) into text; answers its
// display class. The comment lead is written every time; field tokens of
// table 0 name fields of the table definition.
int32_t TokenToText(Handle tableDefinition, const uint8_t* token, unsigned char* text, bool displayNames = false);

// Walks a code block and builds its UTF-16 text with inline style codes.
class CTokens2Text : public VObject {
public:
    CTokens2Text(Handle code, Handle tableDefinition);
    explicit CTokens2Text(Handle tableDefinition);
    CTokens2Text(const CTokens2Text&) = delete;
    CTokens2Text& operator=(const CTokens2Text&) = delete;

    // Appends the inline style code of the class and remembers it.
    virtual void SetStyleClass(int32_t styleClass);
    // Appends Mac text converted to UTF-16.
    virtual void AppendText(const unsigned char* text);

    void SetCode(Handle code);
    void SetDisplayNames(uint8_t displayNames) { fDisplayNames = displayNames; }
    // Prints the block (once) and hands out a copy of the text.
    void GetText(SharedUniString* out);
    // Prints only the token into an emptied text.
    void TokenText(SharedUniString* out, const uint8_t* token);
    int32_t IndentDelta(uint8_t closing) const { return KeywordIndentDelta(closing, fFirstKind); }
    bool OpensBlock() const { return KeywordOpensBlock(fFirstKind); }

private:
    void PrintToken(const uint8_t* token);
    void ReadFirstKind();

    SharedUniString fText;
    int32_t fClass = -1;
    Handle fCode = nullptr;
    Handle fTableDefinition = nullptr;
    uint8_t fDone = 0;
    uint8_t fCommentLeadWritten = 0;
    uint8_t fDisplayNames = 0;
    uint8_t fFirstKind = 8;
};

// The 1-based index of the token whose text passes the offset (or of the end
// token), with a copy of it when token is not null.
int16_t FindTokenAtTextOffset(Handle tableDefinition, Handle code, int16_t textOffset, uint8_t* token);
// The text of every token into a new handle (Mac text, the caller owns it;
// null when memory is short); for the first token at or after the position,
// its text's start and length (-1 and -1 when none).
Handle CodeToTextWithTokenSpan(Handle tableDefinition, Handle code, int16_t tokenPosition, int16_t* start,
    int16_t* length);
// The same into the caller's handle (resized to fit); false when it could
// not grow.
bool CodeToTextHandle(Handle text, Handle tableDefinition, Handle code);
