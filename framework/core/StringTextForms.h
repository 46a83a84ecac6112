// The text forms through which strings read and write numbers, booleans,
// dates and times: plain decimal numbers ("." as the separator, a leading
// sign, parsing up to the first other character), "True"/"False", and
// placeholders for dates and times. One place, so that the localised forms
// can replace these without touching the string classes.
#pragma once

#include "framework/core/VValue.h"

// Parsing skips leading spaces, takes one sign, then digits (and for reals
// one "." and more digits); everything from the first other character on is
// ignored. No digits gives 0. Integers wrap to their width.
int64_t ParseDecimalInteger(const VString& text);
double ParseDecimalReal(const VString& text);
// Plain decimal text; reals in their shortest form that reads back exactly.
void FormatDecimalInteger(int64_t value, VString& out);
void FormatDecimalReal(double value, VString& out);

bool ParseBooleanText(const VString& text);
void FormatBooleanText(bool value, VString& out);
VDateRecord ParseDateText(const VString& text);
void FormatDateText(const VDateRecord* date, VString& out);
int32_t ParseTimeText(const VString& text);
void FormatTimeText(int32_t seconds, VString& out);
