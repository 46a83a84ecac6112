// The toolbox layer's international settings and calendar: the settings
// record of the international resources (number and date conventions, the
// morning and evening words, month and weekday names), the script
// variables, and the conversions between dates and the toolbox clock's
// seconds (short records: 32-bit seconds from 1 January 1904; long records:
// 64-bit seconds from the same moment, any year) with the date texts built
// from them. The settings start as those of a U.S. English system; the
// start-up code (and tests) may replace them.
#pragma once

#include <cstdint>

// Date orders of the settings.
constexpr uint8_t kTbDateOrderMDY = 0;
constexpr uint8_t kTbDateOrderDMY = 1;
constexpr uint8_t kTbDateOrderYMD = 2;
constexpr uint8_t kTbDateOrderMYD = 3;
constexpr uint8_t kTbDateOrderDYM = 4;
constexpr uint8_t kTbDateOrderYDM = 5;

// The international resources as one record (Mac Roman texts, Pascal
// strings of at most 15 characters).
struct TbIntlSettings {
    unsigned char decimalSeparator;
    unsigned char thousandsSeparator;
    unsigned char dateSeparator;
    unsigned char timeSeparator;
    uint8_t dateOrder;
    unsigned char morning[16];
    unsigned char evening[16];
    unsigned char monthNames[12][16];
    unsigned char dayNames[7][16];     // Sunday first
    uint8_t abbreviationLength;        // characters of abbreviated names
};

// The current settings (the international resource 0).
const TbIntlSettings& TbGetIntlResource();
// Replaces them; null restores the U.S. English settings.
void TbSetIntlResource(const TbIntlSettings* settings);
// The U.S. English settings.
const TbIntlSettings& TbUsEnglishIntlSettings();

// Script variables asked by selector.
constexpr int16_t kTbScriptSysScript = 18;   // the system script (0 Roman)
int16_t TbGetScriptVariable(int16_t selector);
// Sets a script variable (start-up code and tests).
void TbSetScriptVariable(int16_t selector, int16_t value);

// A calendar date of the toolbox.
struct TbDateTimeRecord {
    int16_t year;
    int16_t month;       // 1..12
    int16_t day;         // 1..31
    int16_t hour;
    int16_t minute;
    int16_t second;
    int16_t dayOfWeek;   // 1 Sunday .. 7 Saturday
};

// Short records: seconds from 1 January 1904 00:00 as an unsigned 32-bit
// count (dates outside 1904..2040 wrap, as the toolbox clock does).
// Fields beyond their range carry into the next larger one.
uint32_t TbDateToSeconds(const TbDateTimeRecord& date);
void TbSecondsToDate(uint32_t seconds, TbDateTimeRecord* date);
// Long records: the same clock in 64 bits, for any year.
int64_t TbLongDateToSeconds(const TbDateTimeRecord& date);
void TbLongSecondsToDate(int64_t seconds, TbDateTimeRecord* date);

// Forms of the date texts.
constexpr int16_t kTbShortDate = 0;     // numeric, in the settings' order: 1/5/04
constexpr int16_t kTbLongDate = 1;      // Monday, January 5, 2004
constexpr int16_t kTbAbbrevDate = 2;    // Mon, Jan 5, 2004
// The date text of the moment (long seconds) in a form, with the current
// settings, into a Pascal string (at most 255 characters). Years are written
// with four digits (the year modulo 10000) in the long forms and two in the
// short form.
void TbDateString(int64_t seconds, int16_t form, unsigned char* out);
