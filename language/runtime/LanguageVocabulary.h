// The language's vocabulary as the tokenizer and the detokenizer read it:
// the string lists of command names, keywords and punctuation, the digraph
// table that maps ASCII spellings onto the Mac-only signs, and the printed
// spellings that InitLanguageGlobals copies from the lists at start-up (and
// that a first use loads when nobody did). The texts themselves are
// resources (resources/language_*.r), found in the open resource chain.
// One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

// String lists of the vocabulary.
constexpr int16_t kCommandNameList = 8;
constexpr int16_t kCommandNameListAlternate = 1008;
constexpr int16_t kKeywordList = 34;
constexpr int16_t kSymbolList = 104;
constexpr int16_t kOperatorList = 404;
constexpr int16_t kLanguageSettingsList = 106;
constexpr int16_t kLanguageSettingsWildcardItem = 3;
constexpr uint32_t kDigraphResourceType = 0x77326D54;    // 'w2mT'
constexpr int16_t kDigraphResourceID = 128;
constexpr uint32_t kConstantListType = 0x4B514B23;       // 'KQK#'
// Constant lists from this id on are referred to by name, below it by
// packed reference.
constexpr int16_t kFirstNamedConstantListID = 15000;

// The list of command names in use: 8, or 1008 when the structure asks.
extern int16_t LanguageNamesListID;

// Items of the symbol list (104).
constexpr int16_t kSymbolSemicolon = 1;
constexpr int16_t kSymbolOpenBracket = 2;
constexpr int16_t kSymbolCloseBracket = 3;
constexpr int16_t kSymbolDateDelimiter = 4;
constexpr int16_t kSymbolStringDelimiter = 5;
constexpr int16_t kSymbolPathSeparator = 6;
constexpr int16_t kSymbolOpenParen = 7;
constexpr int16_t kSymbolCloseParen = 8;
constexpr int16_t kSymbolOpenBrace = 9;
constexpr int16_t kSymbolCloseBrace = 10;
constexpr int16_t kSymbolCommentLead = 11;
constexpr int16_t kSymbolDollar = 12;
constexpr int16_t kSymbolNameOf = 14;
constexpr int16_t kSymbolAssign = 15;
constexpr int16_t kSymbolDereference = 32;
constexpr int16_t kSymbolOpenCharIndex = 33;
constexpr int16_t kSymbolCloseCharIndex = 34;
constexpr int16_t kSymbolTimeDelimiter = 37;
constexpr int16_t kSymbolReferenceDelimiter = 38;
constexpr int16_t kSymbolLozenge = 39;
constexpr int16_t kSymbolCount = 39;
constexpr int16_t kOperatorListCount = 8;

// Loads the printed spellings (items 1-39 of list 104, item 32 from item 8
// of list 404, items 1-7 of list 404, each kept to 3 characters), the
// wildcard and command-name suffix character (first character of list 106
// item 3), the operator padding (a non-breaking space, none with a
// double-byte script) and at most 60 bytes of the digraph table 'w2mT' 128
// (empty without it).
void InitLanguageGlobals();
// Forgets what InitLanguageGlobals loaded; the next use loads again.
void ForgetLanguageGlobals();

// The printed spelling of a symbol item (1-39) and of an operator code
// (0-24) as Pascal strings; empty for any other number.
const unsigned char* SymbolSpelling(int16_t item);
const unsigned char* OperatorSpelling(int16_t code);
// The padding around operators 8, 9 and 18-24 and before a comment.
const unsigned char* OperatorPadding();
// The wildcard and command-name suffix character; 0 when the list has none.
unsigned char CommandNameSuffixChar();

// The character at text[*offset] after the digraph table, and the bytes it
// took from the text (1 to 3) in *taken.
unsigned char MapDigraph(const unsigned char* text, int32_t length, int32_t offset, int32_t* taken);
