// The fixed tables of the international manager: scripts (with their Windows
// and Mac code pages), the script of each Windows language identifier, the
// languages (code and English name) and the dialects offered to the keyboard
// mapping and the Unicode tools. The tables are constant data built into the
// program; look-ups never allocate and never fail beyond answering "none".
#pragma once

#include <cstdint>

class VString;

constexpr int32_t kScriptCount = 17;     // script indexes 0..16
constexpr int32_t kNoScript = -1;

// Script indexes that code refers to by name.
constexpr int32_t kScriptUsEuropean = 0;
constexpr int32_t kScriptJapanese = 1;
constexpr int32_t kScriptFarsi = 12;

struct VScriptInfo {
    const char* name;
    int32_t windowsCodePage;   // 0 = none
    int32_t macCodePage;       // 0 = none
};

// One entry of the dialect table.
struct VDialectEntry {
    const char* name;                 // constant-style name, "DC_ENGLISH_US"
    int32_t languageId;
    const char* keyboardLayoutName;   // empty for unsupported dialects
    int32_t keyboardLayoutId;
    int32_t supported;                // non-zero when supported
};

// The script table entry of a script index; null outside 0..16.
const VScriptInfo* ScriptInfoAt(int32_t scriptIndex);
// Script index 0..16 of a Windows language identifier, or kNoScript.
int32_t ScriptIndexOfLanguage(int32_t languageId);
// False when the language has no script (the outputs are then left alone);
// else both code pages, the script name as a Pascal string (name must hold
// 256 bytes) and flag cleared. Any output may be null.
bool GetScriptInfo(int32_t languageId, int32_t* macCodePage, int32_t* windowsCodePage,
    unsigned char* name, uint8_t* flag);
// The byte of the euro sign in a Mac code page, or 0.
uint8_t EuroByteOfMacCodePage(int32_t macCodePage);

// True when a language table name equals name without regard to ASCII case;
// the code goes to code (which must hold 5 bytes) zero-terminated.
bool LanguageCodeOfName(const char* name, char* code);
// The code and English name of the first language whose id equals the low 8
// bits of languageId; null when none.
const char* LanguageCodeOfId(int32_t languageId);
const char* LanguageNameOfId(int32_t languageId);
// The string is emptied, then set to the code (or English name) of the
// dialect's language; true when it is not empty.
bool LanguageCodeOfDialect(int32_t dialect, VString& out);
bool LanguageNameOfDialect(int32_t dialect, VString& out);

// The dialect table: *table points at the first entry; the answer is the
// number of entries (105).
int32_t GetDialectTable(const VDialectEntry** table);

// Windows character set of a primary language id; a dialect (0 or less) is
// replaced by the low 8 bits of its manager's language id (1 when that is 0).
int16_t CharsetOfLanguage(int32_t language);
// The character set of a primary language id above 0 (no manager involved).
int16_t CharsetOfPrimaryLanguage(int32_t primaryLanguage);

// Hands every entry of the named-dialect list ('XDLN' 128) to visit, in
// order: its key and its name as a Pascal string. Without the resource
// nothing happens; a damaged list ends at its first record that does not fit.
using VNamedDialectVisitor = void (*)(int32_t key, const unsigned char* name, void* context);
void GetNamedDialectList(VNamedDialectVisitor visit, void* context);
// The name of the named dialect with that key; the string is emptied first;
// true when it is not empty.
bool GetNamedDialectName(int32_t key, VString& out);
// Sets the string to the empty text.
void SystemLanguageText(VString& out);
