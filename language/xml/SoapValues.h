// SOAP value texts and the language's value cells: a cell written as the
// text of its XML Schema type, and a text read into a cell whose kind is
// set. Numbers use "." as decimal separator, dates are "YYYY-MM-DD", times
// "HH:MM:SS" with the local offset from UTC, booleans "1" and "0". Texts
// are in the Mac character set. One thread.
#pragma once

#include <cstdint>
#include <string>

struct ValueCell;

// The cell's text (no bytes for kinds without one).
std::string ValueToSoapText(const ValueCell* cell);
// Element index (from 1) of an array cell as text.
std::string ArrayElementToSoapText(const ValueCell* array, int32_t index);
// Fills the cell by its preset kind from the text: real, date, boolean,
// integer, longint, time, string (cut to its capacity), BLOB; any other
// kind becomes a text of at most 32,767 bytes.
void SoapTextToValue(const std::string& text, ValueCell* cell);
