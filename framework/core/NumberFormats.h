// Numbers as text: a real turned into plain decimal text (RealToText, with
// the noise of binary fractions removed), that text laid into a display
// format of placeholder and literal characters (ApplyNumberFormat: sections
// for positive, negative and zero values, named formats, hexadecimal, time
// and scientific displays), alphanumeric texts laid into their simpler
// patterns, and numbers read back from typed text. Texts are Mac Roman
// Pascal strings in 256-byte buffers; results are at most 80 characters.
// Formatting never fails: a number that does not fit shows "<" everywhere.
#pragma once

#include "platform/toolbox/TbTypes.h"

// Roles of the ten format characters (resource 'COM#' 8, bytes 0 to 9).
constexpr int32_t kFormatDigitOrNothing = 0;
constexpr int32_t kFormatDigitOrFill = 1;
constexpr int32_t kFormatDigitOrZero = 2;
constexpr int32_t kFormatDigitAsIs = 3;
constexpr int32_t kFormatDecimalPoint = 4;
constexpr int32_t kFormatSectionSeparator = 5;
constexpr int32_t kFormatFillChar = 6;
constexpr int32_t kFormatSpecialPrefix = 7;
constexpr int32_t kFormatUnused = 8;
constexpr int32_t kFormatDoubleByteMinus = 9;
constexpr int32_t kFormatCharCount = 10;

// Sets the ten format characters (the application shell reads them at
// start-up); null restores the built-in set "#^0*.; &" with "-" last.
void SetNumberFormatChars(const uint8_t* chars);
const uint8_t* NumberFormatChars();
// The noise-digit count of the customisation block; below 1 counts as 5.
void SetNoiseDigitCount(int16_t count);
int16_t NoiseDigitCount();

// What the formats need of the structure and the command library. The
// null source has no named formats, leaves string references as they are
// and names command list 8.
class NumberFormatSource {
public:
    virtual ~NumberFormatSource() = default;
    // The structure's 'STKQ' 0 (a 16-bit count, then 114-byte entries: a
    // 32-byte Pascal name and an 82-byte Pascal format); null when none.
    // The block stays the structure's.
    virtual Handle NamedFormats() = 0;
    // Turns ":list,item" into that string-list item of the structure.
    virtual void ResolveStringRef(unsigned char* text) = 0;
    // The command-name string list (8, or 1008 for the alternative list).
    virtual int16_t LanguageNamesListId() = 0;
};
class NullNumberFormatSource final : public NumberFormatSource {
public:
    Handle NamedFormats() override { return nullptr; }
    void ResolveStringRef(unsigned char*) override {}
    int16_t LanguageNamesListId() override { return 8; }
};
// The source must outlive its use; Reset returns to the null one.
void SetNumberFormatSource(NumberFormatSource& source);
void ResetNumberFormatSource();

constexpr int16_t kNamedFormatEntrySize = 114;
constexpr int16_t kBooleanTrueItem = 214;
constexpr int16_t kBooleanFalseItem = 215;

// A decimal conversion form: floating style (significant digits) or fixed
// style (digits after the point).
constexpr int16_t kDecimalFloating = 0;
constexpr int16_t kDecimalFixed = 1;
struct DecimalForm {
    int16_t style;
    int16_t digits;
};

// Floating: "d.ddde+x" with digits significant digits ("-" first for
// negative values); fixed: "d.dd". NaN gives "NAN", infinities "INF".
void ConvertRealToText(const DecimalForm& form, double value, unsigned char* destination);
// Plain text of a double (mode 0: the international decimal separator; any
// other mode "."), with the 8 bytes of the value stored right after the
// text's last character for the scientific display.
void RealToText(double value, unsigned char* destination, int16_t mode);
// A number typed with the international separator (dot false) or ".";
// unreadable text reads as 0. Answers 0.
[[nodiscard]] int16_t TextToReal(const unsigned char* text, double* value, bool dot);
// Lays the number text (as RealToText left it) into the format; the result
// replaces the text.
void ApplyNumberFormat(unsigned char* valueText, const unsigned char* format);
// Lays an alphanumeric text into its format; 1 when unused leading
// placeholders were removed, 0 otherwise.
int16_t ApplyTextFormat(unsigned char* text, const unsigned char* format);
// The format stored under the name of "|name"; empty when none.
void LookupNamedFormat(unsigned char* destination, const unsigned char* format);
// The localised text of true or false.
void GetBooleanText(bool value, unsigned char* destination);
