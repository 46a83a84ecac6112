// Tokenized code: one relocatable block per method line or formula, a
// 16-byte header followed by variable-length tokens, and the operations
// that read, append and check tokens. Every reader keeps to the block's
// bytes whatever its header or a token says: a token that runs past the end
// reads as the end token, and a copy never writes past its 88-byte buffer.
// Multi-byte fields are in host order; reals are stored in the 10-byte
// extended form and handed out as doubles. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

// --- the block header ---
constexpr int32_t kCodeHeaderSize = 16;
constexpr int32_t kCodeLineWordOffset = 0;     // s16: break point or next line
constexpr int32_t kCodeUsedLengthOffset = 2;   // s16: bytes of tokens
constexpr int32_t kCodeTrueLineOffset = 4;     // s16: flowchart line run when true
constexpr int32_t kCodeIsTestOffset = 6;       // u8: 1 for a flowchart test
constexpr int32_t kCodeSpareByteOffset = 7;
constexpr int32_t kCodeKeptLong1Offset = 8;    // s32, kept by the older-layout converter
constexpr int32_t kCodeKeptLong2Offset = 12;   // s32, kept by the older-layout converter
// Spare bytes kept after the tokens: the block is used length + 20 bytes.
constexpr int32_t kCodeSpareBytes = 4;
constexpr int32_t kEmptyCodeBlockSize = kCodeHeaderSize + kCodeSpareBytes + 4;
// The most token bytes a block holds (its sizes are signed 16-bit).
constexpr int32_t kMaxCodeBytes = 32767 - kCodeHeaderSize - kCodeSpareBytes;
// A compiled formula block: used length -1, the routine at +16, its
// argument at +20.
constexpr int16_t kCompiledFormulaLength = -1;
constexpr int32_t kCompiledFormulaRoutineOffset = 16;
constexpr int32_t kCompiledFormulaArgumentOffset = 20;
// The step of AppendTokenBuffered.
constexpr int32_t kCodeBufferStep = 1024;

// --- tokens ---

// The largest token a copying reader hands out.
constexpr int32_t kTokenBufferSize = 88;
struct TokenBuffer {
    uint8_t bytes[kTokenBufferSize];
};

// Token kinds (byte 0 of a token; byte 1 is unused).
constexpr uint8_t TokOperator = 0;         // +2 u8 operator code
constexpr uint8_t TokCommand = 1;          // +2 s16 command number
constexpr uint8_t TokConstant = 2;         // +2 u8 subtype, value from +4
constexpr uint8_t TokField = 3;            // +2 field, +4 table, +6 n, +8 n path entries (s16)
constexpr uint8_t TokOpenParen = 4;
constexpr uint8_t TokCloseParen = 5;
constexpr uint8_t TokSemicolon = 6;
constexpr uint8_t TokAssign = 7;
constexpr uint8_t TokEnd = 8;
constexpr uint8_t TokProcessVar = 9;       // +2 name
constexpr uint8_t TokMethodCall = 11;      // +2 name
constexpr uint8_t TokNameOf = 12;
constexpr uint8_t TokParameter = 13;       // +2 s16 number
constexpr uint8_t TokWhile = 14;
constexpr uint8_t TokEndWhile = 15;
constexpr uint8_t TokIf = 16;
constexpr uint8_t TokElse = 17;
constexpr uint8_t TokEndIf = 18;
constexpr uint8_t TokCaseOf = 19;
constexpr uint8_t TokCaseBranch = 20;
constexpr uint8_t TokEndCase = 21;
constexpr uint8_t TokPluginCommand = 22;   // +2 name or packed reference
constexpr uint8_t TokComment = 23;         // +4 text
constexpr uint8_t TokOpenBrace = 24;
constexpr uint8_t TokCloseBrace = 25;
constexpr uint8_t TokLocalVar = 26;        // +2 name
constexpr uint8_t TokUnknownName = 27;     // +4 word
constexpr uint8_t TokDereference = 28;
constexpr uint8_t TokFor = 29;
constexpr uint8_t TokEndFor = 30;
constexpr uint8_t TokRepeat = 31;
constexpr uint8_t TokUntil = 32;
constexpr uint8_t TokOpenCharIndex = 33;
constexpr uint8_t TokCloseCharIndex = 34;
constexpr uint8_t TokInterprocessVar = 35; // +2 name
constexpr uint8_t TokConstantRef = 36;     // +2 name or packed reference
constexpr uint8_t kLastTokenKind = TokConstantRef;

// Operator codes (byte 2 of TokOperator): 0 "+" .. 24 "??".
constexpr uint8_t kLastOperatorCode = 24;

// Constant subtypes (byte 2 of TokConstant), value from byte 4.
constexpr uint8_t kConstantString = 0;     // Pascal string, at most 81 characters
constexpr uint8_t kConstantReal = 1;       // 10 bytes stored, a double in a copy
constexpr uint8_t kConstantDate = 4;       // s16 day, month, year
constexpr uint8_t kConstantLongint = 9;    // s32
constexpr uint8_t kConstantTime = 11;      // s32 seconds
constexpr uint8_t kConstantLong64 = 25;    // low 32 bits, then high 32 bits

// Longest names and texts a writer accepts in each kind.
constexpr int32_t kMaxTokenName = 31;      // kinds 9, 11, 22, 26, 35, 36
constexpr int32_t kMaxTokenComment = 81;   // kind 23
constexpr int32_t kMaxTokenUnknown = 80;   // kind 27
constexpr int32_t kMaxTokenString = 81;    // string constants
// The path entries of a field token that a copy can hold.
constexpr int32_t kMaxCopiedFieldPath = (kTokenBufferSize - 8) / 2;

// Results of CheckCodeBlock and CheckMethodCode.
constexpr int16_t kCodeBadPosition = 32700;
constexpr int16_t kCodeBadCommand = 32701;
constexpr int16_t kCodeBadKind = 32702;
constexpr int16_t kCodeBadOperator = 32703;
constexpr int16_t kCodeBadConstant = 32704;
constexpr int16_t kCodeBadField = 32705;
constexpr int16_t kCodeBadParameter = 32706;
constexpr int16_t kCodeNotLoaded = 32707;

// The error left in LastToolboxError when an appended token would not fit
// its block's 16-bit sizes or its own name field.
constexpr OSErr kCodeBlockFullErr = kTbMemFullErr;
constexpr OSErr kTokenTooLongErr = kTbParamErr;

// --- blocks ---

// A new empty block (24 bytes, header zeroed); null when memory is short.
Handle NewCodeBlock();
// The used length as readers see it: 0 for a compiled formula block or a
// damaged header, never more than the token bytes the block holds.
int32_t CodeBlockLength(Handle code);
// The kind of the block's first token as NextTokenInPlace would read it
// from position 0 (TokEnd when there is none or it is cut short), without
// copying a Real constant.
uint8_t FirstTokenKind(Handle code);

// The size in bytes of the token, from its kind and the bytes it carries;
// 0 for an invalid kind or constant subtype. Reads at most 8 bytes of token.
int32_t TokenSize(const uint8_t* token);

// --- readers ---

// Points *token at the token at *position and advances the position by its
// size. At or past the end, for a token that runs past the block's bytes or
// a negative position: the end token, position unchanged. An invalid kind
// or constant subtype: the end token, the position advanced past the kind's
// 2 bytes (4 for a constant). A real constant is handed out as a copy in
// the shared ring, its value a double at +4. The pointer into the block is
// valid until the block moves.
void NextTokenInPlace(Handle code, const uint8_t** token, int16_t* position);
// Copies the token at *position into the buffer (at most 88 bytes, the rest
// zeroed; a name or path cut so that it fits), a real converted to its
// double, and advances the position by the token's full size (which may
// wrap it negative). At the end: kind 8, position unchanged. An invalid
// kind: its 2 bytes, position + 2; an invalid constant subtype: 4 bytes,
// position + 4.
void CopyNextToken(Handle code, TokenBuffer* buffer, int16_t* position);
// The same for blocks of the older layout: a field token keeps at most 5
// path entries; kinds 9, 26 and 35 are 8 bytes with a name below 6
// characters, else 14; kinds 11 and 22 are 18 bytes; kind 36 reads as the
// end. A name longer than its token is cut to it.
void CopyNextTokenOldLayout(Handle code, TokenBuffer* buffer, int16_t* position);
// A slot of the program's ring of 16 real-constant copies.
uint8_t* NextRealConstantSlot();

// --- writers ---
// Both leave the result in LastToolboxError (0 done); on any failure the
// block's content is unchanged. A token that would take the block beyond
// kMaxCodeBytes (kCodeBlockFullErr) or whose name or text is longer than its
// kind holds (kTokenTooLongErr) is refused before anything changes. An
// invalid kind appends nothing (the block is resized only).

// Resizes the block to used length + size + 20, then appends.
void AppendToken(Handle code, const uint8_t* token);
// Takes header word +0 as the allocated size, growing it by 1024 when the
// token does not fit.
void AppendTokenBuffered(Handle code, const uint8_t* token);

// --- checks ---

// Reads the block to its end and answers 0 when every token is well formed,
// else the first fault (kCodeBad...). A field token with a path deeper than
// a copy holds is refused (kCodeBadField).
[[nodiscard]] int16_t CheckCodeBlock(Handle defaultTable, Handle code);
// Loads the method's code, checks every line and releases it again:
// kCodeBadPosition when the byte-order conversion overran, kCodeNotLoaded
// when it did not load or a line is missing, else the first line's fault.
[[nodiscard]] int16_t CheckMethodCode(Handle defaultTable, int16_t codeId);
