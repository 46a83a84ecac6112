// The text forms through which strings read and write numbers, booleans,
// dates and times: integers in decimal, hexadecimal and four-character-code
// form, reals through the engine bridge's conversion, dates and times by the
// utility layer's formats, and the localised separators, designators and
// boolean words of the system object. The system object and the engine
// bridge are built later; until they register, the locale is that of a U.S.
// English system and the bridge's conversions are the utility layer's own.
// Parsing never fails: integers and reals answer what they could read,
// times kNotATime, dates the empty date.
#pragma once

#include "framework/core/VValue.h"

// The answer of TextToTimeValue for a text that is not a time.
constexpr int32_t kNotATime = -2147483647 - 1;

// Parsing sees at most this many characters of a text.
constexpr int32_t kTextFormParseChars = 79;

// The locale values of the system object: separators (UTF-16), the date
// order (0 month-day-year, 1 day-month-year, 2 year-month-day, 3 MYD, 4 DYM,
// 5 YDM) and the designators (zero-terminated UTF-16, stored with a blank in
// front as the system object keeps them).
struct VSystemTextLocale {
    uint16_t decimalSeparator = '.';
    uint16_t thousandsSeparator = ',';
    uint16_t dateSeparator = '/';
    uint16_t timeSeparator = ':';
    int32_t dateOrder = 0;
    uint16_t morning[16] = {' ', 'A', 'M', 0};
    uint16_t evening[16] = {' ', 'P', 'M', 0};
};
// Replaces the locale (null restores the U.S. English one).
void SetSystemTextLocale(const VSystemTextLocale* locale);
const VSystemTextLocale& SystemTextLocale();

// What the text forms ask of the system object and the engine bridge.
// Unset: "True"/"False"; the utility layer's TextToTime; the utility layer's
// RealToText with the format laid in by ApplyNumberFormat; the toolbox
// clock's century window (pivot 30, century 19).
//
// It stays a table of routines rather than a delegate: its callers are the
// value and string conversions at the bottom of the foundation, which run
// in free routines and value objects with no service object at hand.
struct VTextFormHooks {
    // VSystem::GetBooleanText.
    void (*booleanText)(bool value, VString& out, void* context);
    // VEngine::TextToTime.
    int32_t (*textToTime)(const VValueSingle& text, void* context);
    // VEngine::RealToText: the value laid into the format text, into out.
    void (*realToText)(double value, const VValueSingle& format, VValueSingle& out, void* context);
    // VEngine::GetDateWindow: pivot 0 means no window.
    void (*dateWindow)(int32_t* pivot, int32_t* baseCentury, void* context);
    void* context;
};
void SetTextFormHooks(const VTextFormHooks& hooks);

// --- the routines behind the string's value operations ---

int32_t TextToLongValue(const VString& text);
int64_t TextToLong8Value(const VString& text);
double TextToRealValue(const VString& text);
// Seconds, or kNotATime.
int32_t TextToTimeValue(const VString& text);
VDateRecord TextToDateValue(const VString& text);
bool TextToBooleanValue(const VString& text);
void BooleanValueText(bool value, VString& out);
// Text of an integer in an integer format (see VString::FromLong); bits is
// the width of the value (32 or 64) for the hexadecimal forms.
void AppendIntegerText(VString& out, int64_t value, bool isUnsigned, int32_t bits, int32_t format);
// The engine bridge's real to text, with an empty format.
void AppendRealText(VString& out, double value);
// The engine bridge's text to time.
int32_t EngineTextToTime(const VValueSingle& text);
