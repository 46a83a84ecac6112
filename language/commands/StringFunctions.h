// The language's string functions: numbers, dates and times as text in a
// display format, substrings, case conversion, searching, length and
// character codes, a character from its code, and inserting, deleting,
// replacing and overwriting text, and
// transliteration between the forms of the system script. Texts are Mac Roman runs of at most 32000
// characters; searches and replacements compare through the folding table,
// so they ignore case and accents. A FixedString result takes at most its
// capacity; any other result becomes a Text that owns a new block. One
// thread.
#pragma once

#include <cstdint>

struct CommandFrame;

// Command numbers.
constexpr int16_t kCommandValueToText = 10;
constexpr int16_t kCommandSubstring = 12;
constexpr int16_t kCommandUppercase = 13;
constexpr int16_t kCommandLowercase = 14;
constexpr int16_t kCommandFindInText = 15;
constexpr int16_t kCommandTextLength = 16;
constexpr int16_t kCommandCharFromCode = 90;
constexpr int16_t kCommandCharacterCode = 91;
constexpr int16_t kCommandInsertText = 231;
constexpr int16_t kCommandDeleteText = 232;
constexpr int16_t kCommandReplaceText = 233;
constexpr int16_t kCommandOverwriteText = 234;
constexpr int16_t kCommandConvertCharacterSet = 360;

// One character in lower case: A to Z and the Mac Roman capitals to their
// small letters; any other character as it is.
unsigned char LowerCaseChar(unsigned char c);

// The longest text the functions build.
constexpr int32_t kMaxFunctionText = 32000;
// A substring's count when none is given: the rest of the text.
constexpr int32_t kRestOfText = -32000;
// The most replacements when no count is given.
constexpr int32_t kAllReplacements = 32000;

// Number, date or time {; format}: the value as text.
void CmdValueToText(CommandFrame* frame);
// Text; start {; count}.
void CmdSubstring(CommandFrame* frame);
// 13 upper case, 14 lower case.
void CmdChangeCase(CommandFrame* frame);
// Pattern; text: the 1-based position, 0 when absent.
void CmdFindInText(CommandFrame* frame);
// 16 the length, 91 the code of the first character (0 for an empty text).
void CmdTextLength(CommandFrame* frame);
// Code: the character of that code.
void CmdCharFromCode(CommandFrame* frame);
// Text; insertion; position.
void CmdInsertText(CommandFrame* frame);
// Text; position; count.
void CmdDeleteText(CommandFrame* frame);
// Text; old; new {; count}.
void CmdReplaceText(CommandFrame* frame);
// Text; new; position.
void CmdOverwriteText(CommandFrame* frame);
// Text; target form (with the case modifiers); source mask (both numbers,
// or texts that write them, as the command's syntax hands them): the text
// transliterated in the system script (the toolbox's forms and masks of
// "platform/toolbox/TbTransliterate.h"); empty for a target the script
// cannot convert to.
void CmdConvertCharacterSet(CommandFrame* frame);

void RegisterStringFunctions();
