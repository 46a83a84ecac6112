// Small routines the whole chart module leans on: the classic colour
// constants and packed colours, bits, Pascal-string editing (appends stop
// at 255 characters), numbers shown and read with the module's decimal
// point, block resizing, standard patterns, the key map's modifiers and the
// default page geometry. Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

struct Pattern;
struct Rect;

namespace plotwell {

// --- colours (16 bits per component; packed 0xRRGGBB00) ---
struct ChartRGB {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};
constexpr int32_t kColorBlack = 33;
constexpr int32_t kColorWhite = 30;
constexpr int32_t kColorRed = 205;
constexpr int32_t kColorGreen = 341;
constexpr int32_t kColorBlue = 409;
constexpr int32_t kColorCyan = 273;
constexpr int32_t kColorMagenta = 137;
constexpr int32_t kColorYellow = 69;
// Any other constant is black.
ChartRGB ColorConstantToRGB(int32_t constant);
// 0 for a colour that is none of the constants exactly.
int32_t RGBToColorConstant(const ChartRGB& rgb);
uint32_t PackRGB(const ChartRGB& rgb);
ChartRGB UnpackRGB(uint32_t packed);
uint32_t PackedColorOfConstant(int32_t constant);
int32_t ConstantOfPackedColor(uint32_t packed);

// --- bits and numbers ---
uint16_t SetBit16(uint16_t word, int16_t bit);
uint16_t ClearBit16(uint16_t word, int16_t bit);
bool TestBit16(uint16_t word, int16_t bit);
uint32_t SetBit32(uint32_t word, int16_t bit);
uint32_t ClearBit32(uint32_t word, int16_t bit);
bool TestBit32(uint32_t word, int16_t bit);
bool TestBit11(uint16_t value);
// A 16.16 value to an integer, halves away from zero.
int32_t RoundFixed(int32_t value);
// |a| to a multiple of b (exactly half rounds down), sign kept.
int32_t RoundToMultiple(int32_t a, int32_t b);

// --- Pascal strings ---
void CopyPString(const unsigned char* source, unsigned char* destination, int16_t max);
void AppendPString(unsigned char* destination, const unsigned char* source);
void AppendPChar(unsigned char* destination, unsigned char c);
// 1-based position, 0 when none.
int16_t FindPString(const unsigned char* text, const unsigned char* pattern);
void DeletePChars(int16_t start, int16_t count, unsigned char* text);
void InsertPString(unsigned char* text, int16_t count, int16_t position, const unsigned char* insert);
void ReplacePString(const unsigned char* pattern, const unsigned char* replacement, unsigned char* text);
// Position of c in text[from..to], or 0xFFFF.
uint16_t FindChar(unsigned char c, int16_t from, int16_t to, const unsigned char* text);
void NumToPString(int32_t value, unsigned char* text);
// Digits after the point; the first "." becomes the module's decimal point.
void FormatReal(double value, int16_t digits, unsigned char* text);
void FormatFixed(int32_t value, int16_t digits, unsigned char* text);
void StripZeros(unsigned char* text);
bool ParseReal(const unsigned char* text, double* value);
// 1 to 5 digits, at most 32767.
bool ParseSmallNumber(const unsigned char* text, int16_t* value);

// --- memory ---
void ZeroBlock(void* address, int32_t count);
bool EqualBytes(const void* a, const void* b, int32_t count);
[[nodiscard]] OSErr ResizeHandleZeroed(Handle h, int32_t size);
[[nodiscard]] OSErr CopyToNewHandle(int32_t offset, int32_t size, const void* base, Handle* out);
[[nodiscard]] OSErr DeleteBytes(int32_t offset, int32_t count, Handle h);
[[nodiscard]] OSErr InsertBytes(int32_t offset, int32_t count, Handle h);
Handle DuplicateHandleChecked(Handle h);
// Row bytes of an offscreen buffer; 0 when they would pass 8190 (the
// buffer then fails with error 25).
constexpr int16_t kChartErrBufferTooWide = 25;
int16_t PixelBufferRowBytes(int16_t depth, int16_t width);

// --- standard patterns ---
void WhitePattern(Pattern* pattern);
void BlackPattern(Pattern* pattern);
void GrayPattern(Pattern* pattern);
void LightGrayPattern(Pattern* pattern);
void DarkGrayPattern(Pattern* pattern);

// --- the key map ---
bool KeyDown(int16_t code);
bool ShiftDown();
bool OptionDown();
bool CommandDown();
bool ControlDown();

// --- the port ---
void ClipToPortRect();

// --- page geometry without a print record (72 dots per inch) ---
Rect DefaultPageRect();
Rect DefaultPaperRect();
int32_t DefaultPageWidth();    // 16.16
int32_t DefaultPageHeight();
int32_t DefaultPaperWidth();
int32_t DefaultPaperHeight();

} // namespace plotwell
